// Laying code files into the grid, and reading them from disk. Layouts start from a reset
// grid, as every load does.
#include "shell/loader.h"

#include "interp/cycle.h"
#include "interp/grid_write.h"
#include "interp/machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Copies by the string's length and turns each char into an unsigned byte, so "\x80\xff" reaches
// the loader as 128 and 255.
std::vector<uint8_t> bytesOf(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Row y of the grid over the first n columns.
std::string gridRow(uint32_t y, uint32_t n) {
    // Reads the grid whatever machine.iw and machine.ih say, so a test can also look at cells
    // outside the area in use, such as an unfinished last row.
    std::string row;
    for (uint32_t x = 0; x < n; ++x) row.push_back(static_cast<char>(gridView[gridIndex(x, y)]));
    return row;
}

class LayoutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The 1 by 1 size is a known starting value: a refused layout must leave it as it is, and
        // an accepted one must replace it.
        resetMachine();
        machine.iw = 1;
        machine.ih = 1;
    }
};

TEST_F(LayoutTest, FirstLineFixesTheWidthAndTheRestFillsByCount) {
    // iw is the length of the first line and ih counts full rows only. "ab\ncdefg\n" has 7 cells
    // at width 2, so ih is 3 and the odd "g" sits in row 3, outside the area in use. ix and iy are
    // the expected start, 0, 0 without a mark.
    const struct {
        const char* name;
        std::string file;
        uint32_t iw, ih, ix, iy;
        std::vector<std::string> rows; // rows 0, 1, ... over iw columns
    } cases[] = {
        {"lines ended by LF", "abc\ndef\n", 3, 2, 0, 0, {"abc", "def"}},
        {"lines ended by CR LF", "abc\r\ndef\r\n", 3, 2, 0, 0, {"abc", "def"}},
        {"one line without an end", "hello", 5, 1, 0, 0, {"hello"}},
        {"short lines are joined", "abcd\nab\ncd\n", 4, 2, 0, 0, {"abcd", "abcd"}},
        {"a long line spills over", "ab\ncdefg\n", 2, 3, 0, 0, {"ab", "cd", "ef", "g"}},
        {"a tab ends the first line", "ab\tcd\nef", 2, 3, 0, 0, {"ab", "cd", "ef"}},
        {"the last start mark wins",
         "@....\n.....\n.....\n..@..\n",
         5,
         4,
         2,
         3,
         {"@....", ".....", ".....", "..@.."}},
        {"a start mark in row 2",
         "abcdefg\nabcdefg\nabcde@g\n",
         7,
         3,
         5,
         2,
         {"abcdefg", "abcdefg", "abcde@g"}},
        // The unfinished last row is in the grid but not in use, and its mark is the start.
        {"a start mark in the unfinished row", "abc\ndef\ng@", 3, 2, 1, 2, {"abc", "def", "g@"}},
        {"high bytes are program characters",
         "\x80\xff\n\xc8\xc9\n",
         2,
         2,
         0,
         0,
         {"\x80\xff", "\xc8\xc9"}},
        {"control bytes after the first line take no cell",
         "ab\n\n\x01\x1f"
         "c\n\nd",
         2,
         2,
         0,
         0,
         {"ab", "cd"}},
    };
    for (const auto& c : cases) {
        // GoogleTest calls SetUp once per test, not per table entry. Without this call, cells and
        // sizes of the case before would still be there.
        SetUp();
        EXPECT_EQ(layOutProgram(bytesOf(c.file)), LayoutResult::loaded) << c.name;
        EXPECT_EQ(machine.iw, c.iw) << c.name;
        EXPECT_EQ(machine.ih, c.ih) << c.name;
        EXPECT_EQ(machine.ix, c.ix) << c.name;
        EXPECT_EQ(machine.iy, c.iy) << c.name;
        // Each row is compared over its own expected length, since the last one listed may be
        // shorter than iw and lie below ih.
        for (size_t y = 0; y < c.rows.size(); ++y)
            EXPECT_EQ(gridRow(static_cast<uint32_t>(y), static_cast<uint32_t>(c.rows[y].size())),
                      c.rows[y])
                << c.name << ", row " << y;
        EXPECT_EQ(machine.id, 1u) << c.name;
    }
}

TEST_F(LayoutTest, AStartInTheUnfinishedRowRunsItsCellThenWrapsIntoTheGrid) {
    // The fixture only resets the machine; runStep needs the instruction handlers in place.
    installCoreInstructions();
    ASSERT_EQ(layOutProgram(bytesOf("abc\ndef\n1@")), LayoutResult::loaded);
    ASSERT_EQ(machine.ih, 2u);
    ASSERT_EQ(machine.ix, 1u);
    ASSERT_EQ(machine.iy, 2u);
    const uint32_t sp = machine.sp;
    runStep(); // the '@' itself, a no-op
    EXPECT_EQ(machine.sp, sp);
    EXPECT_EQ(machine.ix, 2u);
    EXPECT_EQ(machine.iy, 0u); // row 2 wrapped to row 0 of the two in use
    // Replaces the 'c' under the current position with a digit, whose effect is easy to check: it
    // pushes 7, and the step after it wraps column 2 to column 0 of the three in use.
    writeGridCell(gridIndex(2, 0), '7');
    runStep();
    EXPECT_EQ(stackAt(0), 7.0);
    EXPECT_EQ(machine.ix, 0u);
    EXPECT_EQ(machine.iy, 0u);
}

TEST_F(LayoutTest, ASecondLoadWithoutAStartMarkStartsAtTheCorner) {
    // This start at 1, 1 is deliberately away from the corner, so a position left over from the
    // first load would show in the second.
    ASSERT_EQ(layOutProgram(bytesOf("..\n.@\n")), LayoutResult::loaded);
    EXPECT_EQ(machine.ix, 1u);
    EXPECT_EQ(machine.iy, 1u);
    resetMachine();
    ASSERT_EQ(layOutProgram(bytesOf("...\n...\n")), LayoutResult::loaded);
    EXPECT_EQ(machine.ix, 0u);
    EXPECT_EQ(machine.iy, 0u);
}

TEST_F(LayoutTest, RefusalsLeaveTheMachineAlone) {
    // No reset is needed between these files, because each refusal has to leave the size and the
    // cells as SetUp made them. Had the blank first line of "\nabc\n" been skipped instead, 'a'
    // would be at 0, 0.
    EXPECT_EQ(layOutProgram({}), LayoutResult::empty);
    for (const char* file : {"\nabc\n", "\r\n\r\n", "\tabc"}) {
        EXPECT_EQ(layOutProgram(bytesOf(file)), LayoutResult::emptyFirstLine) << file;
        EXPECT_EQ(machine.iw, 1u);
        EXPECT_EQ(machine.ih, 1u);
        EXPECT_EQ(gridView[gridIndex(0, 0)], 0);
        EXPECT_EQ(gridView[gridIndex(1, 1)], 0);
    }
}

TEST_F(LayoutTest, AWideFileKeepsItsRowsAlignedAndLosesColumnsFrom1024) {
    // Lines of 1500: column 1023 is kept, 1024 on is dropped, and the rows still line up.
    std::string line(1500, '.');
    // These two columns are the last one kept and the first one dropped. The later lines get 'm'
    // in place of 'k', which tells their rows from the first.
    line[1023] = 'k';
    line[1024] = '@';
    std::string file = line + "\n";
    line[1023] = 'm';
    file += line + "\n" + line + "\n";
    EXPECT_EQ(layOutProgram(bytesOf(file)), LayoutResult::cut);
    EXPECT_EQ(machine.iw, 1024u);
    EXPECT_EQ(machine.ih, 3u);
    EXPECT_EQ(gridView[gridIndex(1023, 0)], 'k');
    EXPECT_EQ(gridView[gridIndex(1023, 1)], 'm');
    EXPECT_EQ(gridView[gridIndex(1023, 2)], 'm');
    // Three lines of 1500 are 4500 characters. If the surplus spilled over as in narrower files,
    // it would fill row 3 and part of row 4.
    EXPECT_EQ(gridView[gridIndex(0, 3)], 0);
    // The marks beyond the grid are ignored.
    EXPECT_EQ(machine.ix, 0u);
    EXPECT_EQ(machine.iy, 0u);
}

TEST_F(LayoutTest, ALongFileLosesRowsFrom1024) {
    // Row 1023 is the last that fits and has its mark in column 0; row 1024 has one in column 1.
    // The start must come from the kept row, although a later mark normally wins.
    std::string file;
    for (int row = 0; row < 1030; ++row)
        file += row == 1023 ? "@b\n" : (row == 1024 ? "c@\n" : "ab\n");
    EXPECT_EQ(layOutProgram(bytesOf(file)), LayoutResult::cut);
    EXPECT_EQ(machine.iw, 2u);
    EXPECT_EQ(machine.ih, 1024u);
    EXPECT_EQ(machine.ix, 0u);
    EXPECT_EQ(machine.iy, 1023u);
    EXPECT_EQ(gridRow(1023, 2), "@b");
}

TEST_F(LayoutTest, ExactlyTheGridFitsWithoutACut) {
    std::string file;
    // Line ends take no cell, so 1024 lines of 1026 bytes still fill exactly 1024 by 1024 cells.
    for (int row = 0; row < 1024; ++row) file += std::string(1024, 'x') + "\r\n";
    EXPECT_EQ(layOutProgram(bytesOf(file)), LayoutResult::loaded);
    EXPECT_EQ(machine.iw, 1024u);
    EXPECT_EQ(machine.ih, 1024u);
    EXPECT_EQ(gridView[gridIndex(1023, 1023)], 'x');
    // A single character more, in an unfinished row 1024, no longer fits.
    resetMachine();
    EXPECT_EQ(layOutProgram(bytesOf(file + "x")), LayoutResult::cut);
    EXPECT_EQ(machine.ih, 1024u);
}

// Gives each test its own temporary directory. Files made in it must be named through path(), or
// TearDown leaves them behind and rmdir fails on a directory that is not empty.
class ReadFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/korvane-shell-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        for (const std::string& p : made) std::remove(p.c_str());
        rmdir(dir.c_str());
    }
    // Only records the name for removal and creates nothing, so it also serves for a file that is
    // meant to be absent.
    std::string path(const char* name) {
        made.push_back(dir + "/" + name);
        return made.back();
    }
    std::string dir;
    std::vector<std::string> made;
};

// Read in chunks, laid out as it comes: the same grid as the whole file's bytes give.
TEST_F(ReadFileTest, ReadsEveryByteRawAndLaysItOutAsTheBytesDo) {
    std::string content = "ab\r\n";
    // As 7 is odd, i * 7 runs through all 256 byte values every 256 steps, so line ends, control
    // bytes, high bytes and start marks all occur. At width 2 the grid takes 2048 cells, hence the
    // expected cut.
    for (int i = 0; i < 200000; ++i) content.push_back(static_cast<char>(i * 7));
    const std::string p = path("prog.txt");
    FILE* f = std::fopen(p.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
    resetMachine();
    ASSERT_EQ(layOutProgram(bytesOf(content)), LayoutResult::cut);
    // A copy, since the reset below clears the grid before the file is placed.
    const std::vector<uint8_t> want(gridView, gridView + kGridSize * kGridSize);
    const uint32_t iw = machine.iw, ih = machine.ih, ix = machine.ix, iy = machine.iy;
    const CodeFile file = readCodeFile(p, false);
    EXPECT_EQ(file.problem, FileProblem::none);
    // The two cuts are separate: the grid runs out of rows, yet the read itself reports none.
    EXPECT_FALSE(file.readCut);
    ASSERT_EQ(file.layout, LayoutResult::cut);
    // Clears the result of the direct layout, so that a match can only come from placeCodeFile.
    resetMachine();
    placeCodeFile(file);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), gridView));
    EXPECT_EQ(machine.iw, iw);
    EXPECT_EQ(machine.ih, ih);
    EXPECT_EQ(machine.ix, ix);
    EXPECT_EQ(machine.iy, iy);
}

TEST_F(ReadFileTest, MissingDirectoriesFifosAndUnreadablePathsGiveNoBytes) {
    // The layout is empty in every case here; only the problem tells the causes apart.
    const auto nothing = [](const std::string& p, FileProblem problem) {
        const CodeFile file = readCodeFile(p, false);
        EXPECT_EQ(file.layout, LayoutResult::empty) << p;
        EXPECT_EQ(file.problem, problem) << p;
    };
    nothing(path("absent.txt"), FileProblem::cannotOpen);
    nothing("", FileProblem::cannotOpen);
    nothing(dir, FileProblem::notRegular);
    // Opening a FIFO with no writer must not wait for one.
    const std::string fifo = path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    nothing(fifo, FileProblem::notRegular);
    const std::string locked = path("locked.txt");
    FILE* f = std::fopen(locked.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("abc", f);
    std::fclose(f);
    // Done after writing, so the file has content that a successful read would show. Removing it
    // later depends on the directory's permissions, not on its own.
    chmod(locked.c_str(), 0);
    // Root reads it anyway; anyone else gets nothing.
    if (geteuid() != 0) {
        nothing(locked, FileProblem::cannotOpen);
    }
    nothing("/dev/null", FileProblem::notRegular);
    // On Linux this counts as a regular file and opens, but reading from offset 0 fails because
    // nothing is mapped at that address. It thus reaches the read error behind the two earlier
    // checks.
    nothing("/proc/self/mem", FileProblem::cannotRead);
}

} // namespace
