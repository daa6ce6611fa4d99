// The built-in font: the committed asset against the glyph drawings it is generated from, the
// shapes the text renderers rely on, the failure path of the glyph cutter, and the layout of
// the asset's PNG and base64 text.
#include "font/base64.h"
#include "font/font.h"
#include "font/inflate.h"
#include "font/png.h"
#include "tools/glyph_source.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const kOutOfDate =
    "src/font/font_asset.cpp is out of date with src/font/glyphs.txt: run "
    "'cmake --build <build dir> --target font_asset' and commit the result";

std::vector<uint8_t> sourceGlyphs() {
    std::vector<uint8_t> glyphs;
    std::string error;
    EXPECT_TRUE(readGlyphSource(KORVANE_GLYPH_SOURCE, glyphs, error)) << error;
    return glyphs;
}

std::vector<uint8_t> assetPng() {
    std::vector<uint8_t> png;
    decodeBase64(fontAsset, png);
    return png;
}

uint8_t ink(uint32_t code, uint32_t x, uint32_t y) {
    return GlyphTable[code * 64 + x * 8 + y];
}

uint32_t inkCount(uint32_t code) {
    uint32_t n = 0;
    for (uint32_t i = 0; i < 64; ++i) n += GlyphTable[code * 64 + i];
    return n;
}

uint32_t big32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
           static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

struct Chunk {
    std::string type;
    std::vector<uint8_t> data;
};

// Splits a PNG into its chunks, checking every length and CRC on the way.
std::vector<Chunk> pngChunks(const std::vector<uint8_t>& png) {
    static const uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    std::vector<Chunk> chunks;
    EXPECT_TRUE(png.size() > 8 && std::equal(signature, signature + 8, png.begin()));
    size_t at = 8;
    while (at + 12 <= png.size()) {
        const uint32_t length = big32(png, at);
        if (length > png.size() - at - 12) break;
        Chunk c{std::string(png.begin() + at + 4, png.begin() + at + 8),
                std::vector<uint8_t>(png.begin() + at + 8, png.begin() + at + 8 + length)};
        const uLong crc = crc32(0L, png.data() + at + 4, length + 4);
        EXPECT_EQ(big32(png, at + 8 + length), crc) << "CRC of " << c.type;
        chunks.push_back(std::move(c));
        at += 12 + length;
    }
    EXPECT_EQ(at, png.size()) << "bytes after the last whole chunk";
    return chunks;
}

// The asset decodes through our own decoders to exactly the drawings of glyphs.txt.
TEST(FontAsset, DecodesToTheGlyphSource) {
    const std::vector<uint8_t> png = assetPng();
    PngInfo info;
    std::vector<uint8_t> rgba;
    decodePng(info, rgba, png.data(), png.size());
    ASSERT_EQ(info.error, 0u) << kOutOfDate;
    ASSERT_EQ(info.width, 128u);
    ASSERT_EQ(info.height, 128u);
    ASSERT_EQ(rgba.size(), 128u * 128u * 4u);
    const std::vector<uint8_t> glyphs = sourceGlyphs();
    ASSERT_EQ(glyphs.size(), kGlyphTableSize);
    int mismatches = 0;
    for (uint32_t c = 0; c < 256; ++c) {
        for (uint32_t y = 0; y < 8; ++y) {
            for (uint32_t x = 0; x < 8; ++x) {
                const uint8_t* p = &rgba[((8 * (c / 16) + y) * 128 + 8 * (c % 16) + x) * 4];
                const bool white = p[0] == 255 && p[1] == 255 && p[2] == 255;
                const bool black = p[0] == 0 && p[1] == 0 && p[2] == 0;
                EXPECT_TRUE((white || black) && p[3] == 255);
                if (white != (glyphs[c * 64 + x * 8 + y] == 1) && ++mismatches <= 5)
                    ADD_FAILURE() << "glyph " << c << " column " << x << " row " << y << ": "
                                  << kOutOfDate;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Static initialisation has filled the table before any test runs, cut cell by cell.
TEST(GlyphTable, IsFilledAtStartUpFromTheAsset) {
    const std::vector<uint8_t> glyphs = sourceGlyphs();
    ASSERT_EQ(glyphs.size(), kGlyphTableSize);
    EXPECT_TRUE(std::equal(glyphs.begin(), glyphs.end(), GlyphTable)) << kOutOfDate;
}

TEST(GlyphTable, BlanksBlocksAndBinaryBytes) {
    EXPECT_TRUE(
        std::all_of(GlyphTable, GlyphTable + kGlyphTableSize, [](uint8_t b) { return b <= 1; }));
    for (uint32_t c : {0u, 32u, 255u}) EXPECT_EQ(inkCount(c), 0u) << "code " << c;
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            EXPECT_EQ(ink(219, x, y), 1);
            EXPECT_EQ(ink(220, x, y), y >= 4 ? 1 : 0) << "lower half";
            EXPECT_EQ(ink(221, x, y), x < 4 ? 1 : 0) << "left half";
            EXPECT_EQ(ink(222, x, y), x >= 4 ? 1 : 0) << "right half";
            EXPECT_EQ(ink(223, x, y), y < 4 ? 1 : 0) << "upper half";
        }
    }
    // Every other code has a drawing: a glyph left blank by mistake shows as a space.
    for (uint32_t c = 1; c < 255; ++c) {
        if (c != 32) {
            EXPECT_GT(inkCount(c), 0u) << "code " << c;
        }
    }
}

TEST(GlyphTable, UnderscoreIsTheWholeBottomRow) {
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) EXPECT_EQ(ink('_', x, y), y == 7 ? 1 : 0);
}

// Text is set in 8 x 8 cells with no added spacing, so column 7 and row 7 of printable ASCII
// are the gaps between characters and lines; only the named glyphs cross them.
TEST(GlyphTable, PrintableAsciiKeepsToItsBox) {
    const std::string descenders = ",;gjpqy_";
    const std::string wide = "*_";
    for (uint32_t c = 33; c <= 126; ++c) {
        bool row7 = false;
        bool column7 = false;
        for (uint32_t i = 0; i < 8; ++i) {
            row7 = row7 || ink(c, i, 7);
            column7 = column7 || ink(c, 7, i);
        }
        const char ch = static_cast<char>(c);
        EXPECT_EQ(row7, descenders.find(ch) != std::string::npos) << "row 7 of '" << ch << "'";
        EXPECT_EQ(column7, wide.find(ch) != std::string::npos) << "column 7 of '" << ch << "'";
    }
}

// Each box-drawing glyph's lines must meet the cell edge where a neighbour continues them:
// a single line as columns (or rows) 3 and 4, a double line as 2 and 5, nothing elsewhere.
TEST(GlyphTable, BoxLinesMeetTheCellEdges) {
    struct Box {
        uint32_t code;
        const char* arms; // up, down, left, right: '0' none, '1' single, '2' double
    };
    const Box boxes[] = {
        {179, "1100"}, {180, "1110"}, {181, "1120"}, {182, "2210"}, {183, "0210"}, {184, "0120"},
        {185, "2220"}, {186, "2200"}, {187, "0220"}, {188, "2020"}, {189, "2010"}, {190, "1020"},
        {191, "0110"}, {192, "1001"}, {193, "1011"}, {194, "0111"}, {195, "1101"}, {196, "0011"},
        {197, "1111"}, {198, "1102"}, {199, "2201"}, {200, "2002"}, {201, "0202"}, {202, "2022"},
        {203, "0222"}, {204, "2202"}, {205, "0022"}, {206, "2222"}, {207, "1022"}, {208, "2011"},
        {209, "0122"}, {210, "0211"}, {211, "2001"}, {212, "1002"}, {213, "0102"}, {214, "0201"},
        {215, "2211"}, {216, "1122"}, {217, "1010"}, {218, "0101"},
    };
    for (const Box& box : boxes) {
        for (int edge = 0; edge < 4; ++edge) {
            std::string seen;
            for (uint32_t i = 0; i < 8; ++i) {
                const uint32_t x = edge < 2 ? i : (edge == 2 ? 0 : 7);
                const uint32_t y = edge < 2 ? (edge == 0 ? 0 : 7) : i;
                seen += ink(box.code, x, y) ? '#' : '.';
            }
            const char* expected = box.arms[edge] == '0'   ? "........"
                                   : box.arms[edge] == '1' ? "...##..."
                                                           : "..#..#..";
            EXPECT_EQ(seen, expected) << "code " << box.code << " edge "
                                      << "UDLR"[edge];
        }
    }
}

// The shades darken in turn and repeat every four pixels both ways, so they tile without seams.
TEST(GlyphTable, ShadesAreTilingDotPatterns) {
    EXPECT_LT(inkCount(176), inkCount(177));
    EXPECT_LT(inkCount(177), inkCount(178));
    EXPECT_LT(inkCount(178), 64u);
    for (uint32_t c : {176u, 177u, 178u})
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 8; ++x) {
                EXPECT_EQ(ink(c, x, y), ink(c, (x + 4) % 8, y)) << "code " << c;
                EXPECT_EQ(ink(c, x, y), ink(c, x, (y + 4) % 8)) << "code " << c;
            }
}

// An image that does not decode, or is not 128 x 128, leaves the table blank rather than
// half-cut; set-up from the real asset afterwards restores it.
TEST(GlyphTable, UnusableImageLeavesTheTableBlank) {
    const std::vector<uint8_t> good = assetPng();
    ASSERT_GT(good.size(), 24u);
    std::vector<uint8_t> narrow = good;
    narrow[18] = 0; // width 128 -> 64 (the decoder does not check CRCs)
    narrow[19] = 64;
    std::vector<uint8_t> shortImage = good;
    shortImage[22] = 0; // height 128 -> 64
    shortImage[23] = 64;
    const std::vector<uint8_t> cut(good.begin(), good.begin() + good.size() / 2);
    const std::vector<uint8_t> noise(300, 0x5a);
    const std::vector<uint8_t>* cases[] = {&narrow, &shortImage, &cut, &noise};
    for (const std::vector<uint8_t>* bad : cases) {
        ASSERT_NE(inkCount(219), 0u) << "the table must be full before each case";
        EXPECT_FALSE(fillGlyphTable(bad->data(), bad->size()));
        EXPECT_TRUE(std::all_of(GlyphTable, GlyphTable + kGlyphTableSize,
                                [](uint8_t b) { return b == 0; }));
        setupFont();
    }
    EXPECT_FALSE(fillGlyphTable(nullptr, 0));
    setupFont();
    const std::vector<uint8_t> glyphs = sourceGlyphs();
    EXPECT_TRUE(std::equal(glyphs.begin(), glyphs.end(), GlyphTable));
}

// The PNG is the plain shape the decoder is known to read: IHDR, PLTE, one IDAT and IEND; a
// 1-bit palette of black and white; no interlace; filter type 0 on every row; and a zlib
// stream that is a single dynamic-Huffman block.
TEST(FontAsset, PngHasTheFixedLayout) {
    const std::vector<uint8_t> png = assetPng();
    const std::vector<Chunk> chunks = pngChunks(png);
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[1].type, "PLTE");
    EXPECT_EQ(chunks[2].type, "IDAT");
    EXPECT_EQ(chunks[3].type, "IEND");
    EXPECT_EQ(chunks[0].data, (std::vector<uint8_t>{0, 0, 0, 128, 0, 0, 0, 128, 1, 3, 0, 0, 0}));
    EXPECT_EQ(chunks[1].data, (std::vector<uint8_t>{0, 0, 0, 255, 255, 255}));
    EXPECT_TRUE(chunks[3].data.empty());

    const std::vector<uint8_t>& z = chunks[2].data;
    ASSERT_GT(z.size(), 6u);
    EXPECT_EQ(z[0] & 0x0f, 8) << "deflate";
    EXPECT_EQ((z[0] << 8 | z[1]) % 31, 0) << "zlib header check bits";
    EXPECT_EQ(z[1] & 0x20, 0) << "no preset dictionary";
    // The first block header, least significant bit first: BFINAL 1, BTYPE 2 (dynamic).
    EXPECT_EQ(z[2] & 7, 5) << "one final dynamic-Huffman block";

    std::vector<uint8_t> rows;
    ASSERT_EQ(decompressZlib(z, rows), 0u);
    ASSERT_EQ(rows.size(), 128u * 17u);
    for (size_t y = 0; y < 128; ++y) EXPECT_EQ(rows[y * 17], 0) << "filter type of row " << y;
    EXPECT_EQ(big32(z, z.size() - 4), adler32(1L, rows.data(), static_cast<uInt>(rows.size())));
}

// Standard base64 in lines of 76 characters joined by line feeds, padded only as far as the
// last group needs: the lenient decoder drops an incomplete group, so padding is not optional.
TEST(FontAsset, Base64TextLayout) {
    const std::string text = fontAsset;
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    lines.push_back(text.substr(start));
    ASSERT_GE(lines.size(), 2u);
    for (size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 76u) << "line " << i;
    EXPECT_GE(lines.back().size(), 1u);
    EXPECT_LE(lines.back().size(), 76u);

    const std::string body = text.substr(0, text.find('='));
    const std::string pad = text.substr(body.size());
    const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/\n";
    EXPECT_EQ(body.find_first_not_of(alphabet), std::string::npos);
    EXPECT_EQ(pad, std::string((3 - assetPng().size() % 3) % 3, '='));
    const size_t symbols = text.size() - (lines.size() - 1);
    EXPECT_EQ(symbols % 4, 0u);
}

} // namespace
