// PNG decoding: the signature and header checks, the chunk walk, and the decoding steps run
// after IEND (decompression, scanline reconstruction, conversion to RGBA).
//
// The whole file is in memory, so chunks are read in place; CRCs are never compared and only
// PLTE, tRNS, IDAT and IEND are interpreted. Every field that a hostile file controls is read
// as unsigned 32-bit and every size is computed in 64-bit against the bounds of the input, so
// no read leaves the input and no buffer is sized from an overflowed product.
#include "font/png.h"
#include "font/inflate.h"
#include "font/png_stages.h"

#include <algorithm>

namespace {

const uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
// The most bytes one byte of a DEFLATE stream can expand to (a 258-byte copy in two bits).
constexpr uint64_t kMaxInflateRatio = 1032;
constexpr uint64_t kChunkStart = 33;

uint32_t readBig32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

uint32_t readBig16(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 8 | p[1];
}

bool typeIs(const uint8_t* type, const char* name) {
    return std::equal(type, type + 4, name);
}

bool validBitDepth(uint32_t depth) {
    return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
}

bool convertible(uint32_t colourType, uint32_t depth) {
    switch (colourType) {
    case 0:
    case 2:
    case 4:
    case 6: return true;
    case 3: return depth <= 8;
    default: return false;
    }
}

uint32_t readHeader(PngInfo& info, const uint8_t* input, size_t size) {
    if (input == nullptr || size == 0) return 48;
    if (size <= 28) return 27;
    if (!std::equal(kSignature, kSignature + 8, input)) return 28;
    if (!typeIs(input + 12, "IHDR")) return 29;
    info.width = readBig32(input + 16);
    info.height = readBig32(input + 20);
    info.bitDepth = input[24];
    info.colourType = input[25];
    info.compressionMethod = input[26];
    info.filterMethod = input[27];
    info.interlaceMethod = input[28];
    if (info.compressionMethod != 0) return 32;
    if (info.filterMethod != 0) return 33;
    if (info.interlaceMethod > 1) return 34;
    const uint32_t type = info.colourType;
    if ((type == 2 || type == 4 || type == 6) && info.bitDepth != 8 && info.bitDepth != 16)
        return 37;
    if (!validBitDepth(info.bitDepth)) return kPngBadBitDepth;
    if (!convertible(type, info.bitDepth)) return kPngNoConversion;
    // Each side counts as at least 1, so an empty image cannot declare four billion rows of
    // filter bytes either.
    const uint64_t pixels = std::max<uint64_t>(info.width, 1) * std::max<uint64_t>(info.height, 1);
    if (pixels > kPngMaxPixels) return kPngTooLarge;
    return 0;
}

uint32_t readPalette(PngInfo& info, const uint8_t* data, uint32_t length) {
    const uint32_t entries = length / 3;
    if (entries > 256) return 38;
    info.palette.resize(4 * static_cast<size_t>(entries));
    for (uint32_t i = 0; i < entries; ++i) {
        info.palette[4 * i] = data[3 * i];
        info.palette[4 * i + 1] = data[3 * i + 1];
        info.palette[4 * i + 2] = data[3 * i + 2];
        info.palette[4 * i + 3] = 255;
    }
    return 0;
}

uint32_t readTransparency(PngInfo& info, const uint8_t* data, uint32_t length) {
    if (info.colourType == 3) {
        if (length > info.palette.size() / 4) return 39;
        for (uint32_t i = 0; i < length; ++i) info.palette[4 * i + 3] = data[i];
        return 0;
    }
    if (info.colourType == 0) {
        if (length != 2) return 40;
        info.keyDefined = true;
        info.keyRed = info.keyGreen = info.keyBlue = readBig16(data);
        return 0;
    }
    if (info.colourType == 2) {
        if (length != 6) return 41;
        info.keyDefined = true;
        info.keyRed = readBig16(data);
        info.keyGreen = readBig16(data + 2);
        info.keyBlue = readBig16(data + 4);
        return 0;
    }
    return 42;
}

// Walks the chunks after IHDR up to IEND, gathering the palette, the transparency and the
// image data.
uint32_t readChunks(PngInfo& info, const uint8_t* input, size_t size,
                    std::vector<uint8_t>& compressed) {
    info.keyDefined = false;
    uint64_t pos = kChunkStart;
    for (;;) {
        if (pos + 8 >= size) return 30;
        const uint32_t length = readBig32(input + pos);
        if (length > 0x7FFFFFFFu) return 63;
        if (length > size - pos - 8) return 35;
        const uint8_t* type = input + pos + 4;
        const uint8_t* data = input + pos + 8;
        uint32_t error = 0;
        if (typeIs(type, "IDAT"))
            compressed.insert(compressed.end(), data, data + length);
        else if (typeIs(type, "IEND"))
            return 0;
        else if (typeIs(type, "PLTE"))
            error = readPalette(info, data, length);
        else if (typeIs(type, "tRNS"))
            error = readTransparency(info, data, length);
        else if ((type[0] & 32) == 0)
            error = 69; // an unknown critical chunk: the image cannot be shown without it
        if (error != 0) return error;
        // The 4-byte CRC is passed over without being read.
        pos += 12 + static_cast<uint64_t>(length);
    }
}

uint32_t decodeImage(const PngInfo& info, std::vector<uint8_t>& out,
                     const std::vector<uint8_t>& compressed) {
    // Inflate no further than the scanlines reach; a huge declared size with a small stream
    // grows the buffer only as far as the stream really decompresses.
    const uint64_t needed = pngScanlineBytes(info);
    std::vector<uint8_t> data(
        static_cast<size_t>(std::min(needed, kMaxInflateRatio * compressed.size())));
    if (uint32_t error = decompressZlib(compressed, data, static_cast<size_t>(needed)))
        return error;
    if (data.size() < needed) return kPngDataTooShort;

    const uint64_t packedBits =
        static_cast<uint64_t>(info.width) * info.height * pngBitsPerPixel(info);
    out.assign(static_cast<size_t>((packedBits + 7) / 8), 0);
    if (uint32_t error = reconstructScanlines(info, data, out)) return error;
    if (info.colourType == 6 && info.bitDepth == 8) return 0;
    const std::vector<uint8_t> packed(out);
    return convertToRgba(info, packed, out);
}

} // namespace

void decodePng(PngInfo& info, std::vector<uint8_t>& out, const uint8_t* input, size_t size) {
    info.error = readHeader(info, input, size);
    if (info.error != 0) return;
    std::vector<uint8_t> compressed;
    info.error = readChunks(info, input, size, compressed);
    if (info.error != 0) return;
    info.error = decodeImage(info, out, compressed);
}
