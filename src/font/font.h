// The built-in 8 x 8 font: 256 glyphs of code page 437, decoded once at start-up from the
// embedded base64 PNG. Glyph c's pixel at column x, row y is GlyphTable[c * 64 + x * 8 + y],
// 1 for ink and 0 for background.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kGlyphTableSize = 256 * 64;

extern uint8_t GlyphTable[kGlyphTableSize];

// Decodes the asset into GlyphTable; runs during static initialisation.
void setupFont();

// Cuts a 128 x 128 PNG font image (glyph c in cell column c mod 16, cell row c div 16, ink
// where red is nonzero) into GlyphTable. An image that fails to decode or has another size
// leaves the table blank and gives false.
bool fillGlyphTable(const uint8_t* png, size_t size);

// The embedded asset: base64 text of the 128 x 128 1-bit palette PNG.
extern const char fontAsset[];
