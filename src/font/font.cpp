// The glyph table and its set-up: the embedded asset is base64-decoded, decoded as a PNG and
// cut into 256 cells of 8 x 8 once, before main runs. The table is a flat byte array, one byte
// per pixel stored column by column, so every text renderer reads a pixel with one index.
//
// A static initialiser in this file runs setupFont. It is always linked, since the table that
// every text renderer reads lives here too. The decoders it calls keep their tables in
// constant-initialised arrays, so nothing they use depends on the order of static set-up.
#include "font/font.h"
#include "font/base64.h"
#include "font/png.h"

#include <algorithm>
#include <string>
#include <vector>

uint8_t GlyphTable[kGlyphTableSize];

namespace {

constexpr uint32_t kImageSize = 128;

} // namespace

bool fillGlyphTable(const uint8_t* png, size_t size) {
    std::fill(GlyphTable, GlyphTable + kGlyphTableSize, 0);
    PngInfo info;
    std::vector<uint8_t> rgba;
    decodePng(info, rgba, png, size);
    if (info.error != 0 || info.width != kImageSize || info.height != kImageSize ||
        rgba.size() != kImageSize * kImageSize * 4)
        return false;
    for (uint32_t c = 0; c < 256; ++c) {
        for (uint32_t y = 0; y < 8; ++y) {
            for (uint32_t x = 0; x < 8; ++x) {
                const uint32_t px = 8 * (c % 16) + x;
                const uint32_t py = 8 * (c / 16) + y;
                // White ink: the red byte alone decides, as the palette is black and white.
                GlyphTable[c * 64 + x * 8 + y] = rgba[(py * kImageSize + px) * 4] != 0 ? 1 : 0;
            }
        }
    }
    return true;
}

void setupFont() {
    std::vector<uint8_t> png;
    decodeBase64(fontAsset, png);
    fillGlyphTable(png.data(), png.size());
}

namespace {

struct FontSetup {
    FontSetup() { setupFont(); }
};

const FontSetup fontSetup;

} // namespace
