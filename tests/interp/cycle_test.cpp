// The execution cycle: number literals, the X prefix, string mode and its escapes, the
// pointer's wrap, setPosition, and the literal test of a typed command.
#include "interp/grid_write.h"
#include <cmath>

#include "core_fixture.h"

namespace {

class LiteralPrograms : public testing::TestWithParam<ProgramCase> {};

// Each case runs twice, by runStep and by runPasses, and compares exactly; expected fractions are
// therefore written as the sums that build them, such as 5.0 + 7 * 0.1.
TEST_P(LiteralPrograms, LeaveTheStack) {
    checkProgram(GetParam());
}

// The step counts matter: "12" run for 3 steps wraps to column 0 and reads the 1 again, giving
// 121. In "1.2.3" the second point sets the weight back to 0.1, so the 3 adds 0.3 and not 0.03.
INSTANTIATE_TEST_SUITE_P(
    Cycle, LiteralPrograms,
    testing::Values(
        ProgramCase{"TwoDigits", "12", 2, {12}}, ProgramCase{"DigitsThenAdd", "5#12+", 5, {17}},
        ProgramCase{"SpaceKeepsTheLiteral", "12 34", 5, {1234}},
        ProgramCase{"TurnKeepsTheLiteral", "1v\n 2", 3, {12}},
        ProgramCase{"MirrorsKeepIt", "1v\n/<\n\\2", 6, {12}},
        ProgramCase{"ArrowKeepsIt", "1>2", 3, {12}},
        ProgramCase{"UpArrowKeepsIt", "1^\n 2", 3, {12}},
        ProgramCase{"SkipKeepsIt", "1;X2", 3, {12}}, ProgramCase{"AtKeepsIt", "1@2", 3, {12}},
        ProgramCase{"HashEndsIt", "1#2", 3, {1, 2}}, ProgramCase{"LetterOEndsIt", "1O2", 3, {1, 2}},
        ProgramCase{"GraveEndsIt", "1`2", 3, {1, 2}},
        ProgramCase{"LetterBEndsIt", "1b2", 3, {1, 2}},
        ProgramCase{"UninstalledGraphicsLetterEndsIt", "1P2", 3, {1, 2}},
        ProgramCase{"Fraction", "3.25", 4, {3.25}}, ProgramCase{"LeadingPoint", ".5", 2, {0.5}},
        ProgramCase{"SecondPointRestartsTheWeight", "1.2.3", 5, {1.0 + 2 * 0.1 + 3 * 0.1}},
        ProgramCase{"PointAfterDigitsThenSpace", "5. 7", 4, {5.0 + 7 * 0.1}},
        ProgramCase{"AcrossTheRightEdge", "12", 3, {121}},
        ProgramCase{"LiteralsNeverHaveASign", "1_2", 3, {-1, 2}}),
    CaseName());

TEST_F(CoreTest, LiteralTransparentCharactersAreExactlyThese) {
    // The terminator of a literal does not become part of a std::string, so byte 0 has to be
    // appended by itself.
    const std::string transparent = std::string("0123456789. /\\<>^v;@") + '\0';
    for (int c = 0; c < 256; c++) {
        bool keeps = characterClasses.flags[c] & kKeepsLiteral;
        EXPECT_EQ(keeps, transparent.find(static_cast<char>(c)) != std::string::npos) << c;
    }
}

TEST_F(CoreTest, ByteZeroKeepsTheLiteralAndDoesNothing) {
    loadGrid("1 2");
    // The grid text of a ProgramCase is a C string and would end at a zero byte, so the byte is
    // written over the space after loading.
    writeGridCell(gridIndex(1, 0), 0);
    runSteps(3);
    EXPECT_EQ(stackContents(), std::vector<double>{12});
}

// In contrast to byte 0, the 200 between the digits splits them into two values, although it
// pushes nothing itself.
TEST_F(CoreTest, HighBytesEndTheLiteralAndDoNothing) {
    loadGrid("1 2");
    writeGridCell(gridIndex(1, 0), 200);
    runSteps(3);
    EXPECT_EQ(stackContents(), (std::vector<double>{1, 2}));
}

TEST_F(CoreTest, PointLeavesTheFractionWeight) {
    loadGrid("5.");
    runSteps(2);
    // dc is the weight the next digit will be multiplied by; the point alone sets it and leaves
    // the 5 as it is.
    EXPECT_EQ(machine.dc, 0.1);
    runSteps(1); // the 5 again, one place after the point
    EXPECT_EQ(stackContents(), std::vector<double>{5.0 + 5 * 0.1});
    // Doubles near 0.01 lie about 1.7e-18 apart, so this tolerance accepts only the one nearest
    // 0.01. The product 0.1 * 0.1 rounds to the next one up and would fail.
    EXPECT_NEAR(machine.dc, 0.01, 1e-18);
}

// A typed command runs with instr still holding the character the run loop last fetched,
// so after a digit it continues the literal instead of ending it.
TEST_F(CoreTest, TypedCommandTestsTheFetchedCharacterForTheLiteralEnd) {
    loadGrid("5");
    runSteps(1);
    // executeInstruction leaves instr at the fetched '5', so even a typed '#' does not end the
    // literal, and the 7 makes 5 * 10 + 7 = 57.
    executeInstruction('#');
    executeInstruction('7');
    EXPECT_EQ(stackContents(), std::vector<double>{57});
    // Now the fetched character is one that ends a literal, so the same typed 7 is pushed as a new
    // value.
    machine.instr = '#';
    executeInstruction('7');
    EXPECT_EQ(stackContents(), (std::vector<double>{57, 7}));
}

class PrefixPrograms : public testing::TestWithParam<ProgramCase> {};

TEST_P(PrefixPrograms, LeaveTheStack) {
    checkProgram(GetParam());
    // This sees the machine after the runPasses run, the last that checkProgram makes. A mode of 0
    // means the prefix was used up or cancelled, not left waiting.
    EXPECT_EQ(machine.im, 0);
}

// "0#2" leaves x = 0 under n = 2, so an extended T pushes cos(0) = 1 and a plain T pushes
// cos(2) over the 0.
INSTANTIATE_TEST_SUITE_P(
    Cycle, PrefixPrograms,
    testing::Values(ProgramCase{"DigitAfterPrefixIsConsumed", "X5", 2, {}},
                    ProgramCase{"ExtendedAfterATurn", "0#2Xv\n    T", 6, {1}},
                    ProgramCase{"ExtendedTurnKeepsThePrefix", "0#2X>T", 6, {1}},
                    ProgramCase{"ExtendedMirrorKeepsThePrefix", "0#2X\\\n    T", 6, {1}},
                    ProgramCase{"SpaceKeepsThePrefix", "0#2X T", 6, {1}},
                    ProgramCase{"AtKeepsThePrefix", "0#2X@T", 6, {1}},
                    ProgramCase{"HashCancelsThePrefix", "0#2X#T", 6, {0, std::cos(2.0)}},
                    ProgramCase{"SecondXCancelsThePrefix", "0#2XXT", 6, {0, std::cos(2.0)}},
                    ProgramCase{"ByteAboveWCancelsThePrefix", "0#2XxT", 6, {0, std::cos(2.0)}},
                    ProgramCase{"TildeCancelsThePrefix", "0#2X~T", 6, {0, std::cos(2.0)}}),
    CaseName());

TEST_F(CoreTest, PrefixStaysPendingThroughTurnsAndMirrors) {
    // X, then the turns > \ / < between it and the T that completes it.
    loadGrid("0#2X>\\\n   T</");
    // The eighth step is the '<' at (4, 1): the backslash at (5, 0) sends the pointer down and the
    // '/' below it sends it left.
    runSteps(8);
    EXPECT_EQ(machine.im, 1);
    // The ninth step is the T at (3, 1), which takes the extended form, cos(0) = 1, and clears the
    // prefix.
    runSteps(1);
    EXPECT_EQ(machine.im, 0);
    EXPECT_EQ(stackContents(), std::vector<double>{1});
}

class StringPrograms : public testing::TestWithParam<ProgramCase> {};

TEST_P(StringPrograms, LeaveTheStack) {
    checkProgram(GetParam());
}

// A quote inside a string opens an escape of one step, and a 2 there makes it two. In X"ab"2+X the
// + gives 97 + 98 = 195 and the X, still in the escape, ends the string; without the 2 the + uses
// up the escape and the X is pushed as 88.
INSTANTIATE_TEST_SUITE_P(
    Cycle, StringPrograms,
    testing::Values(
        ProgramCase{"TwoLetters", R"(X"AB"X)", 6, {65, 66}},
        ProgramCase{"DoubledQuote", R"(X"A""B"X)", 8, {65, 34, 66}},
        ProgramCase{"EscapedAdd", R"(X"12"+"X)", 8, {99}},
        ProgramCase{"EscapeConsumesALetter", R"(X"a"bc"X)", 8, {97, 99}},
        ProgramCase{"EverythingIsPushed", R"(X"X5>v #@"X)", 11, {88, 53, 62, 118, 32, 35, 64}},
        ProgramCase{
            "EscapeTurnsTheString", "X\"ab\"v\n     c\n     \"\n     X", 9, {97, 98, 99}, 5, 0, 2},
        ProgramCase{"EscapeSkipsACell", R"(X"a";bc"X)", 8, {97, 99}},
        ProgramCase{"EscapePadsWithSpaceHashAt", R"(X"a" b"#c"@d"X)", 14, {97, 98, 99, 100}},
        ProgramCase{"EscapeDividesWithColon", R"(X"ab":"X)", 8, {97.0 / 98.0}},
        ProgramCase{"EscapeSubtracts", R"(X"ab"-"X)", 8, {-1}},
        ProgramCase{"EscapeMultiplies", R"(X"ab"*"X)", 8, {97 * 98}},
        ProgramCase{"TwoOpensAnEscapeOfTwoSteps", R"(X"ab"2+X)", 8, {195}},
        ProgramCase{"WithoutTwoTheNextXIsPushed", R"(X"ab"+X)", 7, {195, 88}},
        ProgramCase{"TwoThenQuote", R"(X"a"2"X)", 7, {97, 34}},
        ProgramCase{"TwoConsumesTwoLetters", R"(X"a"2bcX)", 8, {97, 88}},
        ProgramCase{"TwoThenTwoAgain", R"(X"a"22bcX)", 9, {97, 88}}),
    CaseName());

struct ModeCase {
    const char* name;
    const char* grid;
    uint32_t steps;
    // 0 is plain running, 1 a pending X prefix, 2 a string and 3 an escape within a string.
    int32_t im;
    // The further steps a 2 has granted the escape: 1 right after the 2, 0 once one step has been
    // spent, and the step after that returns to the string.
    int32_t escapeCount;
};

void PrintTo(const ModeCase& c, std::ostream* out) {
    *out << c.name;
}

class StringModes : public testing::TestWithParam<ModeCase> {};

// These programs stop partway through a string or an escape, where the stack alone would not show
// which mode the machine is in.
TEST_P(StringModes, EndInTheMode) {
    loadGrid(GetParam().grid);
    runSteps(GetParam().steps);
    EXPECT_EQ(machine.im, GetParam().im);
    EXPECT_EQ(machine.escapeCount, GetParam().escapeCount);
}

INSTANTIATE_TEST_SUITE_P(Cycle, StringModes,
                         testing::Values(ModeCase{"QuoteOpensString", R"(X")", 2, 2, 0},
                                         ModeCase{"SecondQuoteEscapes", R"(X"ab")", 5, 3, 0},
                                         ModeCase{"FlowResumesString", R"(X"ab"+)", 6, 2, 0},
                                         ModeCase{"LetterResumesString", R"(X"ab"c)", 6, 2, 0},
                                         ModeCase{"XEndsString", R"(X"ab"X)", 6, 0, 0},
                                         ModeCase{"TwoKeepsEscape", R"(X"a"2)", 5, 3, 1},
                                         ModeCase{"TwoThenFlow", R"(X"a"2 )", 6, 3, 0},
                                         ModeCase{"TwoThenTwoSteps", R"(X"a"2  )", 7, 2, 0}),
                         [](const testing::TestParamInfo<ModeCase>& info) {
                             // CaseName accepts only a ProgramCase, so this suite needs a namer of
                             // its own.
                             return std::string(info.param.name);
                         });

TEST_F(CoreTest, EscapeFlowCharactersAreExactlyThese) {
    // The quote, the 2 and the X also act in an escape, as the cases above show, yet do not belong
    // to this class. Other letters are swallowed and use up a step.
    const std::string flow = "><^v/\\; #@+-*:";
    for (int c = 0; c < 256; c++) {
        bool isFlow = characterClasses.flags[c] & kEscapeFlow;
        EXPECT_EQ(isFlow, flow.find(static_cast<char>(c)) != std::string::npos) << c;
    }
}

TEST_F(CoreTest, StringModePushesByteZeroAndHighBytes) {
    loadGrid(R"(X"  "X)");
    // The two spaces between the quotes only hold places for the bytes 0 and 255.
    writeGridCell(gridIndex(2, 0), 0);
    writeGridCell(gridIndex(3, 0), 255);
    runSteps(6);
    EXPECT_EQ(stackContents(), (std::vector<double>{0, 255}));
}

class PointerWrap : public testing::TestWithParam<ProgramCase> {};

TEST_P(PointerWrap, EntersAtTheOppositeEdge) {
    checkProgram(GetParam());
}

// The pointer moves after the character has run, so a single step of '<' at column 0 already shows
// column 2 of a 3-wide grid.
INSTANTIATE_TEST_SUITE_P(Cycle, PointerWrap,
                         testing::Values(ProgramCase{"RightEdge", "   ", 3, {}, 0, 0},
                                         ProgramCase{"LeftFromColumn0", "<  ", 1, {}, 2, 0},
                                         ProgramCase{"UpFromRow0", "^\n \n ", 1, {}, 0, 2},
                                         ProgramCase{"DownFromLastRow", "v\n \n ", 3, {}, 0, 0},
                                         ProgramCase{"OneByOneGrid", "v", 5, {}, 0, 0}),
                         CaseName());

// The fast path must give exactly (v + size) mod size in unsigned 32-bit arithmetic.
TEST(WrapCoordinate, MatchesTheUnsignedFormulaForEveryKindOfValue) {
    std::vector<uint32_t> values;
    for (uint32_t v = 0; v < 4096; v++) values.push_back(v);
    // These are -1 to -4096 as unsigned values, what a coordinate becomes when it steps below 0.
    for (uint32_t d = 1; d <= 4096; d++) values.push_back(0u - d);
    for (uint32_t v : {0x7FFFFFFFu, 0x80000000u, 0x80000001u, 0xFFFF0000u, 123456789u})
        values.push_back(v);
    for (uint32_t size = 1; size <= kGridSize; size++)
        for (uint32_t v : values)
            ASSERT_EQ(wrapCoordinate(v, size), (v + size) % size) << v << " " << size;
}

TEST(WrapCoordinate, ColumnMinus100In80ColumnsIs76) {
    // The wrap at 2^32 counts: -100 + 80 is 4294967276, whose remainder by 80 is 76, where a
    // signed modulo would give 60.
    EXPECT_EQ(wrapCoordinate(static_cast<uint32_t>(-100), 80), 76u);
    // Here the sum itself overflows, to 79, which is the last column as wanted for -1.
    EXPECT_EQ(wrapCoordinate(0xFFFFFFFFu, 80), 79u);
}

TEST_F(CoreTest, SetPositionMakesTheTargetTheNextCellInEveryDirection) {
    loadGrid("        \n        \n        \n        ");
    for (uint32_t d = 0; d < 4; d++) {
        for (uint32_t x : {0u, 5u, 7u}) {
            for (uint32_t y : {0u, 2u, 3u}) {
                machine.id = d;
                // The stepIp that follows moves one cell in direction id, so setPosition has to
                // allow for that move. Columns 0 and 7 and rows 0 and 3 are the edges of this
                // grid, where the allowance crosses to the other side.
                setPosition(x, y);
                stepIp();
                EXPECT_EQ(machine.ix, x) << d;
                EXPECT_EQ(machine.iy, y) << d;
            }
        }
    }
}

TEST_F(CoreTest, StepWrapsBothCoordinatesAfterTheGridShrinks) {
    loadGrid("    \n    \n    \n    ");
    machine.ix = 3;
    machine.iy = 3;
    machine.iw = 2; // as the memory editor may leave it: the pointer outside the grid
    machine.ih = 2;
    stepIp();
    // The direction is still right, so x goes from 3 to 4 and wraps to 0. y does not move but is
    // wrapped all the same, from 3 to 1.
    EXPECT_EQ(machine.ix, (4u + 2u) % 2u);
    EXPECT_EQ(machine.iy, (3u + 2u) % 2u);
}

TEST_F(CoreTest, StepMasksTheIndicesAndCountsTheInstruction) {
    loadGrid("[");
    // Masked, sp is 2 and rp is 7 before '[' runs; '[' then pushes rp, which lands in slot 3. An
    // unmasked sp would write past the ring.
    machine.sp = kRingMask + 3;
    machine.rp = kRingSize + 7;
    // The count is unsigned and passes from its largest value to 0.
    machine.ticks = 0xFFFFFFFFu;
    runSteps(1);
    EXPECT_EQ(machine.instr, '[');
    EXPECT_EQ(machine.sp, 3u);
    EXPECT_EQ(machine.stack[3], 7.0);
    EXPECT_EQ(machine.ticks, 0u);
}

TEST_F(CoreTest, NoCharacterOutsideThePlainRangeRuns) {
    loadGrid(" ");
    for (int c = 0; c < 256; c++) {
        if (c >= '!' && c <= '~') continue;
        // instr is set as a step would set it, so the test of the fetched character sees the same
        // byte.
        machine.instr = c;
        executeInstruction(static_cast<uint32_t>(c));
    }
    EXPECT_EQ(machine.sp, 0u);
    EXPECT_EQ(machine.im, 0);
    // 1 is the direction a reset sets, so no byte turned the pointer.
    EXPECT_EQ(machine.id, 1u);
}

} // namespace
