// The window: set-up, clearing, presenting and capturing the canvas, pushing the surface to
// the display, and clipping segments to the window rectangle. The only other code that
// touches the window's pixels is the shell's text printer, through the surface access below.
#pragma once

#include <cstdint>
#include <vector>

struct RgbColor {
    uint32_t red;
    uint32_t green;
    uint32_t blue;
    constexpr RgbColor(uint32_t r, uint32_t g, uint32_t b)
        : red(r & 0xFFu), green(g & 0xFFu), blue(b & 0xFFu) {}
};

namespace colours {
constexpr RgbColor black{0, 0, 0};
constexpr RgbColor red{255, 0, 0};
constexpr RgbColor green{0, 255, 0};
constexpr RgbColor blue{0, 0, 255};
constexpr RgbColor cyan{0, 255, 255};
constexpr RgbColor magenta{255, 0, 255};
constexpr RgbColor yellow{255, 255, 0};
constexpr RgbColor white{255, 255, 255};
constexpr RgbColor grey{128, 128, 128};
constexpr RgbColor lightGrey{192, 192, 192};
constexpr RgbColor darkRed{128, 0, 0};
constexpr RgbColor darkGreen{0, 128, 0};
constexpr RgbColor darkBlue{0, 0, 128};
constexpr RgbColor darkCyan{0, 128, 128};
constexpr RgbColor darkMagenta{128, 0, 128};
constexpr RgbColor darkYellow{128, 128, 0};
} // namespace colours

// The window size W x H. setupScreen sets them; tests without a window may set them directly.
extern int32_t screenWidth;
extern int32_t screenHeight;

void setupScreen(int32_t width, int32_t height, const char* caption);
void clearScreen(RgbColor colour);
void presentCanvas(const uint32_t* canvas); // W x H words, column-major with stride H
// presentCanvas for a canvas whose words changed since it was last presented only inside
// columns x0 .. x1 - 1 and rows y0 .. y1 - 1 (x0 >= x1 or y0 >= y1 for none): where the window
// still holds that presentation of the same canvas at the same size, with nothing written over
// it since, only that rectangle is copied; otherwise all of it.
void presentCanvasChanges(const uint32_t* canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void captureScreen(std::vector<uint32_t>& buffer);
void updateDisplay();
// Called after every updateDisplay, when the surface holds what the window now shows: a
// headless run records its frames there. Null (the default) for none.
void setDisplayHook(void (*hook)());

// Cohen-Sutherland clipping to 0..W-1 x 0..H-1; false (and zeroed outputs) when wholly outside.
bool clipSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t& outX1, int32_t& outY1,
                 int32_t& outX2, int32_t& outY2);

// Direct surface access for the text printers: lock (where SDL needs it), write mapped pixel
// words at pixels[y * pitchWords + x] for 0 <= x < W, 0 <= y < H, then unlock.
struct SurfacePixels {
    uint32_t* pixels;
    int32_t pitchWords;
};
SurfacePixels lockSurface();
void unlockSurface();
uint32_t mapColour(RgbColor colour); // the surface's pixel word for a colour (SDL_MapRGB)
