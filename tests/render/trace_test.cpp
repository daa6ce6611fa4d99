// Trace lines: the character named as the step dispatched it in each instruction mode, by its
// name or its whole row, and the line's position, direction, stack and register index.
#include "graphics/graphics_ops.h"
#include "interp/cycle.h"
#include "interp/grid_write.h"
#include "interp/machine.h"
#include "render/trace.h"
#include "shell/shell_host.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Once-per-suite setup installs the instructions, while the machine is reset before each test, so
// the tests rely on the installed rows outliving resetMachine.
class Trace : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        installCoreInstructions();
        installGraphicsInstructions();
        installShellHost();
    }
    void SetUp() override { resetMachine(); }
};

// The text of an instruction's row, as the tracer quotes it.
std::string rowText(const char* shown, const InstructionRow* row) {
    // Gives the comparison a readable text for a missing row, where the next line would
    // dereference null.
    if (row == nullptr) return "(no row)";
    return std::string(shown) + " " + row->stackEffect + " " + row->meaning;
}

// The expected text is built from the installed rows themselves, so rewording a row's meaning does
// not break this test.
TEST_F(Trace, NamesInstructionsFromTheirRows) {
    const struct {
        // Mode 0 is plain dispatch, 1 follows an X prefix, 2 is string text and 3 is a string
        // escape.
        int32_t mode;
        uint8_t character;
        // Must own its text: rowText returns a temporary, and a const char* into it would dangle.
        std::string expected;
    } cases[] = {
        {0, '+', rowText("'+'", findPlainRow('+'))},
        {0, '`', rowText("'`'", findPlainRow('`'))},
        {1, 'T', rowText("XT", findExtendedRow('T'))},
        {1, ' ', rowText("X then ' '", findExtendedRow(' '))},
        // In a string escape the flow characters run as plain instructions.
        {3, '>', rowText("'>'", findPlainRow('>'))},
        {3, ':', rowText("':'", findPlainRow(':'))},
    };
    for (const auto& c : cases) {
        // Only the mode and character vary; the first three fields stay fixed because the
        // description does not depend on them.
        const TraceBefore before{0, 0, 1, c.mode, c.character};
        EXPECT_EQ(describeStep(before), c.expected);
    }
}

// The short names are spelled out here, so changing one means changing this table. The same
// character can differ by mode: a quote closes the text in mode 2 but is an escaped quote in mode
// 3.
TEST_F(Trace, NamesEachStepByWhatItDoesInItsMode) {
    const struct {
        int32_t mode;
        uint8_t character;
        const char* expected;
    } cases[] = {
        {0, '+', "'+' add"},
        {0, 'K', "'K' random fraction"},
        {0, ' ', "' ' nothing"},
        {0, 200, "byte 200 nothing"},
        {1, 'T', "XT maths function"},
        {1, 'G', "XG call"},
        {1, ' ', "X then ' ' prefix kept"},
        {1, '5', "X5 nothing"},
        {2, 'A', "'A' string text"},
        {2, '"', "'\"' string close"},
        // In a string escape the flow characters run as plain instructions.
        {3, '>', "'>' right"},
        {3, 'X', "'X' string end"},
        {3, '"', "'\"' escaped quote"},
        {3, '2', "'2' two escapes"},
        {3, 'c', "'c' consumed"},
    };
    for (const auto& c : cases) {
        const TraceBefore before{0, 0, 1, c.mode, c.character};
        EXPECT_EQ(nameStep(before), c.expected);
    }
}

// Idle characters still differ in their effect on pending state: after a digit, a space or byte 0
// lets the number literal continue, while byte 200 ends it. Bytes such as 0, 200 and 250 are shown
// by number.
TEST_F(Trace, DescribesWhatHasNoRow) {
    const struct {
        int32_t mode;
        uint8_t character;
        const char* expected;
    } cases[] = {
        {0, ' ', "' ' does nothing; keeps a number literal going"},
        {0, 0, "byte 0 does nothing; keeps a number literal going"},
        {0, 200, "byte 200 does nothing; ends a number literal"},
        {1, '5', "X5 does nothing; cancels the X prefix"},
        {1, 250, "X then byte 250 does nothing; cancels the X prefix"},
        {2, 'A', "'A' in a string: pushes 65"},
        {2, 0, "byte 0 in a string: pushes 0"},
        {2, '"', "'\"' closes the string text; an escape follows"},
        {3, 'X', "'X' ends the string"},
        {3, '"', "'\"' in a string escape: pushes a quote (34)"},
        {3, '2', "'2' in a string escape: the next two characters are escapes too"},
        {3, 'c', "'c' in a string escape: consumed"},
    };
    for (const auto& c : cases) {
        const TraceBefore before{0, 0, 1, c.mode, c.character};
        EXPECT_EQ(describeStep(before), c.expected);
    }
}

TEST_F(Trace, LineShowsPositionDirectionStackAndRegister) {
    machine.iw = 8;
    machine.ih = 4;
    writeGridCell(gridIndex(5, 2), 'w');
    machine.ix = 5;
    machine.iy = 2;
    machine.id = 0;
    // Taken while the pointer is on the 'w' and before the pushes. The line below still shows the
    // four pushed values and rp 12, so stack and register index are read when traceLine runs, not
    // from this snapshot.
    const TraceBefore before = traceBefore();
    EXPECT_EQ(before.character, 'w');
    // The stack prints bottom first, in push order, with short number forms: 0.1 stays 0.1 and
    // 1e300 becomes 1e+300.
    push(0.1);
    push(-2.5);
    push(1e300);
    push(std::nan(""));
    machine.rp = 12;
    EXPECT_EQ(traceLine(41, before, TraceDetail::full),
              "41 (5,2) up " + rowText("'w'", findPlainRow('w')) +
                  " | stack: 0.1 -2.5 1e+300 nan | rp 12");
    // The detail level changes only the middle part, from the whole row to the short name.
    EXPECT_EQ(traceLine(41, before, TraceDetail::names),
              "41 (5,2) up 'w' duplicate | stack: 0.1 -2.5 1e+300 nan | rp 12");
}

} // namespace
