// The Escape menu driven by scripted keys: each page's lines, each option and the state it
// changes, and the ways out.
#include "shell/menu.h"

#include "graphics/canvas.h"
#include "interp/grid_write.h"
#include "interp/machine.h"
#include "media/events.h"
#include "media/test_input.h"
#include "shell_fixture.h"

#include <unistd.h>

#include <cstdlib>

namespace {

// The fixture for the menu tests. A script has to contain the way out of the menu, because runMenu
// checks its results only after showEscapeMenu has returned. Its checks are EXPECTs, so a test
// goes on to its own checks after one fails.
class MenuTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        // A picture for the menu to show again when it closes.
        for (uint32_t i = 0; i < 256u * 256u; ++i) Canvas[i] = i * 2654435761u & 0xFFFFFFu;
    }
    // Opens the menu with the script and checks that every step was used and the canvas is
    // back in the window afterwards.
    void runMenu(std::vector<ScriptStep> steps) {
        // The script must be in place before the menu opens, since the call below does not return
        // until the menu has closed.
        setScript(std::move(steps));
        showEscapeMenu();
        EXPECT_TRUE(scriptFinished());
        const ScreenCopy s = copyScreen();
        // The window is compared with Canvas as it stands now, not with the picture from SetUp, so
        // a script that loads a file and so clears the canvas passes too.
        EXPECT_TRUE(std::equal(s.words.begin(), s.words.end(), Canvas)) << "canvas not shown";
    }
};

// Reads text rows of 8 pixels and 32 characters in one colour. `count` is the row to stop before,
// not the number of rows: 9 with `from` 1 gives the eight rows 1 to 8.
std::vector<std::string> linesOf(const ScreenCopy& s, int32_t count, RgbColor colour,
                                 int32_t from = 0) {
    std::vector<std::string> lines;
    for (int32_t i = from; i < count; ++i) {
        std::string line = readText(s, 0, 8 * i, 32, colour);
        // For a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
        // row is erased and the line comes back empty.
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
    }
    return lines;
}

TEST_F(MenuTest, MainPageShowsItsLinesAndContinues) {
    ScreenCopy page;
    // The page is copied before the 1 is typed, while the menu is still up.
    runMenu({copyScreenInto(page), typeKeys("1")});
    EXPECT_EQ(linesOf(page, 1, colours::red),
              std::vector<std::string>{"Korvane Programming Language"});
    EXPECT_EQ(
        linesOf(page, 9, colours::white, 1),
        (std::vector<std::string>{"Choose Option:", " 1. Continue", " 2. Exit",
                                  " 3. Load Code File", " 4. Memory Editor",
                                  " 5. Debugging Options", " 6. Execute Command", " 9. About..."}));
    // Nine rows of 8 pixels end at y = 72; the 184 pixels below them must hide the picture from
    // SetUp.
    EXPECT_TRUE(allOf(page, 0, 72, 256, 184, colours::black));
}

TEST_F(MenuTest, SevenAndEightCloseLikeOneAndZeroDoesNothing) {
    for (const char* keys : {"7", "8", "0a1"}) runMenu({typeKeys(keys)});
}

TEST_F(MenuTest, EscapeClosesOnlyWhenPressedAgainAfterTheOpeningPress) {
    // The run loop's poll has reported the press that opened the menu.
    holdKey(kKeyEscape, true);
    refreshKeyState();
    ASSERT_TRUE(keyNewlyPressed(kKeyEscape));
    bool stillOpen = false;
    // Two waits pass with the key still held, and the second one being reached shows that the
    // opening press did not close the menu. It takes the release and a new press to do that.
    runMenu({atWait([] {}), atWait([&] { stillOpen = true; }), releaseEscape(), pressEscape()});
    EXPECT_TRUE(stillOpen);
}

TEST_F(MenuTest, ExitEndsTheProgramWithStatusOne) {
    EXPECT_EXIT_STATUS(
        {
            setScript({typeKeys("2")});
            showEscapeMenu();
        },
        1);
}

TEST_F(MenuTest, ClosingTheWindowInAnyPageEndsTheProgram) {
    // The empty string types nothing, so the window closes on the main page itself; the other keys
    // each open a page first.
    for (const char* page : {"", "4", "5", "6", "9"}) {
        EXPECT_EXIT_STATUS(
            {
                setScript({typeKeys(page), closeWindow()});
                showEscapeMenu();
            },
            1);
    }
}

TEST_F(MenuTest, LoadCodeFileResetsThenLoadsTheTypedName) {
    const std::string path = writeFile("next.txt", "ab\nc@\n");
    // Values other than the reset ones, so that the zeros checked below can only come from the
    // reset.
    machine.debugMode = 2;
    machine.registers[9] = 5;
    runMenu({typeKeys("3"), typeKeys(path + "\r")});
    EXPECT_EQ(machine.debugMode, 0);
    EXPECT_EQ(machine.registers[9], 0);
    EXPECT_EQ(machine.iw, 2u);
    EXPECT_EQ(machine.ih, 2u);
    EXPECT_EQ(machine.ix, 1u);
    EXPECT_EQ(machine.iy, 1u);
    EXPECT_EQ(gridView[gridIndex(0, 1)], 'c');
    EXPECT_EQ(Canvas[1], 0u); // the reset cleared the picture
}

// Only the command line reads standard input for "-": typed, it names the file "-".
TEST_F(MenuTest, LoadCodeFileTakesADashAsAFileName) {
    writeFile("-", "ab\nc@\n");
    // Given a null buffer, getcwd allocates the string, hence the free below. The working folder
    // belongs to the whole process, so it is put back before later tests run.
    char* here = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    runMenu({typeKeys("3"), typeKeys("-\r")});
    EXPECT_EQ(chdir(here), 0);
    std::free(here);
    EXPECT_EQ(machine.iw, 2u);
    EXPECT_EQ(gridView[gridIndex(0, 1)], 'c');
}

TEST_F(MenuTest, LoadCodeFileWithAnEmptyOrBlankNameIsAMissingFile) {
    // The second name is the path of an existing file with a blank in front: the blank counts as
    // part of the name, so the file is not found.
    for (const std::string& name : {std::string(), " " + writeFile("x.txt", "abc")}) {
        ScreenCopy prompt, message;
        runMenu({typeKeys("3"), typeKeys(name), copyScreenInto(prompt), typeKeys("\r"),
                 copyScreenInto(message), typeKeys(" ")});
        EXPECT_EQ(readText(prompt, 0, 0, 16, colours::white), "Enter filemane: ");
        // Just the first 24 characters are compared; the loader's row goes on with " Default".
        EXPECT_EQ(readText(message, 0, 0, 24, colours::white), "File not found or empty.");
        EXPECT_EQ(machine.iw, 1u);
        EXPECT_EQ(machine.id, 0u);
    }
}

TEST_F(MenuTest, DebuggingOptionsSetTheModeOrLeaveItAlone) {
    ScreenCopy page;
    runMenu({typeKeys("5"), copyScreenInto(page), typeKeys("2")});
    EXPECT_EQ(linesOf(page, 6, colours::white),
              (std::vector<std::string>{"Choose Debug Mode", " 0. No Debug Mode",
                                        " 1. Show Info At Redraw", " 2. Show Info Every Tick",
                                        " 3. Sleep Every Tick", " 4. Continue"}));
    EXPECT_EQ(machine.debugMode, 2);
    // x and 9 are passed over and 4 leaves, so the mode stays at 2 from the run before.
    runMenu({typeKeys("5"), typeKeys("x94")});
    EXPECT_EQ(machine.debugMode, 2);
    runMenu({typeKeys("5"), pressEscape(), releaseEscape()});
    EXPECT_EQ(machine.debugMode, 2);
    // Starting from 2, each mode differs from the one before it, so a choice that changed nothing
    // would fail.
    for (int32_t mode : {3, 0, 1}) {
        runMenu({typeKeys("5"), typeKeys(std::string(1, static_cast<char>('0' + mode)))});
        EXPECT_EQ(machine.debugMode, mode);
    }
}

TEST_F(MenuTest, AboutShowsTheVersionAndWaitsForAKey) {
    ScreenCopy page;
    runMenu({typeKeys("9"), copyScreenInto(page), typeKeys("q")});
    // The text breaks at column 32, in the middle of the version: "v0." ends this row and "33"
    // starts the next.
    EXPECT_EQ(readText(page, 0, 0, 32, colours::white), "Korvane Programming Language v0.");
    EXPECT_EQ(readText(page, 0, 8, 25, colours::white), "33 Interpreter v20071031.");
    // The 32 rows are joined with nothing between them, so a name split across two rows is still
    // found.
    std::string all;
    for (int32_t y = 0; y < 256; y += 8) all += readText(page, 0, y, 32, colours::white);
    EXPECT_NE(all.find("docs/manual.md"), std::string::npos) << all;
}

class MemoryEditorTest : public MenuTest {
  protected:
    // Wraps the steps in the 4 that opens the editor and the 0 that leaves it and the menu. The
    // steps must end back on the editor's own page, or the 0 would be taken as part of an entry.
    void edit(std::vector<ScriptStep> steps) {
        steps.insert(steps.begin(), typeKeys("4"));
        steps.push_back(typeKeys("0"));
        runMenu(std::move(steps));
    }
};

TEST_F(MemoryEditorTest, ShowsItsLinesAndShowInfoShowsThePointerAndSize) {
    machine.iw = 7;
    machine.ih = 1024;
    machine.ix = 6;
    machine.iy = 1023;
    machine.id = 3;
    ScreenCopy page, info;
    // The info page waits for a key; the blank answers it, so that the closing 0 reaches the
    // editor.
    edit({copyScreenInto(page), typeKeys("1"), copyScreenInto(info), typeKeys(" ")});
    EXPECT_EQ(linesOf(page, 9, colours::white),
              (std::vector<std::string>{"Choose Option", " 0. Continue", " 1. Show Info",
                                        " 2. Modify Register", " 3. Pop Stack", " 4. Push Stack",
                                        " 5. Modify Instruction", " 6. Modify Instruction Array",
                                        " 7. Modify IP"}));
    EXPECT_EQ(linesOf(info, 6, colours::white),
              (std::vector<std::string>{"iw:7", "ih:1024", "ix:6", "iy:1023", "id:3",
                                        "Press any key to continue"}));
}

TEST_F(MemoryEditorTest, ModifyRegisterAddressesTheLow20Bits) {
    ScreenCopy prompt;
    // 1048577 is 2^20 + 1, so its low 20 bits name register 1. 4294967295 is the largest 32-bit
    // unsigned value, and a double holds it exactly.
    edit({typeKeys("2"), copyScreenInto(prompt), typeKeys("1048577\r4294967295\r"), typeKeys("2"),
          typeKeys("3\r-1\r")});
    // The entry is drawn over the top of the page, which stays below it.
    EXPECT_EQ(readText(prompt, 0, 0, 23, colours::white), "Enter Register Number: ");
    EXPECT_EQ(readText(prompt, 0, 8, 12, colours::white), " 0. Continue");
    EXPECT_EQ(machine.registers[1], 4294967295.0);
    EXPECT_EQ(machine.registers[3], 0); // -1 is not an unsigned number
}

TEST_F(MemoryEditorTest, PopAndPushMoveTheTopAroundTheRing) {
    machine.sp = 0;
    edit({typeKeys("3")});
    EXPECT_EQ(machine.sp, kRingMask);
    // A push moves sp first and then writes: from kRingMask, where the pop left it, sp wraps to 0
    // for -25 and goes on to 1 for 0.5.
    edit({typeKeys("4"), typeKeys("-2.5e1\r"), typeKeys("4"), typeKeys(".5\r")});
    EXPECT_EQ(machine.sp, 1u);
    EXPECT_EQ(machine.stack[0], -25);
    EXPECT_EQ(machine.stack[1], 0.5);
}

TEST_F(MemoryEditorTest, ModifyInstructionWritesTheCellReducedIntoTheGrid) {
    machine.iw = 5;
    machine.ih = 3;
    writeGridCell(gridIndex(0, 0), 'z');
    // 7 modulo the width 5 is 2 and 4 modulo the height 3 is 1, so G goes to cell (2, 1), its
    // leading blanks skipped. The second entry ends in an empty line, which writes 0 over the z.
    edit({typeKeys("5"), typeKeys("7\r4\r  G\r"), typeKeys("5"), typeKeys("0\r0\r\r")});
    EXPECT_EQ(gridView[gridIndex(2, 1)], 'G');
    EXPECT_EQ(gridView[gridIndex(0, 0)], 0);
}

TEST_F(MemoryEditorTest, ModifyInstructionArrayTakesSizesModulo1024) {
    const struct {
        const char* typed;
        uint32_t iw, ih;
    } cases[] = {{"1024\r2000\r", 1, 976}, {"0\r1\r", 1, 1}, {"1023\r2\r", 1023, 2}};
    // 2000 modulo 1024 is 976. 1024 and 0 both reduce to 0, which becomes 1, so a size is never 0.
    // Column 3 lies outside the two programs of width 1, yet its cell must survive.
    for (const auto& c : cases) {
        writeGridCell(gridIndex(3, 1), 'k');
        edit({typeKeys("6"), typeKeys(c.typed)});
        EXPECT_EQ(machine.iw, c.iw) << c.typed;
        EXPECT_EQ(machine.ih, c.ih) << c.typed;
        EXPECT_EQ(gridView[gridIndex(3, 1)], 'k') << "cells are kept";
    }
}

TEST_F(MemoryEditorTest, ModifyIpReducesThePointerAndTakesTheDirectionModuloFour) {
    machine.iw = 10;
    machine.ih = 4;
    // 12 modulo the width 10 is 2, 7 modulo the height 4 is 3, and direction 5 modulo 4 is 1.
    edit({typeKeys("7"), typeKeys("12\r7\r5\r")});
    EXPECT_EQ(machine.ix, 2u);
    EXPECT_EQ(machine.iy, 3u);
    EXPECT_EQ(machine.id, 1u);
    edit({typeKeys("7"), typeKeys("3\r0\r2\r")});
    EXPECT_EQ(machine.id, 2u);
}

TEST_F(MemoryEditorTest, EscapeDoesNotLeaveTheEditor) {
    machine.sp = 5;
    // The 3 pops, taking sp from 5 to 4, which shows the editor was still reading keys after
    // Escape; on the main page 3 would load a file.
    edit({pressEscape(), releaseEscape(), typeKeys("3")});
    EXPECT_EQ(machine.sp, 4u);
}

class ExecuteCommandTest : public MenuTest {};

// The steps that choose a command mode and then type commands. The mode key is released
// only once the first entry is up, as a person types: released at once, its release would be
// taken by polls that look at no character, and a first command typed with the same key would
// count as a repeat of the choice.
std::vector<ScriptStep> commands(char mode, std::vector<ScriptStep> steps) {
    std::vector<ScriptStep> all = {typeKeys("6"), keyDown(mode), atWait([] {}), atWait([] {}),
                                   keyUp(mode)};
    // Nothing is added to close the menu. The steps must end the command loop themselves, with E
    // or an empty line in character mode or a value whose low 8 bits are 0 in number mode, and
    // that closes the menu as well.
    all.insert(all.end(), steps.begin(), steps.end());
    return all;
}

TEST_F(ExecuteCommandTest, ShowsTheModesAndZeroOrEscapeLeaves) {
    ScreenCopy page;
    runMenu({typeKeys("6"), copyScreenInto(page), typeKeys("0")});
    EXPECT_EQ(linesOf(page, 4, colours::white),
              (std::vector<std::string>{"How to enter commands?", " 0. Continue",
                                        " 1. Type Character", " 2. Type ASCII Value"}));
    runMenu({typeKeys("6"), pressEscape(), releaseEscape()});
}

TEST_F(ExecuteCommandTest, CharacterModeRunsTheFirstCharacterOfEachLine) {
    machine.instr = '#';
    machine.ix = 0;
    ScreenCopy prompt;
    // 7 is pushed into slot 1 and the 1 of "123" into slot 2; the quote, its leading blanks
    // skipped, then raises that 1 to 2, and E ends the loop.
    runMenu(commands('1', {typeKeys("7"), copyScreenInto(prompt), typeKeys("\r"), typeKeys("123\r"),
                           typeKeys("  \"\r"), typeKeys("E\r")}));
    EXPECT_EQ(readText(prompt, 0, 0, 24, colours::yellow), "Enter command, E ends: 7");
    EXPECT_EQ(readText(prompt, 0, 8, 12, colours::white), " 0. Continue");
    // 7, then 1 (not 12 or 123): a literal ends at the fetched character, here '#'.
    EXPECT_EQ(machine.sp, 2u);
    EXPECT_EQ(machine.stack[1], 7);
    EXPECT_EQ(machine.stack[2], 2);
    // Commands run outside the program's passes: no tick is counted, the pointer stays, and the
    // fetched character is as it was.
    EXPECT_EQ(machine.ticks, 0u);
    EXPECT_EQ(machine.ix, 0u);
    EXPECT_EQ(machine.instr, '#');
}

TEST_F(ExecuteCommandTest, AnEmptyLineEndsCharacterMode) {
    runMenu(commands('1', {typeKeys("\r")}));
    EXPECT_EQ(machine.sp, 0u);
}

TEST_F(ExecuteCommandTest, NumberModeRunsTheLow8BitsOfTheValue) {
    machine.instr = '#';
    // sp out of range is brought back before the command runs.
    machine.sp = kRingSize + 5;
    // kRingSize + 5 wraps to slot 5, so that is the top the first command finds.
    machine.stack[5] = 1;
    runMenu(
        commands('2', {typeKeys("290\r"), typeKeys("200\r"), typeKeys("-200\r"), typeKeys("x\r")}));
    // 290 is the quote (34): the top, slot 5, goes up by one; 200 is no instruction; -200 is
    // '8' (56) and pushes 8; "x" is not a number and so 0, which ends the loop.
    EXPECT_EQ(machine.stack[5], 2);
    // The quote changes the top in place and 200 does nothing, so just the 8 moves sp, from 5 to
    // 6.
    EXPECT_EQ(machine.sp, 6u);
    EXPECT_EQ(machine.stack[6], 8);
}

TEST_F(ExecuteCommandTest, NumberMode256EndsTheLoop) {
    // The low 8 bits of 256 are 0, so it ends the loop as 0 does and nothing is pushed.
    runMenu(commands('2', {typeKeys("256\r")}));
    EXPECT_EQ(machine.sp, 0u);
}

} // namespace
