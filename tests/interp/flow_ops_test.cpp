// The flow unit: turns and mirrors, skips, jumps, and call and return through the ring.
#include <cmath>

#include "core_fixture.h"

namespace {

// Runs short programs and checks the stack, position and direction they leave, then drives single
// characters by hand for states that are awkward to reach from program text. Directions are
// numbered 0 up, 1 right, 2 down and 3 left. A jump or return leaves the pointer where the next
// stepIp lands on the wanted cell, so tests that check a target step first. Calls save position
// and direction in a ring of 1024 entries.
class FlowPrograms : public testing::TestWithParam<ProgramCase> {};

TEST_P(FlowPrograms, LeaveStackAndPointer) {
    checkProgram(GetParam());
}

// In the first case the skip in column 1 passes over the 2 and wraps to column 0, where a second 1
// extends the open literal to 11. G takes the column from the top of the stack and the row from
// below it. Column -1 must give the last column, 5 in a row of 6, although 4294967295 % 6 is 3.
INSTANTIATE_TEST_SUITE_P(
    Flow, FlowPrograms,
    testing::Values(
        ProgramCase{"SkipPassesOverACellAndKeepsTheLiteral", "1;2", 3, {11}, 1, 0, 1},
        ProgramCase{"SkipInTheLastColumnPassesOverTheFirst", "2#1;", 5, {2, 1}, 2, 0, 1},
        ProgramCase{"SkipIfZeroOnZero", "0?12", 3, {2}},
        ProgramCase{"SkipIfZeroOnFive", "5?12", 3, {1}},
        ProgramCase{"SkipIfZeroOnMinusZero", "0_?12", 4, {2}},
        ProgramCase{"SkipIfZeroOnNaN", "0#0:?12", 6, {1}},
        ProgramCase{"JumpToColumn5Row3", "3#5G    \n \n \n ", 4, {}, 5, 3, 1},
        ProgramCase{"JumpToColumnMinus1", "0#1_G \n", 5, {}, 5, 0, 1},
        ProgramCase{"PositionPushesRowThenColumn", "  v\n  g", 4, {1, 2}, 2, 0, 2},
        ProgramCase{"PositionThenJumpReturnsToTheSameCell", "  g G", 5, {}, 2, 0, 1},
        ProgramCase{"DoubleSkip", "X;123", 3, {3}},
        ProgramCase{"DoubleSkipIfZeroOnZero", "0X?123", 4, {3}},
        ProgramCase{"DoubleSkipIfZeroOnFive", "5X?123", 4, {1}},
        ProgramCase{"CallAndReturn", "1#0XG5\n7Xg", 9, {7, 5}, 0, 0, 1},
        ProgramCase{
            "ReturnFromACallMadeAfterATurn", "0#6Xv 7\n    G X\n    5 g", 10, {7, 5}, 4, 0, 2}),
    CaseName());

struct TurnCase {
    char c;
    uint32_t from;
    uint32_t to;
};

TEST_F(CoreTest, TurnsAndMirrorsSetTheDirection) {
    // One mirror swaps 0 with 1 and 2 with 3, the other swaps 0 with 3 and 1 with 2, so both ways
    // through each pair are listed.
    const TurnCase cases[] = {
        {'^', 2, 0}, {'>', 0, 1}, {'v', 1, 2},  {'<', 1, 3},  {'/', 0, 1},  {'/', 1, 0},
        {'/', 2, 3}, {'/', 3, 2}, {'\\', 0, 3}, {'\\', 3, 0}, {'\\', 1, 2}, {'\\', 2, 1},
    };
    for (const TurnCase& c : cases) {
        machine.id = c.from;
        runCharacter(c.c);
        EXPECT_EQ(machine.id, c.to) << c.c << " from " << c.from;
        EXPECT_EQ(machine.im, 0);
        // The extended forms turn the same way and keep the prefix pending.
        machine.id = c.from;
        runCharacter('X');
        runCharacter(c.c);
        EXPECT_EQ(machine.id, c.to) << "X" << c.c << " from " << c.from;
        EXPECT_EQ(machine.im, 1);
        // The prefix is still pending here and would make the next case's plain character run as
        // an extended one.
        machine.im = 0;
    }
}

TEST_F(CoreTest, JumpMakesTheTargetTheNextCellInEveryDirection) {
    loadGrid("        \n        \n        \n        \n        ");
    for (uint32_t d = 0; d < 4; d++) {
        push(3);
        push(5);
        machine.id = d;
        runCharacter('G');
        stepIp();
        EXPECT_EQ(machine.ix, 5u) << d;
        EXPECT_EQ(machine.iy, 3u) << d;
    }
}

TEST_F(CoreTest, JumpReducesOtherCoordinatesAsUnsignedNumbers) {
    loadGrid(std::string(80, ' '));
    push(0);
    push(-100);
    runCharacter('G');
    stepIp();
    // As an unsigned number -100 is 4294967196, and 4294967196 % 80 is 76; a signed wrap would
    // give 60.
    EXPECT_EQ(machine.ix, 76u);
    // A NaN column converts to INT32_MIN, wrapped like any other value.
    push(0);
    push(std::nan(""));
    runCharacter('G');
    stepIp();
    EXPECT_EQ(machine.ix, 0x80000000u % 80u);
}

TEST_F(CoreTest, ReturnAfterAResetGoesToTheTopLeftMovingUp) {
    loadGrid(" \n \n ");
    runCharacter('X');
    runCharacter('g');
    // The return wraps from entry 0 to entry 1023, which is still zero: cell (0, 0), direction 0.
    // Stepping up from row 0 then wraps to row 2.
    EXPECT_EQ(machine.rsp, 1023);
    EXPECT_EQ(machine.id, 0u);
    stepIp();
    EXPECT_EQ(machine.ix, 0u);
    EXPECT_EQ(machine.iy, 2u);
}

TEST_F(CoreTest, TheReturnRingOverwritesItsOldestEntryOnThe1025thCall) {
    loadGrid("        \n        ");
    for (uint32_t i = 0; i <= kReturnStackSize; i++) {
        machine.ix = i % 8;
        machine.iy = i % 2;
        machine.id = i % 4;
        push(0);
        push(0);
        runCharacter('X');
        runCharacter('G');
    }
    // After 1025 calls the index has gone once round and one further, so the last call sits in
    // entry 0.
    EXPECT_EQ(machine.rsp, 1);
    runCharacter('X');
    runCharacter('g');
    EXPECT_EQ(machine.rsp, 0);
    EXPECT_EQ(machine.ix, kReturnStackSize % 8);
    EXPECT_EQ(machine.iy, kReturnStackSize % 2);
    EXPECT_EQ(machine.id, kReturnStackSize % 4);
    runCharacter('X');
    runCharacter('g');
    EXPECT_EQ(machine.rsp, 1023);
    // The second return wraps back to the call made with i = 1023, whose column was 1023 % 8 = 7.
    EXPECT_EQ(machine.ix, 1023u % 8);
}

} // namespace
