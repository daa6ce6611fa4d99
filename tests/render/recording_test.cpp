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
        // 30 ms between frames, and the last one too: the run stopped as it was shown, so
        // it keeps the pace and the loop goes on without a hitch.
        EXPECT_EQ(a.frames[i].delayCs, 3) << i;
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

// Debug mode 2 shows the canvas with the overlay after every instruction. Those shown at the
// same moment become one frame, the last of them: the one after the first frame wait, then
// one after each of the next three, which wait 30 ms (the last with the space and the E).
TEST(Recording, DebugPresentationsAreFrames) {
    ScratchFolder folder;
    const GifAnimation a = record(folder, "UU30Xjjjj E", {});
    ASSERT_EQ(a.frames.size(), 4u);
    for (const GifFrameShown& frame : a.frames) EXPECT_EQ(frame.delayCs, 3);
    // The yellow label "ix:" at the top left.
    size_t yellow = 0;
    for (uint32_t x = 0; x < 24; ++x)
        for (uint32_t y = 0; y < 8; ++y) yellow += a.pixel(0, x, y) == 0xFFFF00u;
    EXPECT_GT(yellow, 10u);
}

// A white window and a black one in turn, as fast as the program runs, with nothing to end
// it: the recording used to keep every frame until the machine's memory ran out. On the
// virtual clock they are all shown at the same moment, so they merge into one frame and hold
// no memory; the frame limit ends the run.
TEST(Recording, AnEndlessRecordingStopsWhenItsFramesFillTheLimit) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "filling the limit takes minutes under AddressSanitizer";
#endif
    ScratchFolder folder;
    const RendererRun run =
        runRenderer({folder.write("flash.txt", "6]256)7]256)BRcR"), "--record", "a.gif"}, folder);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("the recording has 100000 frames, so the run stops here, 0.00 s into "
                           "the program's time"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(lastLine(run.out).rfind("stopped: frames", 0), 0u) << run.out;
    GifAnimation a;
    std::string error;
    ASSERT_TRUE(readGif(folder.path + "/a.gif", a, error)) << error;
    ASSERT_EQ(a.frames.size(), 1u);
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

// A full gradient window of more than 256 colours, cut by the median cut, then, half a
// second later, a 64 x 64 window of 22 of them: the second frame used to leave the pixels
// whose exact colour had not changed transparent, so the animation ended on the cut colours,
// up to 7 levels off.
TEST(Recording, AFrameOfFewColoursAfterACutOneIsExact) {
    ScratchFolder folder;
    const GifAnimation a = record(
        folder,
        "1600#0])64#1])l0#0])0#1])1599#6])63#7])0#3])0#4])255#9])3072#12])BR50Xjjj64#0])64#1])lRE",
        {"--out", "window.png"});
    Picture window;
    ASSERT_TRUE(readPicture(folder.path + "/window.png", window));
    ASSERT_EQ(window.width, 64u);
    ASSERT_EQ(a.frames.size(), 2u);
    const size_t last = 1;
    size_t differing = 0;
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) differing += a.pixel(last, x, y) != window.pixel(x, y);
    EXPECT_EQ(differing, 0u);
}

TEST(Recording, AProgramThatShowsNothingRecordsTheBlankWindow) {
    ScratchFolder folder;
    const GifAnimation a = record(folder, "12+E", {});
    ASSERT_EQ(a.frames.size(), 1u);
    EXPECT_EQ(a.pixel(0, 100, 100), 0u);
}

} // namespace
