// The renderer and its code file: a file longer than the loader reads is refused before
// anything runs.
#include "../render/run_renderer.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace {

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
