// Loading code files in the window: the messages and key waits of files that cannot run as
// they are, the reset before a load, and start-up with and without a file name.
#include "shell/loader.h"

#include "graphics/canvas.h"
#include "interp/cycle.h"
#include "interp/grid_write.h"
#include "interp/machine.h"
#include "interp/passes.h"
#include "media/events.h"
#include "media/window.h"
#include "shell/run_loop.h"
#include "shell/text_print.h"
#include "shell_fixture.h"

#include <algorithm>
#include <unistd.h>
#include <vector>

namespace {

using LoaderTest = ShellTest;

// Loads the file and returns the window as it was while the load waited for a key; fails the
// test when the load does not wait.
ScreenCopy loadWithMessage(const std::string& path) {
    // The copy must be the first step: the space typed after it ends the wait and lets
    // loadCodeFile return.
    ScreenCopy message;
    setScript({copyScreenInto(message), typeKeys(" ")});
    loadCodeFile(path);
    EXPECT_TRUE(scriptFinished()) << path << ": no key wait";
    return message;
}

void expectEmptyProgram() {
    EXPECT_EQ(machine.iw, 1u);
    EXPECT_EQ(machine.ih, 1u);
    EXPECT_EQ(machine.ix, 0u);
    EXPECT_EQ(machine.iy, 0u);
    EXPECT_EQ(machine.id, 0u);
    EXPECT_EQ(gridView[gridIndex(0, 0)], 0);
}

TEST_F(LoaderTest, AMissingOrEmptyFileShowsTheMessageAndGivesTheEmptyProgram) {
    // Four ways to have nothing to load: a name with no file, a file of no bytes, an empty name,
    // and a folder in place of a file.
    for (const std::string& path :
         {dir + "/absent.txt", writeFile("empty.txt", ""), std::string(), dir}) {
        // The reset keeps machine.iw, as a later test checks, so the size that expectEmptyProgram
        // looks for has to come from the load.
        resetInterpreter();
        const ScreenCopy s = loadWithMessage(path);
        // 32 characters of 8 pixels fill the 256-pixel row, so the message is compared right up to
        // the window's edge.
        EXPECT_EQ(readText(s, 0, 0, 32, colours::white), "File not found or empty. Default")
            << path;
        EXPECT_EQ(readText(s, 0, 40, 32, colours::white), "Press any key to continue.      ")
            << path;
        EXPECT_TRUE(allOf(s, 200, 200, 56, 56, colours::black));
        expectEmptyProgram();
    }
}

TEST_F(LoaderTest, AFileWithAnEmptyFirstLineIsRefusedWithItsOwnMessage) {
    // The file has bytes, but its first row has no width. The second line must not be loaded in
    // its place.
    const ScreenCopy s = loadWithMessage(writeFile("blank.txt", "\n>1+\n"));
    EXPECT_EQ(readText(s, 0, 0, 32, colours::white), "File starts with an empty line. ");
    expectEmptyProgram();
}

TEST_F(LoaderTest, AProgramTooLargeForTheGridIsCutAfterAMessage) {
    // Each line is 1100 wide, so the width is cut to 1024 while the height stays 2. Both lines
    // have '@' in column 3, and the pointer is expected at (3, 1), on the later one.
    std::string line(1100, '#');
    line[3] = '@';
    const ScreenCopy s = loadWithMessage(writeFile("wide.txt", line + "\n" + line + "\n"));
    EXPECT_EQ(readText(s, 0, 0, 32, colours::white), "Program larger than 1024 x 1024.");
    EXPECT_EQ(machine.iw, 1024u);
    EXPECT_EQ(machine.ih, 2u);
    EXPECT_EQ(machine.ix, 3u);
    EXPECT_EQ(machine.iy, 1u);
    EXPECT_EQ(machine.id, 1u);
}

TEST_F(LoaderTest, AFileThatFitsLoadsWithoutWaiting) {
    setScript({atWait([] { ADD_FAILURE() << "the load waited for a key"; })});
    // Both lines are three characters before the carriage return. A width of 3 shows that the
    // carriage return is not counted as a cell.
    loadCodeFile(writeFile("fits.txt", "ab@\r\ncde\r\n"));
    EXPECT_FALSE(scriptFinished());
    EXPECT_EQ(machine.iw, 3u);
    EXPECT_EQ(machine.ih, 2u);
    EXPECT_EQ(machine.ix, 2u);
    EXPECT_EQ(machine.iy, 0u);
}

// A cell a program rewrote while it ran from it is kept out of the decoded runs from then on;
// a program loaded after it starts with every cell decodable again.
TEST_F(LoaderTest, ALoadedProgramForgetsTheCellsTheLastOneRewrote) {
    loadCodeFile(writeFile("rewrites.txt", "66#0#0Q\n"));
    runPasses(7);
    ASSERT_EQ(gridView[gridIndex(0, 0)], 'B');
    ASSERT_TRUE(blockCover[gridIndex(0, 0)] & kCellRewritten);
    loadCodeFile(writeFile("next.txt", "1234\n"));
    EXPECT_FALSE(blockCover[gridIndex(0, 0)] & kCellRewritten);
}

// A program loaded over a wider one, and over cells written far outside it, leaves only its own
// cells: every other cell of the grid is 0 again.
TEST_F(LoaderTest, ALoadedProgramLeavesNoCellOfTheLastOne) {
    loadCodeFile(writeFile("wide.txt", std::string(700, 'x') + "\n" + std::string(700, 'y')));
    writeGridCell(gridIndex(1023, 1023), 'z');
    writeGridCell(gridIndex(2, 0), 'w');
    loadCodeFile(writeFile("narrow.txt", "ab\ncd\n"));
    ASSERT_EQ(machine.iw, 2u);
    std::vector<uint8_t> want(size_t{kGridSize} * kGridSize, 0);
    want[gridIndex(0, 0)] = 'a';
    want[gridIndex(1, 0)] = 'b';
    want[gridIndex(0, 1)] = 'c';
    want[gridIndex(1, 1)] = 'd';
    EXPECT_TRUE(std::equal(want.begin(), want.end(), gridView));
}

TEST_F(LoaderTest, ResetClearsTheWholeCanvasAndSetsTheWindowUpAgain) {
    setupScreen(640, 480, kWindowCaption);
    // The stride marks words throughout the canvas, and the last word is set by hand because the
    // stride need not land on it. The count below reads every word.
    for (uint32_t i = 0; i < kCanvasWords; i += 997) Canvas[i] = 0x123456;
    Canvas[kCanvasWords - 1] = 0xFFFFFF;
    machine.debugMode = 3;
    machine.registers[7] = 9;
    machine.iw = 40;
    machine.quitRequested = 0;
    const uint32_t before = getTicks();
    resetInterpreter();
    EXPECT_EQ(screenWidth, 256);
    EXPECT_EQ(screenHeight, 256);
    uint32_t nonBlack = 0;
    for (uint32_t i = 0; i < kCanvasWords; ++i) nonBlack += Canvas[i] != 0;
    EXPECT_EQ(nonBlack, 0u);
    EXPECT_EQ(machine.debugMode, 0);
    EXPECT_EQ(machine.registers[7], 0);
    EXPECT_EQ(machine.registers[2], 255);
    // The reset leaves the program's size alone, unlike the registers and the debug mode.
    EXPECT_EQ(machine.iw, 40u);
    EXPECT_GE(machine.frameTime, static_cast<double>(before));
}

TEST_F(LoaderTest, StartUpLoadsTheNamedFileOrKorvaneTxt) {
    writeFile("korvane.txt", "..@\n...\n...\n");
    const std::string other = writeFile("other.txt", "x@\n");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    // Leftover text makes the all-black check below meaningful: start-up itself has to clear the
    // window.
    printText("stale", 0, 0, colours::white, true, colours::black);
    startInterpreter(nullptr);
    EXPECT_EQ(machine.iw, 3u);
    EXPECT_EQ(machine.ih, 3u);
    EXPECT_EQ(machine.ix, 2u);
    EXPECT_EQ(pollCounter, 0);
    EXPECT_TRUE(allOf(copyScreen(), 0, 0, 256, 256, colours::black));
    startInterpreter(other.c_str());
    EXPECT_EQ(machine.iw, 2u);
    EXPECT_EQ(machine.ih, 1u);
    EXPECT_EQ(machine.ix, 1u);
    // The current folder belongs to the whole process, so it is put back for the tests that run
    // after this one.
    ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(LoaderTest, ClosingTheWindowDuringTheMessageEndsTheProgram) {
    EXPECT_EXIT_STATUS(
        {
            setScript({closeWindow()});
            loadCodeFile(dir + "/absent.txt");
        },
        1);
}

} // namespace
