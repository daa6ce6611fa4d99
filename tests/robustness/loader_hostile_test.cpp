// Hostile code files: paths that are not readable files, files that cannot be laid out, and
// files far beyond the grid. None may crash, freeze or write outside the grid; each gives the
// layout worked out in code_file_layout.h, compared over the whole grid, or the 1 x 1 empty
// program, and the ones that are refused or cut say so on screen.
//
// A key is queued before every load: a message waits for a key and takes it, so whether the
// key is still queued afterwards tells whether a message was shown.
#include "code_file_layout.h"
#include "interp/grid_write.h"
#include "interp/machine.h"
#include "media/events.h"
#include "media/screen.h"
#include "media/test_input.h"
#include "shell/loader.h"
#include "shell/text_print.h"
#include "suite_setup.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char kMissingFileMessage[] =
    "File not found or empty. Default code file is korvane.txt, load other files with command "
    "line parameter or from within this program with escape, then option 3. Press any key to "
    "continue.";

const char kCutMessageText[] =
    "Program larger than 1024 x 1024. Only its first 1024 columns and 1024 rows are loaded. "
    "Press any key to continue.";

const char kLongFileMessage[] =
    "Code file longer than 256 MiB. Only its first 256 MiB are read. Press any key to "
    "continue.";

struct Outcome {
    bool waited; // a message was shown and took the queued key
    std::vector<uint32_t> window;
};

class HostileFileTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { openSuiteWindow(); }

    void SetUp() override {
        char pattern[] = "/tmp/korvane-hostile-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }

    void TearDown() override {
        std::error_code ignored;
        fs::permissions(folder, fs::perms::owner_all, ignored);
        for (const auto& entry : fs::directory_iterator(folder, ignored))
            fs::permissions(entry.path(), fs::perms::owner_all, ignored);
        fs::remove_all(folder, ignored);
    }

    std::string pathOf(const std::string& name) const { return (folder / name).string(); }

    std::string write(const std::string& name, const std::string& bytes) const {
        const std::string path = pathOf(name);
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return path;
    }

    static Outcome load(const std::string& path) {
        resetInterpreter();
        resetInput();
        EXPECT_TRUE(queueKeyPress('a', 'a'));
        loadCodeFile(path);
        Outcome o{};
        captureScreen(o.window);
        pollEvent(false);
        o.waited = !lastPollTookEvent();
        resetInput();
        return o;
    }

    // A file of `head` followed by zeros up to `size` bytes, which take no room on disk.
    std::string sparse(const std::string& name, const std::string& head, off_t size) const {
        const std::string path = write(name, head);
        EXPECT_EQ(truncate(path.c_str(), size), 0);
        return path;
    }

    // The window as a loader message leaves it.
    static std::vector<uint32_t> messageScreen(const char* message) {
        clearScreen(colours::black);
        printText(message, 0, 0, colours::white, false, colours::black);
        std::vector<uint32_t> window;
        captureScreen(window);
        return window;
    }

    static std::vector<uint32_t> missingFileScreen() { return messageScreen(kMissingFileMessage); }

    static bool showsSomething(const std::vector<uint32_t>& window) {
        for (uint32_t w : window)
            if ((w & 0xFFFFFFu) != 0) return true;
        return false;
    }

    static void expectEmptyProgram() {
        EXPECT_EQ(machine.iw, 1u);
        EXPECT_EQ(machine.ih, 1u);
        EXPECT_EQ(machine.ix, 0u);
        EXPECT_EQ(machine.iy, 0u);
        EXPECT_EQ(machine.id, 0u);
        EXPECT_EQ(gridView[0], 0);
    }

    static void expectMissingFile(const Outcome& o) {
        EXPECT_TRUE(o.waited);
        expectEmptyProgram();
        EXPECT_TRUE(o.window == missingFileScreen()) << "the missing-file message is not shown";
    }

    // Layout, start cell and every cell of the grid as worked out independently.
    static void expectLayout(const std::string& bytes, const Outcome& o) {
        CodeFileLayout want;
        layOutCodeFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), want);
        ASSERT_FALSE(want.refused);
        EXPECT_EQ(machine.iw, want.width);
        EXPECT_EQ(machine.ih, want.height);
        EXPECT_EQ(machine.ix, want.startX);
        EXPECT_EQ(machine.iy, want.startY);
        EXPECT_EQ(machine.id, 1u);
        EXPECT_EQ(std::memcmp(gridView, want.grid.data(), want.grid.size()), 0)
            << "the grid differs from the layout";
        if (!want.cutUnclear) {
            EXPECT_EQ(o.waited, want.cut);
        }
        if (want.cut) {
            EXPECT_TRUE(showsSomething(o.window)) << "a cut program needs a notice";
        }
    }

    fs::path folder;
};

TEST_F(HostileFileTest, DirectoryIsAMissingFile) {
    fs::create_directory(pathOf("program.txt"));
    expectMissingFile(load(pathOf("program.txt")));
}

TEST_F(HostileFileTest, UnreadableFileIsAMissingFile) {
    const std::string path = write("locked.txt", "abc\ndef\n");
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    if (geteuid() != 0) {
        expectMissingFile(load(path));
        return;
    }
    // Permission bits do not stop the superuser, so the load runs in a child process that
    // has given up root for the unprivileged user "nobody".
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    EXPECT_EXIT(
        {
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
            const Outcome o = load(path);
            const bool empty = machine.iw == 1 && machine.ih == 1 && machine.ix == 0 &&
                               machine.iy == 0 && machine.id == 0 && gridView[0] == 0;
            _exit(o.waited && empty && o.window == missingFileScreen() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Opens as a regular file, but reading it fails: a read error is a missing file too.
TEST_F(HostileFileTest, FileWhoseReadFailsIsAMissingFile) {
    expectMissingFile(load("/proc/self/mem"));
}

TEST_F(HostileFileTest, FifoIsAMissingFileAndDoesNotBlock) {
    const std::string path = pathOf("pipe");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // Opening a FIFO for reading blocks until a writer comes. Should the loader do that, this
    // watchdog comes as the writer after a while and closes at once, so the load ends (with
    // nothing read) and the test fails instead of hanging.
    std::atomic<bool> done{false}, rescued{false};
    std::thread watchdog([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        while (!done) {
            const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                rescued = true;
                close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const Outcome o = load(path);
    done = true;
    watchdog.join();
    EXPECT_FALSE(rescued) << "the loader blocked opening a FIFO";
    expectMissingFile(o);
}

// Files that begin with a control byte have an empty first line: no width, so no layout.
TEST_F(HostileFileTest, EmptyFirstLineIsRefusedWithAMessage) {
    const std::string cases[] = {std::string("\n\n\r\n\n", 5), std::string("\r\n"),
                                 std::string("\tabc\ndef\n"), std::string("\0abc\n", 5),
                                 std::string(4096, '\n')};
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(testing::PrintToString(bytes.substr(0, 8)));
        const Outcome o = load(write("empty-line.txt", bytes));
        EXPECT_TRUE(o.waited);
        expectEmptyProgram();
        EXPECT_TRUE(showsSomething(o.window));
    }
}

TEST_F(HostileFileTest, ControlAndHighBytesLayOutByTheRule) {
    std::string high;
    for (int b = 128; b < 256; b++) high += static_cast<char>(b);
    const std::string cases[] = {
        std::string("ab\0cd\0ef\n", 9), // NUL ends the first line, later ones vanish
        std::string("abc\0\0\0de\x01\x1f"
                    "f@\n",
                    13),                               // control bytes take no cell
        high + "\n" + high + "\n" + high.substr(0, 5), // 128 to 255 are program characters
        std::string("@\xff\xfe\n\xff\xff@\x80\x81", 10),
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(testing::PrintToString(bytes.substr(0, 12)));
        const std::string path = write("bytes.txt", bytes);
        expectLayout(bytes, load(path));
    }
}

TEST_F(HostileFileTest, LongFirstLineIsCutTo1024Columns) {
    std::string line;
    for (int i = 0; i < 5000; i++) line += static_cast<char>('a' + i % 26);
    line[3000] = '@'; // beyond the grid: ignored
    std::string withRows = line + "\n" + line + "\n";
    withRows[5001 + 7] = '@'; // row 1, column 7: kept
    for (const std::string& bytes : {line, line + "\n", withRows}) {
        const Outcome o = load(write("wide.txt", bytes));
        EXPECT_EQ(machine.iw, 1024u);
        EXPECT_EQ(gridView[gridIndex(1023, 0)], static_cast<uint8_t>(line[1023]));
        expectLayout(bytes, o);
    }
}

TEST_F(HostileFileTest, FiveThousandRowsAreCutTo1024Rows) {
    std::string bytes = "abcd\n";
    for (int row = 1; row < 5000; row++) {
        std::string line = "efgh";
        if (row == 1000) line[2] = '@'; // kept: the start cell
        if (row == 3000) line[1] = '@'; // beyond the grid: ignored
        bytes += line + "\n";
    }
    const Outcome o = load(write("tall.txt", bytes));
    EXPECT_EQ(machine.ih, 1024u);
    EXPECT_EQ(machine.ix, 2u);
    EXPECT_EQ(machine.iy, 1000u);
    expectLayout(bytes, o);
}

TEST_F(HostileFileTest, HundredMegabyteFileIsCutAndLoads) {
    const std::string path = pathOf("huge.txt");
    {
        std::string line(79, '#');
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; out && i < 100 * 1024 * 1024 / 80; i++) {
            std::snprintf(line.data(), line.size(), "%08d", i);
            line[8] = i % 1000 == 999 ? '@' : '#';
            out << line << '\n';
        }
        ASSERT_TRUE(out.good());
    }
    ASSERT_GE(fs::file_size(path), 100u * 1000 * 1000);
    const Outcome o = load(path);
    EXPECT_TRUE(o.waited);
    EXPECT_EQ(machine.iw, 79u);
    EXPECT_EQ(machine.ih, 1024u);
    // The last '@' within the first 1024 rows is the one of line 999.
    EXPECT_EQ(machine.ix, 8u);
    EXPECT_EQ(machine.iy, 999u);
    EXPECT_EQ(gridView[gridIndex(7, 1023)], '3');
    EXPECT_EQ(gridView[gridIndex(0, 1023)], '0');
    EXPECT_EQ(gridView[gridIndex(79, 0)], 0);
    fs::remove(path);
}

// Reading the whole file first ended in std::bad_alloc for 64 GB; the read stops at 256 MiB
// and loads what it read, with a notice. The memory stays that of the grid: the child's peak
// is far below what holding the file's first 256 MiB would take.
TEST_F(HostileFileTest, SixtyFourGigabyteFileIsReadTo256MiBInTheGridsMemory) {
    const std::string path = sparse("sparse.txt", "E@", 64LL << 30);
    EXPECT_EXIT(
        {
            const Outcome o = load(path);
            struct rusage usage;
            getrusage(RUSAGE_SELF, &usage);
            const bool bounded = usage.ru_maxrss < 192 * 1024; // kilobytes
            const bool laidOut = machine.iw == 2 && machine.ih == 1 && machine.ix == 1 &&
                                 gridView[gridIndex(0, 0)] == 'E';
            const bool notice = o.waited && o.window == messageScreen(kLongFileMessage);
            _exit((bounded ? 0 : 1) | (laidOut ? 0 : 2) | (notice ? 0 : 4));
        },
        ::testing::ExitedWithCode(0), "");
}

// The grid is full and the cut is known after the first rows: nothing in the 64 GB after them
// can change the program, so the read stops there and only the cut notice shows, not the
// notice of a file read to its limit.
TEST_F(HostileFileTest, ReadStopsOnceNothingLaterCanChangeTheProgram) {
    std::string head = "ab\n";
    for (int row = 1; row < 1030; row++) head += row == 7 ? "@c\n" : "cd\n";
    const std::string path = sparse("full.txt", head, 64LL << 30);
    const Outcome o = load(path);
    EXPECT_TRUE(o.window == messageScreen(kCutMessageText)) << "not only the cut notice";
    expectLayout(head, o);
}

// Reads of it never end (hundreds of GB of page entries). Its first entries are those of
// unmapped low pages, zero bytes: an empty first line, refused at once.
TEST_F(HostileFileTest, PageMapIsRefusedAtItsFirstByte) {
    const Outcome o = load("/proc/self/pagemap");
    EXPECT_TRUE(o.waited);
    expectEmptyProgram();
    EXPECT_TRUE(showsSomething(o.window));
}

// A close request during a long read ends the program at once, as during the notice after it.
// The file is under the limit and loads without a notice, so only a look at the window
// during the read can end it.
TEST_F(HostileFileTest, CloseDuringALongReadEndsTheProgram) {
    const std::string path = sparse("long.txt", "E", 200LL << 20);
    EXPECT_EXIT(
        {
            startHangGuard(60);
            resetInterpreter();
            resetInput();
            queueQuit();
            loadCodeFile(path);
            _exit(0);
        },
        ::testing::ExitedWithCode(1), "");
}

// Standard input that never sends a byte (a terminal nobody types in, a pipe left open) must
// not keep the window from closing.
TEST_F(HostileFileTest, CloseWhileStandardInputSendsNothingEndsTheProgram) {
    EXPECT_EXIT(
        {
            startHangGuard(60);
            int silent[2];
            if (pipe(silent) != 0 || dup2(silent[0], 0) < 0) _exit(2);
            resetInterpreter();
            resetInput();
            queueQuit();
            loadCodeFile("-");
            _exit(0);
        },
        ::testing::ExitedWithCode(1), "");
}

} // namespace
