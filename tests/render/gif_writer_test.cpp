// The GIF recorder as a unit: frames come back as they were given, stored as the rectangles
// that changed, with exact colours up to 256 and close ones beyond, and delays that add up.
#include "gif_reader.h"
#include "render/gif_writer.h"
#include "run_renderer.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

// A width x height frame in the canvas layout, filled by colour(x, y).
template <typename Colour> std::vector<uint32_t> frame(int32_t w, int32_t h, Colour colour) {
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (int32_t x = 0; x < w; ++x)
        for (int32_t y = 0; y < h; ++y) pixels[static_cast<size_t>(x) * h + y] = colour(x, y);
    return pixels;
}

// In a child process: limits the address space to what the process has and `spare` bytes
// more (exit status 2 when it cannot).
void leaveAddressSpace(rlim_t spare) {
    size_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t limit = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + spare;
    const rlimit space{limit, limit};
    if (setrlimit(RLIMIT_AS, &space) != 0) std::exit(2);
}

GifAnimation finishAndRead(const ScratchFolder& folder, uint32_t endMs) {
    const std::string path = folder.path + "/a.gif";
    FILE* file = std::fopen(path.c_str(), "wb");
    std::string error;
    EXPECT_TRUE(finishGif(file, endMs, error)) << error;
    std::fclose(file);
    GifAnimation animation;
    EXPECT_TRUE(readGif(path, animation, error)) << error;
    return animation;
}

TEST(GifWriter, FramesComeBackExactlyAsChangedRectangles) {
    ScratchFolder folder;
    startGif(1);
    // 64 colours, so the palette is exact.
    const auto first =
        frame(40, 30, [](int32_t x, int32_t y) { return uint32_t(x % 8 * 30 << 16 | y % 8 * 30); });
    auto second = first;
    second[5 * 30 + 7] = 0xFFFFFF;  // one pixel at (5, 7)
    second[9 * 30 + 12] = 0x00FF00; // and one at (9, 12)
    addGifFrame(first.data(), 40, 30, 1000);
    addGifFrame(second.data(), 40, 30, 1040);
    addGifFrame(second.data(), 40, 30, 1100); // nothing new: not stored
    addGifFrame(first.data(), 40, 30, 1234);
    EXPECT_EQ(gifFramesAdded(), 4u);
    const GifAnimation a = finishAndRead(folder, 1300);
    ASSERT_EQ(a.frames.size(), 3u);
    EXPECT_TRUE(a.loops);
    EXPECT_EQ(a.width, 40u);
    EXPECT_EQ(a.height, 30u);
    const std::vector<uint32_t>* given[] = {&first, &second, &first};
    for (size_t i = 0; i < 3; ++i)
        for (uint32_t x = 0; x < 40; ++x)
            for (uint32_t y = 0; y < 30; ++y)
                ASSERT_EQ(a.pixel(i, x, y), (*given[i])[x * 30 + y]) << i << ": " << x << "," << y;
    EXPECT_EQ(a.frames[1].left, 5);
    EXPECT_EQ(a.frames[1].top, 7);
    EXPECT_EQ(a.frames[1].width, 5);
    EXPECT_EQ(a.frames[1].height, 6);
    // 0 -> 40 -> 234 ms: 4 and 19 hundredths (rounded so that they add up to 23), and the
    // last frame until the end (7) but at least as long as the one before it.
    EXPECT_EQ(a.frames[0].delayCs, 4);
    EXPECT_EQ(a.frames[1].delayCs, 19);
    EXPECT_EQ(a.frames[2].delayCs, 19);
}

// Once as a first frame, once as a change with an unchanged pixel in it, which takes the
// transparent entry and leaves 255 entries for the colours.
TEST(GifWriter, MoreThan256ColoursGetACloseMedianCutPalette) {
    ScratchFolder folder;
    startGif(1);
    const auto many = frame(
        64, 64, [](int32_t x, int32_t y) { return uint32_t(x * 4 << 16 | y * 4 << 8 | 128); });
    const auto black = frame(64, 64, [](int32_t, int32_t) { return 0u; });
    auto manyOverBlack = many;
    manyOverBlack[0] = 0;
    addGifFrame(many.data(), 64, 64, 0);
    addGifFrame(black.data(), 64, 64, 100);
    addGifFrame(manyOverBlack.data(), 64, 64, 200);
    const GifAnimation a = finishAndRead(folder, 200);
    ASSERT_EQ(a.frames.size(), 3u);
    EXPECT_EQ(a.pixel(2, 0, 0), 0u);
    // 4096 colours in 256 or 255: each channel within 48, and within 8 on average.
    for (size_t f : {size_t{0}, size_t{2}}) {
        int worst = 0, total = 0;
        for (uint32_t x = 0; x < 64; ++x)
            for (uint32_t y = 0; y < 64; ++y) {
                if (f == 2 && x + y == 0) continue;
                const uint32_t got = a.pixel(f, x, y), want = many[x * 64 + y];
                for (int shift = 0; shift <= 16; shift += 8) {
                    const int error = std::abs(int(got >> shift & 255) - int(want >> shift & 255));
                    worst = std::max(worst, error);
                    total += error;
                }
            }
        EXPECT_LE(worst, 48) << "frame " << f;
        EXPECT_LE(total / (64 * 64 * 3), 8) << "frame " << f;
    }
}

// A window that grows: the screen is the largest frame, and what a smaller frame does not
// cover is black.
TEST(GifWriter, TheScreenIsTheLargestFrame) {
    ScratchFolder folder;
    startGif(2);
    const auto small = frame(10, 8, [](int32_t, int32_t) { return 0xFF0000u; });
    const auto large = frame(20, 16, [](int32_t x, int32_t) { return x < 15 ? 0x0000FFu : 0u; });
    addGifFrame(small.data(), 10, 8, 0);
    addGifFrame(large.data(), 20, 16, 500);
    const GifAnimation a = finishAndRead(folder, 500);
    ASSERT_EQ(a.frames.size(), 2u);
    EXPECT_EQ(a.width, 40u);
    EXPECT_EQ(a.height, 32u);
    EXPECT_EQ(a.pixel(0, 19, 15), 0xFF0000u);
    EXPECT_EQ(a.pixel(0, 20, 15), 0u);
    EXPECT_EQ(a.pixel(0, 5, 20), 0u);
    EXPECT_EQ(a.pixel(1, 29, 31), 0x0000FFu);
    EXPECT_EQ(a.pixel(1, 30, 0), 0u);
    EXPECT_EQ(a.frames[0].delayCs, 50);
}

// The recording used to enlarge every frame in memory before writing the first, so
// --record --scale 8 of a long full-window animation ran out of memory; now it writes each
// enlarged row as it makes it. The process here gets 128 MiB more than it has, and 64 frames
// of 256 x 256 enlarged 8 times would take 256 MiB at once. (Not under AddressSanitizer, which
// reserves far more address space than any limit that would show the fault.)
TEST(GifWriter, EnlargedFramesAreNotAllHeldAtOnce) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit does not work under AddressSanitizer";
#endif
    const auto write = [] {
        leaveAddressSpace(128u << 20);
        startGif(8);
        const auto light = frame(256, 256, [](int32_t, int32_t) { return 0xFFFFFFu; });
        const auto dark = frame(256, 256, [](int32_t, int32_t) { return 0x000080u; });
        for (uint32_t i = 0; i < 64; ++i)
            addGifFrame((i % 2 == 0 ? light : dark).data(), 256, 256, i * 40);
        FILE* file = std::fopen("/dev/null", "wb");
        std::string error;
        const bool ok = file != nullptr && finishGif(file, 64 * 40, error);
        std::exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(write(), ::testing::ExitedWithCode(0), "");
}

// Frames that change the whole window fill a small limit quickly; once it is full the
// recording keeps nothing more, and what it kept is written as usual.
TEST(GifWriter, AFullRecordingKeepsNoFurtherFrame) {
    ScratchFolder folder;
    startGif(1, GifLimits{2 << 20});
    const auto light = frame(256, 256, [](int32_t, int32_t) { return 0xFFFFFFu; });
    const auto dark = frame(256, 256, [](int32_t, int32_t) { return 0x000080u; });
    uint32_t added = 0;
    while (!gifFull() && added < 100) {
        addGifFrame((added % 2 == 0 ? light : dark).data(), 256, 256, added * 40);
        ++added;
    }
    ASSERT_TRUE(gifFull());
    // The four pictures held (256 KiB each) and then 64 KiB a frame kept; the frame given
    // last waits to be kept until the recording ends.
    EXPECT_EQ(added, 17u);
    addGifFrame(light.data(), 256, 256, added * 40);
    EXPECT_EQ(gifFramesAdded(), added);
    EXPECT_EQ(finishAndRead(folder, added * 40).frames.size(), added);
}

// Frame i is a solid colour i + 1, given at times[i]; the animation shows pictures[k] for
// delays[k] hundredths. Frames less than 2 hundredths apart merge, the later picture kept
// from the earlier start; the delays are differences of rounded times, so they add up to the
// run; the last frame lasts until the end, and at least as long as the frame before it.
TEST(GifWriter, DelaysAreAtLeastTwoHundredthsAndAddUpToTheRun) {
    struct Case {
        std::vector<uint32_t> times;
        uint32_t endMs;
        std::vector<uint32_t> pictures;
        std::vector<int> delays;
    };
    const Case cases[] = {
        // 5 ms apart: three frames merge into one that starts at 0.
        {{0, 5, 10, 15, 40}, 60, {2, 3, 4}, {2, 2, 2}},
        // 24 ms apart: 2 and 3 hundredths in turn, never drifting; cut short at the last frame,
        // which keeps the pace.
        {{0, 24, 48, 72}, 72, {0, 1, 2, 3}, {2, 3, 2, 2}},
        // A last frame that the program showed for a second keeps that second, no more.
        {{0, 30}, 1030, {0, 1}, {3, 100}},
        // Merged at the very end: the last picture from the previous start.
        {{0, 40, 45}, 45, {0, 2}, {4, 4}},
        {{0}, 0, {0}, {2}},
        // Over 655.35 s: the picture is repeated with the rest, never less than 2.
        {{0, 655360}, 655380, {0, 0, 1, 1}, {65533, 3, 65533, 3}},
        {{0}, 1400000, {0, 0, 0}, {65535, 65535, 8930}},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        startGif(1);
        std::vector<uint32_t> colours;
        for (size_t i = 0; i < c.times.size(); ++i) {
            const auto solid =
                frame(8, 8, [&](int32_t, int32_t) { return uint32_t(i + 1) * 0x10101u; });
            addGifFrame(solid.data(), 8, 8, c.times[i]);
        }
        const GifAnimation a = finishAndRead(folder, c.endMs);
        ASSERT_EQ(a.frames.size(), c.delays.size()) << c.endMs;
        for (size_t k = 0; k < a.frames.size(); ++k) {
            EXPECT_EQ(a.frames[k].delayCs, c.delays[k]) << c.endMs << ": " << k;
            EXPECT_EQ(a.pixel(k, 3, 3), (c.pictures[k] + 1) * 0x10101u) << c.endMs << ": " << k;
        }
    }
}

// A million frames of 8 x 8 that each change one pixel, 20 ms apart, in a process with 64 MiB
// of address space to spare and a limit of 16 MiB: the recording used to count only the
// pixel and palette bytes of a frame, not its record and buffers, so it took about 150 bytes
// a frame for 5 counted and ran out of memory long before its limit.
TEST(GifWriter, TheMemoryLimitCountsEverythingAFrameHolds) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit does not work under AddressSanitizer";
#endif
    const auto fill = [] {
        leaveAddressSpace(64u << 20);
        startGif(1, GifLimits{16 << 20, 10000000, uint64_t{1} << 40});
        auto pixels = frame(8, 8, [](int32_t, int32_t) { return 0u; });
        uint32_t added = 0;
        for (; !gifFull() && added < 1000000; ++added) {
            pixels[added % 64] ^= 0xFFFFFFu;
            addGifFrame(pixels.data(), 8, 8, added * 20);
        }
        // Full at under 40 bytes a frame.
        if (gifLimitReached() != GifLimit::memory || added < 400000) std::exit(3);
        FILE* file = std::fopen("/dev/null", "wb");
        std::string error;
        const bool ok = file != nullptr && finishGif(file, added * 20, error);
        std::exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(fill(), ::testing::ExitedWithCode(0), "");
}

// The other two limits: frames given (merged ones too), and pixels as written, enlarged, which
// bounds the file: 64 x 64 frames at 8 times are 262144 pixels each.
TEST(GifWriter, TheFrameAndPixelLimitsEndTheRecording) {
    struct Case {
        int32_t scale;
        GifLimits limits;
        uint32_t apartMs;
        GifLimit reached;
        uint32_t added;
    };
    const Case cases[] = {
        {1, GifLimits{uint64_t{1} << 30, 10, uint64_t{1} << 30}, 0, GifLimit::frames, 10},
        {8, GifLimits{uint64_t{1} << 30, 1000, uint64_t{1} << 22}, 40, GifLimit::pixels, 17},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        startGif(c.scale, c.limits);
        const auto light = frame(64, 64, [](int32_t, int32_t) { return 0xFFFFFFu; });
        const auto dark = frame(64, 64, [](int32_t, int32_t) { return 0x000080u; });
        uint32_t added = 0;
        for (; !gifFull() && added < 100; ++added)
            addGifFrame((added % 2 == 0 ? light : dark).data(), 64, 64, added * c.apartMs);
        EXPECT_EQ(gifLimitReached(), c.reached);
        EXPECT_EQ(added, c.added);
        const GifAnimation a = finishAndRead(folder, added * c.apartMs);
        EXPECT_EQ(a.frames.size(), c.apartMs == 0 ? 1u : c.added);
    }
}

TEST(GifWriter, RefusesARecordingWithoutFrames) {
    startGif(1);
    std::string error;
    EXPECT_FALSE(finishGif(stdout, 0, error));
    EXPECT_NE(error.find("no frame"), std::string::npos);
}

} // namespace
