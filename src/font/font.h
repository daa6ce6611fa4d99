// The built-in 8 x 8 font: 256 glyphs of code page 437, decoded once at start-up from the
// embedded base64 PNG. Glyph c's pixel at column x, row y is GlyphTable[c * 64 + x * 8 + y],
// 1 for ink and 0 for background.
#pragma once

#include <cstdint>

constexpr uint32_t kGlyphTableSize = 256 * 64;

extern uint8_t GlyphTable[kGlyphTableSize];

// Decodes the asset into GlyphTable; runs during static initialisation.
void setupFont();

// The embedded asset: base64 text of the 128 x 128 1-bit palette PNG.
extern const char fontAsset[];
