// The register unit: registers and the register index, register groups, and grid cells.
#include <cmath>

#include "core_fixture.h"

namespace {

// Runs programs that use the register index, the registers and the grid cells, then tests the
// register group by calling its instructions directly. A group is a list of register numbers with
// a count; a loads a predefined one, A builds one from the stack, { saves the listed registers to
// the stack and } restores them. Saving pushes the last entry first, so entry 0 ends on top and is
// the first one restored.
class RegisterPrograms : public testing::TestWithParam<ProgramCase> {};

TEST_P(RegisterPrograms, LeaveStackRegistersAndCells) {
    checkProgram(GetParam());
}

// The row is 80 cells wide with the Z in column 15, because column -1 is read as 4294967295 and
// 4294967295 % 80 is 15.
const std::string kWideRow = "0#1_q" + std::string(10, ' ') + "Z" + std::string(64, ' ');

// The index wraps at the ring size of 1048576 in both directions. NaN, made here as 0 / 0,
// converts to INT32_MIN, whose low 20 bits are zero, hence register 0.
INSTANTIATE_TEST_SUITE_P(
    Registers, RegisterPrograms,
    testing::Values(
        ProgramCase{"StoreIntoRegister0", "5)", 0, {}, -1, -1, -1, {{0, 5}}},
        ProgramCase{"PushRegister2", "uu(", 0, {255}},
        ProgramCase{"IndexIsTruncated", "7.9][", 0, {7}},
        ProgramCase{"MinusOneSelectsTheLastRegister", "1_]5)", 0, {}, -1, -1, -1, {{kRingMask, 5}}},
        ProgramCase{"IndexOfTheRingSizeSelectsRegister0", "1048576][", 0, {0}},
        ProgramCase{"NextAfterTheLastIsRegister0", "1048575]u5)", 0, {}, -1, -1, -1, {{0, 5}}},
        ProgramCase{"PreviousBeforeRegister0IsTheLast", "d[", 0, {kRingMask}},
        ProgramCase{"IndexOfNaNIsRegister0", "0#0:][", 0, {0}}),
    CaseName());

// Q takes the column from the top, then the row, then the value. In the last case it writes 53,
// the code of the digit 5, over the 9 in column 8, and the ninth step runs the new digit.
INSTANTIATE_TEST_SUITE_P(
    Grid, RegisterPrograms,
    testing::Values(
        ProgramCase{"PutALetter", "65#0#0Q", 0, {}, -1, -1, -1, {}, {{0, 0, 'A'}}},
        ProgramCase{"GetACell", "0#0q", 0, {'0'}},
        ProgramCase{"GetReducesTheRowByTheHeight", "5#0q\nx", 0, {'x'}},
        ProgramCase{"PutTruncatesTheCharacterToItsLowByte",
                    "300#0#0Q",
                    0,
                    {},
                    -1,
                    -1,
                    -1,
                    {},
                    {{0, 0, 44}}},
        ProgramCase{"PutMinusOneWrites255", "1_0#0Q", 0, {}, -1, -1, -1, {}, {{0, 0, 255}}},
        ProgramCase{"PutNaNWritesZero", "0#0:0#0Q", 0, {}, -1, -1, -1, {}, {{0, 0, 0}}},
        ProgramCase{"ColumnMinusOneIsReducedAsUnsigned", kWideRow.c_str(), 5, {'Z'}},
        ProgramCase{"PutCellIsExecutedLater", "53#0#8Q 9", 9, {5}, -1, -1, -1, {}, {{8, 0, '5'}}}),
    CaseName());

class GroupTest : public CoreTest {
  protected:
    void expectGroup(std::vector<int32_t> members) {
        // The count is checked first, and a mismatch leaves the helper before any entry is
        // compared; entries past the count are not looked at.
        ASSERT_EQ(machine.regGroupCount, static_cast<int32_t>(members.size()));
        for (size_t i = 0; i < members.size(); i++) EXPECT_EQ(machine.regGroup[i], members[i]);
    }
};

TEST_F(GroupTest, SelectorsLoadThePredefinedGroups) {
    const std::vector<int32_t> groups[] = {
        {},
        {0, 1},
        {6, 7},
        {2, 3, 4},
        {8, 9, 10},
        {0, 1, 2, 3, 4, 5, 6, 7},
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
    };
    for (int s = 0; s <= 6; s++) {
        push(s);
        runCharacter('a');
        expectGroup(groups[s]);
        // A negative selector loads the same group as its positive counterpart.
        push(-s);
        runCharacter('a');
        expectGroup(groups[s]);
    }
}

TEST_F(GroupTest, SelectorZeroEmptiesTheGroupButKeepsItsEntries) {
    push(3);
    runCharacter('a');
    push(0);
    runCharacter('a');
    EXPECT_EQ(machine.regGroupCount, 0);
    // Only the count is reset, so the entries 2, 3, 4 of group 3 stay in the array and the count
    // alone decides what is valid.
    EXPECT_EQ(machine.regGroup[0], 2);
    EXPECT_EQ(machine.regGroup[2], 4);
}

TEST_F(GroupTest, OtherSelectorsChangeNothing) {
    push(4);
    runCharacter('a');
    // INT32_MIN has no positive counterpart in 32 bits, and NaN and 1e12 convert to it, so these
    // check that taking the sign off does not select a group.
    for (double s : {7.0, -7.0, -2147483648.0, std::nan(""), 1e12}) {
        push(s);
        runCharacter('a');
        expectGroup({8, 9, 10});
    }
}

TEST_F(GroupTest, SaveAndRestoreAllDrawingRegisters) {
    for (uint32_t r = 0; r <= 12; r++) machine.registers[r] = 100 + r;
    push(6);
    runCharacter('a');
    runCharacter('{');
    EXPECT_EQ(machine.sp, 13u);
    // Entry 0, register 0, is on top although it was pushed last of the 13.
    EXPECT_EQ(stackAt(0), 100.0);
    for (uint32_t r = 0; r <= 12; r++) machine.registers[r] = 0;
    runCharacter('}');
    EXPECT_EQ(machine.sp, 0u);
    for (uint32_t r = 0; r <= 12; r++) EXPECT_EQ(machine.registers[r], 100.0 + r);
}

TEST_F(GroupTest, RestoreIntoADifferentGroupAssignsInOrder) {
    machine.registers[0] = 10;
    machine.registers[1] = 11;
    push(1);
    runCharacter('a');
    runCharacter('{');
    // Values are matched by position in the group, not by register number: what was saved from 0
    // and 1 goes to 6 and 7.
    push(2);
    runCharacter('a');
    runCharacter('}');
    EXPECT_EQ(machine.registers[6], 10.0);
    EXPECT_EQ(machine.registers[7], 11.0);
}

TEST_F(GroupTest, DefineTakesTheFirstValueBelowTheCountAsEntry0) {
    loadGrid("4#10#20#30#3A{");
    machine.registers[10] = 1;
    machine.registers[20] = 2;
    machine.registers[30] = 3;
    runSteps(14);
    // A pops the count 3, then 30, 20 and 10, and leaves the 4. Saving pushes registers 10, 20, 30
    // in that order, giving 1, 2, 3.
    expectGroup({30, 20, 10});
    EXPECT_EQ(stackContents(), (std::vector<double>{4, 1, 2, 3}));
}

TEST_F(GroupTest, DefineTakesAtMost16AndClampsTheEntries) {
    push(77);
    for (int i = 0; i < 18; i++) push(i);
    push(2000000); // entry 1
    push(-5);      // entry 0: the first value popped after the count
    push(20);
    runCharacter('A');
    // The count 20 is cut to 16 before anything is taken: -5, 2000000 and then 17 down to 4. The
    // surplus values stay on the stack.
    EXPECT_EQ(machine.regGroupCount, 16);
    EXPECT_EQ(machine.regGroup[0], 0);
    // The upper limit is the ring size itself, one past the last register, so using an entry as a
    // register number still needs the ring mask.
    EXPECT_EQ(machine.regGroup[1], static_cast<int32_t>(kRingSize));
    EXPECT_EQ(machine.regGroup[2], 17);
    EXPECT_EQ(machine.regGroup[15], 4);
    EXPECT_EQ(machine.sp, 5u); // 77 and the values 0 to 3 are left
    // The entry 1048576 names register 0.
    machine.registers[0] = 42;
    runCharacter('{');
    EXPECT_EQ(stackAt(0), 42.0);
    EXPECT_EQ(stackAt(1), 42.0);
    EXPECT_EQ(stackAt(2), 0.0);
}

TEST_F(GroupTest, DefineWithAnInt32MinCountDefinesAnEmptyGroup) {
    push(9);
    push(8);
    push(-2147483648.0);
    runCharacter('A');
    EXPECT_EQ(machine.regGroupCount, 0);
    // Just the count was popped; 8 and 9 remain.
    EXPECT_EQ(machine.sp, 2u);
    push(std::nan(""));
    runCharacter('A');
    EXPECT_EQ(machine.regGroupCount, 0);
    EXPECT_EQ(machine.sp, 2u);
}

TEST_F(GroupTest, AnEmptyGroupSavesAndRestoresNothing) {
    push(5);
    runCharacter('{');
    runCharacter('}');
    EXPECT_EQ(machine.sp, 1u);
    EXPECT_EQ(machine.registers[0], 0.0);
}

} // namespace
