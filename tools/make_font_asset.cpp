// make_font_asset: turns the glyph drawings (src/font/glyphs.txt) into the font asset source
// (src/font/font_asset.cpp), the base64 text of a 128 x 128 1-bit palette PNG with glyph c in
// cell column c mod 16, cell row c div 16, white ink on black.
//
// The PNG is kept to what the built-in decoder is known to read: colour type 3 at bit depth 1,
// palette black then white, no interlace, filter type 0 on every row, and one IDAT whose zlib
// stream is a single dynamic-Huffman block. zlib picks the block type itself, so a few settings
// are tried and the smallest stream that is one final dynamic block is kept; if none is, the
// tool fails rather than write an asset of another shape.
//
//   make_font_asset <glyphs.txt> <font_asset.cpp>
#include "tools/glyph_source.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kImageSize = 128;
constexpr int kRowBytes = kImageSize / 8;
constexpr int kLineLength = 76;

void putBigEndian32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void putChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
    putBigEndian32(png, static_cast<uint32_t>(data.size()));
    const size_t typeAt = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    // The CRC covers the chunk type and data, not the length.
    const uLong crc = crc32(0L, png.data() + typeAt, static_cast<uInt>(png.size() - typeAt));
    putBigEndian32(png, static_cast<uint32_t>(crc));
}

// The filtered scanlines: a filter-type byte 0, then 16 bytes of pixels, leftmost in the high bit.
std::vector<uint8_t> scanlines(const std::vector<uint8_t>& glyphs) {
    std::vector<uint8_t> raw(kImageSize * (1 + kRowBytes), 0);
    for (int py = 0; py < kImageSize; ++py) {
        for (int px = 0; px < kImageSize; ++px) {
            const int code = (py / 8) * 16 + px / 8;
            if (glyphs[code * 64 + (px % 8) * 8 + py % 8] == 0) continue;
            raw[py * (1 + kRowBytes) + 1 + px / 8] |= static_cast<uint8_t>(0x80 >> (px % 8));
        }
    }
    return raw;
}

// One zlib stream of the whole input, or an empty vector if zlib fails.
std::vector<uint8_t> compress(const std::vector<uint8_t>& raw, int level, int strategy) {
    z_stream zs{};
    if (deflateInit2(&zs, level, Z_DEFLATED, 15, 9, strategy) != Z_OK) return {};
    std::vector<uint8_t> out(deflateBound(&zs, static_cast<uLong>(raw.size())));
    zs.next_in = const_cast<Bytef*>(raw.data());
    zs.avail_in = static_cast<uInt>(raw.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return result == Z_STREAM_END ? out : std::vector<uint8_t>{};
}

// The first block header follows the two-byte zlib header, least significant bit first:
// BFINAL = 1 and BTYPE = 2 make it the stream's only block, a dynamic-Huffman one.
bool isSingleDynamicBlock(const std::vector<uint8_t>& stream) {
    return stream.size() > 2 && (stream[2] & 7) == 5;
}

std::vector<uint8_t> compressAsOneDynamicBlock(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> best;
    for (int strategy : {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_RLE, Z_HUFFMAN_ONLY}) {
        for (int level = 9; level >= 1; --level) {
            std::vector<uint8_t> stream = compress(raw, level, strategy);
            if (!isSingleDynamicBlock(stream)) continue;
            if (best.empty() || stream.size() < best.size()) best = std::move(stream);
        }
    }
    return best;
}

std::vector<uint8_t> makePng(const std::vector<uint8_t>& idat) {
    static const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> png(signature, signature + sizeof signature);
    std::vector<uint8_t> header;
    putBigEndian32(header, kImageSize);
    putBigEndian32(header, kImageSize);
    // Bit depth 1, colour type 3 (palette), compression 0, filter method 0, no interlace.
    header.insert(header.end(), {1, 3, 0, 0, 0});
    putChunk(png, "IHDR", header);
    putChunk(png, "PLTE", {0, 0, 0, 255, 255, 255});
    putChunk(png, "IDAT", idat);
    putChunk(png, "IEND", {});
    return png;
}

// Standard base64 with '=' padding, wrapped into lines of 76 characters joined by line feeds.
std::vector<std::string> base64Lines(const std::vector<uint8_t>& bytes) {
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = bytes.size() - i;
        uint32_t n = static_cast<uint32_t>(bytes[i]) << 16;
        if (left > 1) n |= static_cast<uint32_t>(bytes[i + 1]) << 8;
        if (left > 2) n |= bytes[i + 2];
        text += alphabet[(n >> 18) & 63];
        text += alphabet[(n >> 12) & 63];
        text += left > 1 ? alphabet[(n >> 6) & 63] : '=';
        text += left > 2 ? alphabet[n & 63] : '=';
    }
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size(); at += kLineLength)
        lines.push_back(text.substr(at, kLineLength));
    return lines;
}

bool writeAssetSource(const std::string& path, const std::vector<std::string>& lines,
                      size_t pngSize) {
    std::ofstream out(path, std::ios::binary);
    out << "// The built-in font asset: base64 text of a 128 x 128 1-bit palette PNG (" << pngSize
        << " bytes)\n"
           "// holding the 256 glyphs of src/font/glyphs.txt.\n"
           "//\n"
           "// Generated by tools/make_font_asset from src/font/glyphs.txt; do not edit by hand.\n"
           "// Regenerate with: cmake --build <build dir> --target font_asset\n"
           "#include \"font/font.h\"\n"
           "\n"
           "const char fontAsset[] =\n";
    for (size_t i = 0; i < lines.size(); ++i) {
        out << "    \"" << lines[i] << (i + 1 < lines.size() ? "\\n\"\n" : "\";\n");
    }
    out.close();
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_font_asset <glyphs.txt> <font_asset.cpp>\n");
        return 2;
    }
    std::vector<uint8_t> glyphs;
    std::string error;
    if (!readGlyphSource(argv[1], glyphs, error)) {
        std::fprintf(stderr, "make_font_asset: %s\n", error.c_str());
        return 1;
    }
    const std::vector<uint8_t> idat = compressAsOneDynamicBlock(scanlines(glyphs));
    if (idat.empty()) {
        std::fprintf(stderr, "make_font_asset: zlib gave no single dynamic-Huffman block\n");
        return 1;
    }
    const std::vector<uint8_t> png = makePng(idat);
    if (!writeAssetSource(argv[2], base64Lines(png), png.size())) {
        std::fprintf(stderr, "make_font_asset: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
