// The renderer and its code file: it is opened once and what was opened is what runs, however
// the path changes afterwards, and a file longer than the loader reads is refused before
// anything runs.
#include "../render/run_renderer.h"

#include <unistd.h>

#include <gtest/gtest.h>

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

} // namespace
