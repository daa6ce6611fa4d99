// The window through SDL's dummy video driver, whose surface is real memory: present and
// capture round trips at several sizes, clearing, surfaces with another channel order, the
// off-screen pixels used before a window exists, and the set-up's exit handler and messages.
#include "media/screen.h"
#include "media/screen_state.h"
#include "media/window.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char* const kCaption = kWindowCaption;

// A distinct 0x00RRGGBB word for every pixel of a window up to 1600 x 1200.
uint32_t patternWord(int32_t x, int32_t y) {
    return (static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u) & 0xFFFFFFu;
}

std::vector<uint32_t> patternCanvas(int32_t w, int32_t h) {
    std::vector<uint32_t> canvas(static_cast<size_t>(w) * h);
    for (int32_t x = 0; x < w; ++x)
        for (int32_t y = 0; y < h; ++y) canvas[static_cast<size_t>(x) * h + y] = patternWord(x, y);
    return canvas;
}

// The surface word at window column x, row y.
uint32_t surfaceWord(int32_t x, int32_t y) {
    const SurfacePixels p = lockSurface();
    const uint32_t word = p.pixels[static_cast<size_t>(y) * p.pitchWords + x];
    unlockSurface();
    return word;
}

class ScreenTest : public ::testing::Test {
  protected:
    void SetUp() override { setupScreen(256, 256, kCaption); }
};

// Presenting and capturing copy 8 x 8 blocks with AVX2 where the processor has it and 4 x 4
// blocks elsewhere; each path must give every pixel.
class TransposePathTest : public ScreenTest, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        if (allowWideTransposes(GetParam()) != GetParam())
            GTEST_SKIP() << "this processor has no AVX2";
    }
    void TearDown() override { allowWideTransposes(true); }
};

std::string pathName(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "Avx2Blocks" : "Sse2Blocks";
}

TEST_F(ScreenTest, SetupOpensTheWindowAtTheGivenSize) {
    setupScreen(640, 200, kCaption);
    EXPECT_EQ(screenWidth, 640);
    EXPECT_EQ(screenHeight, 200);
    SDL_Surface* surface = SDL_GetVideoSurface();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->w, 640);
    EXPECT_EQ(surface->h, 200);
    EXPECT_EQ(surface->format->BitsPerPixel, 32);
    char* title = nullptr;
    SDL_WM_GetCaption(&title, nullptr);
    EXPECT_STREQ(title, kCaption);
    EXPECT_EQ(SDL_EnableUNICODE(-1), 1);
}

TEST_P(TransposePathTest, PresentShowsEachPixelInPlaceAndCaptureReversesIt) {
    // Setting up again at another size must move the stride to the new H.
    const int32_t sizes[][2] = {{256, 256}, {640, 200}, {64, 1200}, {1600, 64}, {256, 256}};
    for (const auto& size : sizes) {
        const int32_t w = size[0], h = size[1];
        setupScreen(w, h, kCaption);
        const std::vector<uint32_t> canvas = patternCanvas(w, h);
        presentCanvas(canvas.data());
        const int32_t probes[][2] = {
            {0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}, {w / 2, h / 3}};
        for (const auto& p : probes)
            EXPECT_EQ(surfaceWord(p[0], p[1]), patternWord(p[0], p[1]))
                << w << "x" << h << " at " << p[0] << "," << p[1];
        std::vector<uint32_t> captured;
        captureScreen(captured);
        EXPECT_EQ(captured, canvas) << w << "x" << h;
    }
}

TEST_F(ScreenTest, PresentReadsOnlyTheFirstWTimesHWordsOfALargerCanvas) {
    setupScreen(640, 200, kCaption);
    std::vector<uint32_t> canvas(1600 * 1200, 0xFFFFFFu);
    const std::vector<uint32_t> pattern = patternCanvas(640, 200);
    std::copy(pattern.begin(), pattern.end(), canvas.begin());
    presentCanvas(canvas.data());
    std::vector<uint32_t> captured{1, 2, 3};
    captureScreen(captured);
    EXPECT_EQ(captured, pattern);
}

TEST_F(ScreenTest, ClearWritesTheUnmappedWordEverywhere) {
    setupScreen(640, 200, kCaption);
    clearScreen(colours::darkYellow);
    std::vector<uint32_t> captured;
    captureScreen(captured);
    EXPECT_EQ(captured, std::vector<uint32_t>(640 * 200, 0x00808000u));
    EXPECT_EQ(surfaceWord(639, 199), 0x00808000u);
    EXPECT_EQ(mapColour(colours::darkYellow), 0x00808000u);
}

TEST_F(ScreenTest, NamedColoursAndTheirLowEightBits) {
    EXPECT_EQ(RgbColor(0x1FF, 0x180, -1).red, 0xFFu);
    EXPECT_EQ(RgbColor(0x1FF, 0x180, -1).green, 0x80u);
    EXPECT_EQ(RgbColor(0x1FF, 0x180, -1).blue, 0xFFu);
    clearScreen(colours::lightGrey);
    EXPECT_EQ(surfaceWord(5, 5), 0x00C0C0C0u);
}

struct ForeignFormat {
    const char* name;
    Uint32 r, g, b, a;
};

// A surface whose channels are not 0x00RRGGBB still shows the canvas's colours, and the
// round trip and the clear still see 0x00RRGGBB words.
TEST_F(ScreenTest, OtherChannelOrdersShowTheSameColours) {
    const ForeignFormat formats[] = {
        {"BGR", 0xFF, 0xFF00, 0xFF0000, 0},
        {"RGBA", 0xFF000000u, 0xFF0000, 0xFF00, 0xFF},
    };
    for (const ForeignFormat& f : formats) {
        screenWidth = 100;
        screenHeight = 60;
        SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, 100, 60, 32, f.r, f.g, f.b, f.a);
        ASSERT_NE(surface, nullptr);
        attachSurface(surface);
        const std::vector<uint32_t> canvas = patternCanvas(100, 60);
        presentCanvas(canvas.data());
        Uint8 r, g, b;
        SDL_GetRGB(surfaceWord(37, 21), surface->format, &r, &g, &b);
        EXPECT_EQ(static_cast<uint32_t>(r << 16 | g << 8 | b), patternWord(37, 21)) << f.name;
        std::vector<uint32_t> captured;
        captureScreen(captured);
        EXPECT_EQ(captured, canvas) << f.name;

        clearScreen(colours::darkYellow);
        EXPECT_EQ(surfaceWord(99, 59), mapColour(colours::darkYellow)) << f.name;
        captureScreen(captured);
        EXPECT_EQ(captured, std::vector<uint32_t>(100 * 60, 0x00808000u)) << f.name;
        attachSurface(nullptr);
        SDL_FreeSurface(surface);
    }
}

// Presenting streams the words of whole 64-byte lines of each row and stores the rest, so
// where the rows start within a line decides which columns go which way. Surfaces over one
// buffer at every word offset within a line, with rows as wide as the window or padded, must
// show every pixel and leave the padding and the words around the pixels alone, and capturing
// must give the canvas back: on 0x00RRGGBB surfaces, and on those with red and blue exchanged
// (the browser's canvas, with its alpha, and without one), which take the same blocks.
TEST_P(TransposePathTest, PresentingShowsEveryPixelWhereverTheRowsStartInALine) {
    constexpr uint32_t kGuard = 0xA5A5A5A5u;
    const struct {
        const char* name;
        Uint32 r, g, b, a;
    } formats[] = {{"RGB", 0xFF0000u, 0xFF00u, 0xFFu, 0},
                   {"BGRA", 0xFFu, 0xFF00u, 0xFF0000u, 0xFF000000u},
                   {"BGR", 0xFFu, 0xFF00u, 0xFF0000u, 0}};
    const struct {
        int32_t w, h, pitchWords;
    } shapes[] = {{64, 37, 64},    {100, 21, 112}, {100, 21, 100},
                  {1600, 9, 1600}, {35, 40, 48},   {40, 300, 48}};
    for (const auto& f : formats) {
        // The canvas's word as the surface holds it.
        const auto shownAs = [&f](uint32_t w) {
            if (f.r == 0xFF0000u) return w;
            return (w & 0xFFu) << 16 | (w & 0xFF00u) | (w >> 16 & 0xFFu) | f.a;
        };
        for (const auto& shape : shapes) {
            screenWidth = shape.w;
            screenHeight = shape.h;
            const std::vector<uint32_t> canvas = patternCanvas(shape.w, shape.h);
            const size_t words = static_cast<size_t>(shape.pitchWords) * shape.h;
            std::vector<uint32_t> buffer(words + 64);
            const size_t misalign = reinterpret_cast<uintptr_t>(buffer.data()) % 64 / 4;
            for (size_t offset = 0; offset < 16; ++offset) {
                SCOPED_TRACE(::testing::Message()
                             << f.name << ", " << shape.w << " x " << shape.h << ", pitch "
                             << shape.pitchWords << ", offset " << offset);
                std::fill(buffer.begin(), buffer.end(), kGuard);
                uint32_t* pixels = buffer.data() + (16 - misalign) % 16 + offset;
                SDL_Surface* surface = SDL_CreateRGBSurfaceFrom(
                    pixels, shape.w, shape.h, 32, shape.pitchWords * 4, f.r, f.g, f.b, f.a);
                ASSERT_NE(surface, nullptr);
                attachSurface(surface);
                presentCanvas(canvas.data());
                std::vector<uint32_t> captured;
                captureScreen(captured);
                attachSurface(nullptr);
                SDL_FreeSurface(surface);
                EXPECT_EQ(captured, canvas);
                size_t wrong = 0;
                for (uint32_t* p = buffer.data(); p < buffer.data() + buffer.size(); ++p) {
                    const size_t i = static_cast<size_t>(p - pixels);
                    const int32_t x = static_cast<int32_t>(i % shape.pitchWords);
                    const int32_t y = static_cast<int32_t>(i / shape.pitchWords);
                    const bool shown = p >= pixels && i < words && x < shape.w;
                    if (*p != (shown ? shownAs(patternWord(x, y)) : kGuard)) ++wrong;
                }
                EXPECT_EQ(wrong, 0u);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothBlockSizes, TransposePathTest, ::testing::Bool(), pathName);

// A pixel format that gives only its masks, with every shift and loss 0, as the browser's
// emulated SDL does: the channels must still land where the masks say.
TEST_F(ScreenTest, ChannelPlacesComeFromTheMasksAlone) {
    screenWidth = 8;
    screenHeight = 4;
    SDL_Surface* surface =
        SDL_CreateRGBSurface(SDL_SWSURFACE, 8, 4, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u);
    ASSERT_NE(surface, nullptr);
    SDL_PixelFormat& f = *surface->format;
    f.Rshift = f.Gshift = f.Bshift = f.Ashift = 0;
    f.Rloss = f.Gloss = f.Bloss = f.Aloss = 0;
    attachSurface(surface);
    const std::vector<uint32_t> canvas(8 * 4, 0x00123456u);
    presentCanvas(canvas.data());
    EXPECT_EQ(surfaceWord(5, 2), 0xFF563412u);
    std::vector<uint32_t> captured;
    captureScreen(captured);
    EXPECT_EQ(captured, canvas);
    attachSurface(nullptr);
    SDL_FreeSurface(surface);
}

TEST(ScreenWithoutWindow, OffscreenPixelsBehaveLikeTheWindow) {
    attachSurface(nullptr);
    screenWidth = 7;
    screenHeight = 3;
    const std::vector<uint32_t> canvas = patternCanvas(7, 3);
    presentCanvas(canvas.data());
    EXPECT_EQ(surfaceWord(6, 2), patternWord(6, 2));
    std::vector<uint32_t> captured;
    captureScreen(captured);
    EXPECT_EQ(captured, canvas);
    clearScreen(colours::blue);
    captureScreen(captured);
    EXPECT_EQ(captured, std::vector<uint32_t>(21, 0x0000FFu));
    updateDisplay();
}

// Each set-up used to be able to add another exit handler; a program resizing its window
// every frame would pile them up. The check runs after every other handler.
void exitWithHandlerRuns() {
    _exit(screenState.exitHandlerRuns);
}

TEST(ScreenSetupDeathTest, ExitHandlerRegisteredOnceAcrossSetups) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit(exitWithHandlerRuns);
            for (int i = 0; i < 5; ++i) setupScreen(64 + i, 64, kCaption);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "");
}

TEST(ScreenSetupDeathTest, InitFailurePrintsSdlsMessageAndExits) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
            // The message goes to standard error; standard output joins it, for any stray line.
            std::fflush(stdout);
            dup2(2, 1);
            setupScreen(256, 256, kCaption);
        },
        ::testing::ExitedWithCode(1), "Unable to init SDL: [A-Za-z ]+\n");
}

} // namespace
