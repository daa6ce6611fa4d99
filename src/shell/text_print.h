// Shell text: menus, prompts, messages and the overlay, drawn with the built-in font straight
// into the window surface (never into the canvas), so the next presentation wipes it.
#pragma once

#include "media/screen.h"

#include <cstdint>
#include <string>

// Draws text from (x, y), wrapping at the right edge and from the bottom to the top; pixels
// outside the window are skipped. Returns the position after the text packed as x * H + y.
int32_t printText(const std::string& text, int32_t x, int32_t y, RgbColor foreground, bool opaque,
                  RgbColor background);

// Text forms of the value kinds: unsigned and signed 32-bit integers, and reals with a fixed
// number of decimals. Pass exactly these types.
std::string valueToText(uint32_t value);
std::string valueToText(int32_t value);
std::string valueToText(double value, int32_t decimals);

int32_t printValue(uint32_t value, int32_t x, int32_t y, RgbColor foreground, bool opaque,
                   RgbColor background);
int32_t printValue(int32_t value, int32_t x, int32_t y, RgbColor foreground, bool opaque,
                   RgbColor background);
int32_t printValue(double value, int32_t decimals, int32_t x, int32_t y, RgbColor foreground,
                   bool opaque, RgbColor background);
