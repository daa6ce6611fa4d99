// The renderer and its code file: it is opened once and what was opened is what runs, however
// the path changes afterwards, and a file longer than the loader reads is refused before
// anything runs; standard input reads as a file does; the loader's notices reach standard
// error; and --check reads any file in bounded memory with the run's limits and messages.
#include "render_child.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// Sets an environment variable for the children started meanwhile, and puts it back.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        const char* old = std::getenv(name);
        hadOld_ = old != nullptr;
        if (hadOld_) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (hadOld_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }
    const std::string& old() const { return old_; }

  private:
    const char* name_;
    bool hadOld_;
    std::string old_;
};

// The file was checked, then opened again by the loader: removed between the two, it ran as
// an empty 1 x 1 program. The shim removes it right after its first open.
TEST(RendererCodeFile, RunsTheFileItOpenedThoughItVanishesRightAfter) {
    ScratchFolder folder;
    const std::string program = folder.write("program.txt", "12+E");
    const char* asan = std::getenv("ASAN_OPTIONS");
    // A preloaded library comes before the sanitizer's runtime, which a sanitizer build
    // otherwise refuses.
    ScopedVariable sanitizer("ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") +
                                                 ":verify_asan_link_order=0");
    ScopedVariable watched("KORVANE_VANISH_PATH", program);
    ScopedVariable preload("LD_PRELOAD", KORVANE_VANISH_SHIM);
    const RendererRun run = runRenderer({program, "--steps", "1000"}, folder);
    EXPECT_NE(access(program.c_str(), F_OK), 0) << "the shim did not remove the file";
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lastLine(run.out), "stopped: end at (3,0); instructions: 3; top: 12") << run.err;
}

// 64 GB of zeros after one character: read to the limit, then refused in one line.
TEST(RendererCodeFile, FileLongerThanTheReadLimitIsRefusedInOneLine) {
    ScratchFolder folder;
    const std::string program = folder.write("sparse.txt", "E");
    ASSERT_EQ(truncate(program.c_str(), 64LL << 30), 0);
    const RendererRun run = runRenderer({program}, folder);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "korvane-render: " + program +
                           " is longer than 256 MiB, more than the loader reads\n");
    EXPECT_EQ(run.out, "");
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

std::string lineOf(const std::string& text, size_t index) {
    size_t start = 0;
    for (size_t i = 0; i < index && start != std::string::npos; ++i) {
        start = text.find('\n', start);
        if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos) return "";
    return text.substr(start, text.find('\n', start) - start);
}

ChildSetup piped(const std::string& bytes) {
    ChildSetup setup;
    setup.pipeInput = true;
    setup.piped = bytes;
    return setup;
}

// "-" reads the program from standard input, here a pipe, as the file would be read: the same
// summary, notices and refusals, with "-" for the file's name in messages.
TEST(RendererCodeFile, StandardInputRunsAsTheFileDoes) {
    const struct {
        const char* name;
        std::string program;
        std::vector<std::string> options;
    } cases[] = {
        {"one row", "12+E", {}},
        {"rows", "1 v\nE+<\n", {"--steps", "100"}},
        {"cut to the grid", " E" + std::string(1100, ' ') + "\n" + std::string(1102, 'E'), {}},
        {"empty", "", {}},
    };
    for (const auto& c : cases) {
        ScratchFolder folder;
        const std::string path = folder.write("program.txt", c.program);
        std::vector<std::string> fromFile{path}, fromInput{"-"};
        fromFile.insert(fromFile.end(), c.options.begin(), c.options.end());
        fromInput.insert(fromInput.end(), c.options.begin(), c.options.end());
        const ChildEnd file = runRenderChild(fromFile, folder);
        const ChildEnd input = runRenderChild(fromInput, folder, piped(c.program));
        ASSERT_FALSE(file.killed || input.killed) << c.name;
        EXPECT_EQ(input.run.status, file.run.status) << c.name << ": " << input.run.err;
        EXPECT_EQ(input.run.out, file.run.out) << c.name;
        std::string err = file.run.err;
        for (size_t at = err.find(path); at != std::string::npos; at = err.find(path, at + 1))
            err.replace(at, path.size(), "-");
        EXPECT_EQ(input.run.err, err) << c.name;
    }
}

// The read limit holds for standard input too: a stream of 64 GiB is not read to its end.
TEST(RendererCodeFile, StandardInputLongerThanTheReadLimitIsRefusedInOneLine) {
    ScratchFolder folder;
    ChildSetup setup = piped("E");
    setup.pipedZeros = uint64_t{64} << 30;
    const ChildEnd run = runRenderChild({"-"}, folder, setup);
    EXPECT_EQ(run.run.status, 2);
    EXPECT_EQ(run.run.err,
              "korvane-render: - is longer than 256 MiB, more than the loader reads\n");
    EXPECT_EQ(run.run.out, "");
}

// A program cut to the grid used to run in the renderer without a word, and a file loaded from
// the menu and cut at the read limit showed its notice only in the picture.
TEST(RendererCodeFile, LoaderNoticesGoToStandardErrorInOneLine) {
    ScratchFolder folder;
    const std::string wide = folder.write("wide.txt", "E" + std::string(1100, ' ') + "\n");
    const ChildEnd cut = runRenderChild({wide}, folder);
    EXPECT_EQ(cut.run.status, 0) << cut.run.err;
    EXPECT_EQ(cut.run.err, "korvane-render: Program larger than 1024 x 1024. Only its first 1024 "
                           "columns and 1024 rows are loaded.\n");
    EXPECT_EQ(lastLine(cut.run.out), "stopped: end at (0,0); instructions: 0; top: 0");

    const std::string endless = folder.write("endless.txt", "  ");
    const std::string huge = folder.write("huge.txt", "E");
    ASSERT_EQ(truncate(huge.c_str(), off_t{1} << 30), 0);
    const ChildEnd fromMenu = runRenderChild({endless, "--keys", "\\e3huge.txt\\n"}, folder);
    EXPECT_EQ(fromMenu.run.status, 0) << fromMenu.run.err;
    EXPECT_EQ(fromMenu.run.err,
              "korvane-render: Code file longer than 256 MiB. Only its first 256 MiB are read.\n");
}

// --check used to copy the whole file and keep a message for every control byte and empty
// line: 200 MB of zeros took all of the memory, 10 MB printed ten million lines. With its data
// memory capped at 64 MiB, it now reports one line per kind for that row, whatever the size.
TEST(RendererCheck, AnyFileIsCheckedInBoundedMemory) {
    const struct {
        const char* name;
        off_t size;
    } cases[] = {{"200 MB sparse", off_t{200} << 20}, {"10 MB of NUL bytes", off_t{10} << 20}};
    for (const auto& c : cases) {
        ScratchFolder folder;
        const std::string path = folder.write("zeros.txt", "12+E\n");
        ASSERT_EQ(truncate(path.c_str(), c.size), 0);
        ChildSetup capped;
        // The sanitizers' shadow memory counts as data: no cap for them.
        if (!kSanitized) capped.dataLimit = rlim_t{64} << 20;
        const ChildEnd run = runRenderChild({"--check", path}, folder, capped);
        EXPECT_EQ(run.run.status, 1) << c.name << ": " << run.run.err;
        EXPECT_EQ(std::count(run.run.out.begin(), run.run.out.end(), '\n'), 3) << c.name;
        EXPECT_EQ(lineOf(run.run.out, 0).rfind(path + ":2:1: ", 0), 0u) << run.run.out;
        EXPECT_EQ(lineOf(run.run.out, 2),
                  path + ":2:1: note: the last line holds no program character: the loader "
                         "skips it");
    }
}

// Past the read limit, the loader stops once nothing later changes the grid; a file that gets
// there runs, cut, and --check, which used to refuse every file over 256 MiB, checks it too.
TEST(RendererCheck, ChecksAFileOverTheReadLimitThatTheRunLoads) {
    ScratchFolder folder;
    std::string rows;
    for (int i = 0; i < 1100; ++i) rows += "E\n";
    const std::string path = folder.write("rows.txt", rows);
    ASSERT_EQ(truncate(path.c_str(), off_t{300} << 20), 0);
    const ChildEnd run = runRenderChild({path}, folder);
    EXPECT_EQ(run.run.status, 0) << run.run.err;
    const ChildEnd check = runRenderChild({"--check", path}, folder);
    EXPECT_EQ(check.run.status, 1) << check.run.err;
    EXPECT_NE(check.run.out.find(path + ":1025:1: more than 1024 rows (1100)"), std::string::npos)
        << check.run.out;
    EXPECT_EQ(check.run.out.find("256 MiB"), std::string::npos) << check.run.out;
    EXPECT_EQ(check.run.err, "");
}

// --check said "is not a readable regular file" of every file it could not read; it now gives
// the run's messages, with the system's reason.
TEST(RendererCheck, SaysWhyAFileCannotBeRead) {
    ScratchFolder folder;
    const std::string locked = folder.write("locked.txt", "12+E");
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    const bool canReadAnything = access(locked.c_str(), R_OK) == 0; // as root
    const struct {
        std::string path, message;
        bool skip;
    } cases[] = {
        {"missing.txt", "cannot open missing.txt: No such file or directory", false},
        {".", ". is not a regular file", false},
        {locked, "cannot open " + locked + ": Permission denied", canReadAnything},
    };
    for (const auto& c : cases) {
        if (c.skip) continue;
        const ChildEnd check = runRenderChild({"--check", c.path}, folder);
        EXPECT_EQ(check.run.status, 2) << c.path;
        EXPECT_EQ(check.run.err, "korvane-render: " + c.message + "\n");
        EXPECT_EQ(check.run.out, "");
    }
}

// --check - checks standard input as the file, with "-" for its name.
TEST(RendererCheck, ChecksStandardInputAsTheFile) {
    ScratchFolder folder;
    const std::string program = "@12\n\t34E\n5\n";
    const std::string path = folder.write("program.txt", program);
    const ChildEnd file = runRenderChild({"--check", path}, folder);
    const ChildEnd input = runRenderChild({"--check", "-"}, folder, piped(program));
    EXPECT_EQ(file.run.status, 1);
    EXPECT_EQ(input.run.status, 1);
    std::string expected = file.run.out;
    for (size_t at = expected.find(path); at != std::string::npos; at = expected.find(path))
        expected.replace(at, path.size(), "-");
    EXPECT_EQ(input.run.out, expected);
    EXPECT_EQ(lineOf(input.run.out, 0), "-:2:1: tab character: the loader drops it, so the rest "
                                        "of the row moves one column left; use spaces");
}

} // namespace
