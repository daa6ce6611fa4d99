// korvane-render --record: every frame the window shows, with the delays of the virtual clock,
// the same file on every run.
#include "gif_reader.h"
#include "run_renderer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Each pass sets a frame delay of 30 ms, moves register 0 one to the right, plots there, shows
// the canvas and waits for the frame: a white dot walking along the top row.
constexpr const char* kWalkingDot = "30Xj0](1+)PRj";

GifAnimation record(const ScratchFolder& folder, const std::string& program,
                    std::vector<std::string> options, const std::string& name = "a.gif") {
    options.insert(options.begin(), {folder.write("program.txt", program), "--record", name});
    const RendererRun run = runRenderer(options, folder);
    EXPECT_EQ(run.status, 0) << run.err;
    GifAnimation animation;
    std::string error;
    EXPECT_TRUE(readGif(folder.path + "/" + name, animation, error)) << error;
    return animation;
}

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Recording, EveryFrameWithTheDelaysOfTheVirtualClock) {
    ScratchFolder folder;
    const GifAnimation a = record(folder, kWalkingDot, {"--frames", "5"});
    ASSERT_EQ(a.frames.size(), 5u);
    EXPECT_EQ(a.width, 256u);
    for (size_t i = 0; i < 5; ++i) {
        for (uint32_t x = 0; x < 8; ++x)
            EXPECT_EQ(a.pixel(i, x, 0), x >= 1 && x <= i + 1 ? 0xFFFFFFu : 0u) << i << ": " << x;
        // 30 ms between frames, and the last one held for a second.
        EXPECT_EQ(a.frames[i].delayCs, i < 4 ? 3 : 100) << i;
    }
    // After the first, a frame stores only its new dot.
    EXPECT_EQ(a.frames[3].width, 1);
    EXPECT_EQ(a.frames[3].left, 4);
}

TEST(Recording, TheSameRunGivesTheSameFile) {
    ScratchFolder folder;
    record(folder, kWalkingDot, {"--frames", "40", "--scale", "2"}, "one.gif");
    const GifAnimation two =
        record(folder, kWalkingDot, {"--frames", "40", "--scale", "2"}, "two.gif");
    EXPECT_EQ(two.width, 512u);
    EXPECT_EQ(two.pixel(39, 80, 1), 0xFFFFFFu);
    const std::string one = bytesOf(folder.path + "/one.gif");
    EXPECT_FALSE(one.empty());
    EXPECT_EQ(one, bytesOf(folder.path + "/two.gif"));
}

// Debug mode 2 shows the canvas with the overlay after every instruction: after the second U,
// the 1, the 2, the + and the E.
TEST(Recording, DebugPresentationsAreFrames) {
    ScratchFolder folder;
    const GifAnimation a = record(folder, "UU12+E", {});
    ASSERT_EQ(a.frames.size(), 5u);
    // The yellow label "ix:" at the top left.
    size_t yellow = 0;
    for (uint32_t x = 0; x < 24; ++x)
        for (uint32_t y = 0; y < 8; ++y) yellow += a.pixel(0, x, y) == 0xFFFF00u;
    EXPECT_GT(yellow, 10u);
}

// A white window and a black one in turn, as fast as the program runs, with nothing to end
// it: the recording used to keep every frame until the machine's memory ran out.
TEST(Recording, AnEndlessRecordingStopsWhenItsFramesFillTheLimit) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "filling the limit takes minutes under AddressSanitizer";
#endif
    ScratchFolder folder;
    const RendererRun run =
        runRenderer({folder.write("flash.txt", "6]256)7]256)BRcR"), "--record", "a.gif"}, folder);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("the recording holds 256 MiB of frames"), std::string::npos) << run.err;
    EXPECT_EQ(lastLine(run.out).rfind("stopped: frames", 0), 0u) << run.out;
    std::ifstream gif(folder.path + "/a.gif", std::ios::binary | std::ios::ate);
    EXPECT_GT(static_cast<long long>(gif.tellg()), 0);
}

// The menu draws into the window; a program that never shows its canvas still records it.
TEST(Recording, MenuRedrawsAreFrames) {
    ScratchFolder folder;
    const GifAnimation a = record(folder, "1+", {"--keys", "\\e"});
    ASSERT_GE(a.frames.size(), 1u);
    size_t ink = 0;
    for (uint32_t y = 0; y < a.height; ++y)
        for (uint32_t x = 0; x < a.width; ++x) ink += a.pixel(a.frames.size() - 1, x, y) != 0;
    EXPECT_GT(ink, 200u);
}

TEST(Recording, AProgramThatShowsNothingRecordsTheBlankWindow) {
    ScratchFolder folder;
    const GifAnimation a = record(folder, "12+E", {});
    ASSERT_EQ(a.frames.size(), 1u);
    EXPECT_EQ(a.pixel(0, 100, 100), 0u);
}

} // namespace
