// The PNG reader on small images built here: header and chunk errors, palettes and colour
// keys, low-bit grey scaling, packed rows, interlacing, and the size checks that keep hostile
// headers from reaching past the data or asking for huge buffers.
#include "font/png.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>

namespace {

using Bytes = std::vector<uint8_t>;

// PNG stores its integers with the most significant byte first, so the shifts go 24, 16, 8, 0.
void putBig32(Bytes& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// The length field counts the data alone, so a chunk takes 12 bytes more than its data: 4 each for
// length, type and CRC. The type must have four characters. Byte offsets used by the error cases
// rely on this layout.
Bytes chunk(const std::string& type, const Bytes& data) {
    Bytes out;
    putBig32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4);
    crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    putBig32(out, static_cast<uint32_t>(crc));
    return out;
}

// The 13 data bytes start at offset 16 of a file: width at 16, height at 20, then depth, colour
// type, compression, filter and interlace method at 24 to 28. Values are written unchecked, so
// that invalid headers can be built too.
Bytes ihdr(uint32_t width, uint32_t height, uint8_t depth, uint8_t colour, uint8_t interlace = 0) {
    Bytes data;
    putBig32(data, width);
    putBig32(data, height);
    for (uint8_t b : {depth, colour, uint8_t{0}, uint8_t{0}, interlace}) data.push_back(b);
    return chunk("IHDR", data);
}

Bytes zlibOf(const Bytes& raw) {
    // The variable is the capacity on the way in and the compressed size on the way out, hence the
    // resize afterwards.
    uLongf size = compressBound(raw.size());
    Bytes out(size);
    compress(out.data(), &size, raw.data(), raw.size());
    out.resize(size);
    return out;
}

// The caller supplies the filter type byte in front of each row, for interlaced images in front of
// each row of each pass.
Bytes idat(const Bytes& scanlines) {
    return chunk("IDAT", zlibOf(scanlines));
}

Bytes pngFile(std::initializer_list<Bytes> chunks) {
    Bytes out = {137, 80, 78, 71, 13, 10, 26, 10};
    for (const Bytes& c : chunks) out.insert(out.end(), c.begin(), c.end());
    return out;
}

// The chunk ends every complete file built here. It has to stay above kGrey2x1, which uses it:
// constants at namespace scope in one source file are initialised in the order of their
// definitions.
const Bytes kIend = chunk("IEND", {});

struct Decoded {
    PngInfo info;
    Bytes rgba;
};

// Returns the header fields together with the pixels, so that a test can look at the fields even
// when decoding failed.
Decoded decode(const Bytes& file) {
    Decoded d;
    decodePng(d.info, d.rgba, file.data(), file.size());
    return d;
}

// Builds the expected RGBA pixels of a grey image: each value goes into red, green and blue,
// followed by the common alpha.
Bytes grey(std::initializer_list<uint8_t> values, uint8_t alpha = 255) {
    Bytes out;
    for (uint8_t v : values)
        for (uint8_t b : {v, v, v, alpha}) out.push_back(b);
    return out;
}

TEST(Png, OneBitRowsArePackedWithoutPadding) {
    // 3 x 2: rows 1 0 1 and 0 1 0, each row in its own scanline byte.
    const Decoded d = decode(pngFile({ihdr(3, 2, 1, 0), idat({0, 0xA0, 0, 0x40}), kIend}));
    ASSERT_EQ(d.info.error, 0u);
    // 0xA0 starts with the bits 101 and 0x40 with 010. The five unused bits of the first byte must
    // be dropped, or the second row would begin with them.
    EXPECT_EQ(d.rgba, grey({255, 0, 255, 0, 255, 0}));
}

TEST(Png, LowBitGreyIsScaledToEightBits) {
    struct Case {
        uint8_t depth;
        uint8_t scanlineByte;
        uint8_t expected;
    };
    // A sample is scaled by 255 / (2^depth - 1), so the largest value becomes 255 at each depth.
    // At 2 bits 0x80 holds the sample 2, which gives 2 * 85 = 170; at 4 bits 0x50 holds 5, which
    // gives 5 * 17 = 85.
    const Case cases[] = {{1, 0x80, 255}, {2, 0x80, 170}, {2, 0x40, 85}, {2, 0xC0, 255},
                          {4, 0x50, 85},  {4, 0xF0, 255}, {4, 0x10, 17}, {4, 0x00, 0}};
    for (const Case& c : cases) {
        const Decoded d =
            decode(pngFile({ihdr(1, 1, c.depth, 0), idat({0, c.scanlineByte}), kIend}));
        ASSERT_EQ(d.info.error, 0u) << int(c.depth);
        EXPECT_EQ(d.rgba, grey({c.expected})) << "depth " << int(c.depth);
    }
}

TEST(Png, ColourKeysMakePixelsTransparent) {
    // 1-bit grey keyed on 0: black is transparent, white stays opaque.
    Decoded d = decode(pngFile({ihdr(2, 1, 1, 0), chunk("tRNS", {0, 0}), idat({0, 0x40}), kIend}));
    ASSERT_EQ(d.info.error, 0u);
    EXPECT_TRUE(d.info.keyDefined);
    // The key is given as a 16-bit value even for 1-bit samples. The byte 0x40 holds the pixels 0
    // and 1, and only the alpha of the first changes, not its colour.
    EXPECT_EQ(d.rgba, (Bytes{0, 0, 0, 0, 255, 255, 255, 255}));

    // 16-bit grey: the key is compared with the whole sample, not its high byte.
    d = decode(pngFile({ihdr(2, 1, 16, 0), chunk("tRNS", {0x12, 0x34}),
                        idat({0, 0x12, 0x34, 0x12, 0x35}), kIend}));
    ASSERT_EQ(d.info.error, 0u);
    // Both samples have the high byte 0x12 and look alike in the output. Comparing after the
    // reduction to 8 bits would make the second one transparent as well.
    EXPECT_EQ(d.rgba, (Bytes{0x12, 0x12, 0x12, 0, 0x12, 0x12, 0x12, 255}));

    // RGB at 8 and 16 bits: all three samples must match.
    d = decode(pngFile(
        {ihdr(2, 1, 8, 2), chunk("tRNS", {0, 1, 0, 2, 0, 3}), idat({0, 1, 2, 3, 1, 2, 4}), kIend}));
    ASSERT_EQ(d.info.error, 0u);
    // The second pixel differs from the key in blue only and must stay opaque.
    EXPECT_EQ(d.rgba, (Bytes{1, 2, 3, 0, 1, 2, 4, 255}));
    d = decode(pngFile({ihdr(1, 1, 16, 2), chunk("tRNS", {1, 2, 3, 4, 5, 6}),
                        idat({0, 1, 2, 3, 4, 5, 6}), kIend}));
    ASSERT_EQ(d.info.error, 0u);
    // The key equals 0x0102, 0x0304, 0x0506. The output keeps the high bytes 1, 3 and 5, with
    // alpha 0.
    EXPECT_EQ(d.rgba, (Bytes{1, 3, 5, 0}));
}

TEST(Png, PalettesWithAndWithoutTransparency) {
    const Bytes plte = chunk("PLTE", {10, 20, 30, 40, 50, 60, 70, 80, 90});
    Decoded d =
        decode(pngFile({ihdr(3, 1, 2, 3), plte, chunk("tRNS", {128}), idat({0, 0x18}), kIend}));
    ASSERT_EQ(d.info.error, 0u);
    // 0x18 holds the 2-bit indices 0, 1, 2 and a padding pair. The tRNS chunk has one alpha value
    // for three entries, so the other two keep 255.
    EXPECT_EQ(d.rgba, (Bytes{10, 20, 30, 128, 40, 50, 60, 255, 70, 80, 90, 255}));
    d = decode(pngFile({ihdr(2, 1, 8, 3), plte, idat({0, 2, 1}), kIend}));
    ASSERT_EQ(d.info.error, 0u);
    EXPECT_EQ(d.rgba, (Bytes{70, 80, 90, 255, 40, 50, 60, 255}));
}

TEST(Png, SixteenBitAndAlphaTypesKeepHighBytes) {
    struct Case {
        uint8_t depth, colour;
        Bytes scanline;
        Bytes expected;
    };
    // The low bytes of the 16-bit samples differ from the high ones, so an output taken from the
    // wrong half would be noticed. Types 4 and 6 bring their own alpha; the others get 255.
    const Case cases[] = {
        {8, 4, {0, 7, 9}, {7, 7, 7, 9}},
        {8, 6, {0, 1, 2, 3, 4}, {1, 2, 3, 4}},
        {16, 0, {0, 0xAB, 0xCD}, {0xAB, 0xAB, 0xAB, 255}},
        {16, 2, {0, 1, 0xF1, 2, 0xF2, 3, 0xF3}, {1, 2, 3, 255}},
        {16, 4, {0, 5, 0xF5, 6, 0xF6}, {5, 5, 5, 6}},
        {16, 6, {0, 1, 9, 2, 9, 3, 9, 4, 9}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        const Decoded d = decode(pngFile({ihdr(1, 1, c.depth, c.colour), idat(c.scanline), kIend}));
        ASSERT_EQ(d.info.error, 0u) << int(c.depth) << " " << int(c.colour);
        EXPECT_EQ(d.rgba, c.expected) << int(c.depth) << " " << int(c.colour);
    }
}

// A 5 x 3 grey image stored plainly and with Adam7 must decode alike, at 4 and at 8 bits.
TEST(Png, InterlacedImagesMatchTheirPlainForm) {
    // All values differ, so a misplaced pixel is seen, and none exceeds 15, so they fit into 4
    // bits as well.
    const uint8_t pixels[3][5] = {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, {11, 12, 13, 14, 15}};
    // Adam7 passes of a 5 x 3 image: 1 (0,0) 2 (4,0) 4 (2,0) 5 (0,2),(2,2),(4,2)
    // 6 (1,0),(3,0),(1,2),(3,2) 7 (0..4,1).
    const std::vector<std::vector<std::vector<int>>> passRows = {{{0, 0}},
                                                                 {{4, 0}},
                                                                 {},
                                                                 {{2, 0}},
                                                                 {{0, 2, 2, 2, 4, 2}},
                                                                 {{1, 0, 3, 0}, {1, 2, 3, 2}},
                                                                 {{0, 1, 1, 1, 2, 1, 3, 1, 4, 1}}};
    // Several pixels share a byte at 4 bits, while each has its own at 8, so the two depths
    // exercise different ways of placing a pixel.
    for (uint8_t depth : {4, 8}) {
        // One scanline of filter type 0; at 4 bits two pixels share a byte.
        auto pack = [&](const std::vector<uint8_t>& row) {
            Bytes line = {0};
            const size_t perByte = depth == 8 ? 1 : 2;
            for (size_t i = 0; i < row.size(); i += perByte) {
                if (depth == 8)
                    line.push_back(row[i]);
                else
                    line.push_back(
                        static_cast<uint8_t>(row[i] << 4 | (i + 1 < row.size() ? row[i + 1] : 0)));
            }
            return line;
        };
        Bytes plain, interlaced;
        for (const auto& row : pixels) {
            const Bytes line = pack({row, row + 5});
            plain.insert(plain.end(), line.begin(), line.end());
        }
        // Coordinates are stored flat as x, y pairs. The third pass has no pixels, as it starts at
        // row 4 of an image with three rows, and must add no bytes, not even a filter type.
        for (const auto& pass : passRows)
            for (const auto& coords : pass) {
                std::vector<uint8_t> row;
                for (size_t i = 0; i < coords.size(); i += 2)
                    row.push_back(pixels[coords[i + 1]][coords[i]]);
                const Bytes line = pack(row);
                interlaced.insert(interlaced.end(), line.begin(), line.end());
            }
        const Decoded a = decode(pngFile({ihdr(5, 3, depth, 0), idat(plain), kIend}));
        const Decoded b = decode(pngFile({ihdr(5, 3, depth, 0, 1), idat(interlaced), kIend}));
        ASSERT_EQ(a.info.error, 0u);
        ASSERT_EQ(b.info.error, 0u);
        EXPECT_EQ(a.rgba, b.rgba) << "depth " << int(depth);
        // Two equally wrong images would pass the comparison above, so one pixel is checked by
        // value. Pixel 7 is column 2 of row 1 with the value 8, which becomes 8 * 17 = 136 at 4
        // bits.
        EXPECT_EQ(a.rgba[4 * 7], depth == 8 ? 8 : 8 * 17);
    }
    // A 1 x 1 interlaced image has only the first pass.
    const Decoded one = decode(pngFile({ihdr(1, 1, 8, 0, 1), idat({0, 42}), kIend}));
    ASSERT_EQ(one.info.error, 0u);
    EXPECT_EQ(one.rgba, grey({42}));
}

TEST(Png, ChunksTheDecoderSkipsOrSplits) {
    // Ancillary chunks are skipped, a damaged CRC is not looked at, and the image data may be
    // split over several IDAT chunks.
    const Bytes stream = zlibOf({0, 1, 2, 3});
    // The lower-case first letter marks a chunk as ancillary, which allows a decoder to skip it;
    // the same holds for zzZz.
    Bytes badCrc = chunk("tEXt", {'k', 0, 'v'});
    badCrc.back() ^= 0xFF;
    const Decoded d = decode(pngFile(
        {ihdr(3, 1, 8, 0), badCrc, chunk("IDAT", Bytes(stream.begin(), stream.begin() + 3)),
         chunk("zzZz", {}), chunk("IDAT", Bytes(stream.begin() + 3, stream.end())), kIend}));
    ASSERT_EQ(d.info.error, 0u);
    EXPECT_EQ(d.rgba, grey({1, 2, 3}));
}

TEST(Png, DataBeyondTheScanlinesIsIgnored) {
    Bytes raw = {0, 9, 8};
    // The image needs 3 bytes, one filter type and two pixels, and the other 4997 decompressed
    // bytes must change nothing.
    raw.resize(5000, 0x55);
    const Decoded d = decode(pngFile({ihdr(2, 1, 8, 0), idat(raw), kIend}));
    ASSERT_EQ(d.info.error, 0u);
    EXPECT_EQ(d.rgba, grey({9, 8}));
}

TEST(Png, HeaderFieldsAreKeptWhenALaterStepFails) {
    // The file has no IEND, so decoding stops with error 30 after the header was read. The fields
    // have unusual values, so defaults could not pass for them.
    const Decoded d = decode(pngFile({ihdr(300, 7, 16, 2, 1), idat({0})}));
    EXPECT_EQ(d.info.error, 30u);
    EXPECT_EQ(d.info.width, 300u);
    EXPECT_EQ(d.info.height, 7u);
    EXPECT_EQ(d.info.bitDepth, 16u);
    EXPECT_EQ(d.info.colourType, 2u);
    EXPECT_EQ(d.info.interlaceMethod, 1u);
}

struct PngErrorCase {
    const char* name;
    std::function<Bytes()> file;
    uint32_t error;
};

// Takes the file by value, so the shared kGrey2x1 stays as it is.
Bytes withByte(Bytes file, size_t at, uint8_t value) {
    file[at] = value;
    return file;
}

// A valid file of two grey pixels; the cases below cut it or change one byte, so that each has a
// single fault.
const Bytes kGrey2x1 = pngFile({ihdr(2, 1, 8, 0), idat({0, 1, 2}), kIend});

TEST(Png, ErrorCodes) {
    const Bytes plte2 = chunk("PLTE", {1, 1, 1, 2, 2, 2});
    // The number in a name is the expected code. The first case keeps 28 bytes, which stops just
    // before the interlace byte at offset 28. Functions that use plte2 hold a reference to it,
    // which is fine because they are called within this test.
    const PngErrorCase cases[] = {
        {"27 too short", [] { return Bytes(kGrey2x1.begin(), kGrey2x1.begin() + 28); }, 27},
        {"28 signature", [] { return withByte(kGrey2x1, 1, 'p'); }, 28},
        {"29 first chunk not IHDR", [] { return withByte(kGrey2x1, 12, 'i'); }, 29},
        {"32 compression method", [] { return withByte(kGrey2x1, 26, 1); }, 32},
        {"33 filter method", [] { return withByte(kGrey2x1, 27, 1); }, 33},
        {"34 interlace method", [] { return withByte(kGrey2x1, 28, 2); }, 34},
        {"37 RGB at 4 bits",
         [] {
             return pngFile({ihdr(1, 1, 4, 2), kIend});
         },
         37},
        {"37 grey-alpha at 1 bit",
         [] {
             return pngFile({ihdr(1, 1, 1, 4), kIend});
         },
         37},
        {"grey at 3 bits",
         [] {
             return pngFile({ihdr(1, 1, 3, 0), kIend});
         },
         kPngBadBitDepth},
        {"grey at 0 bits, never a division by 0",
         [] {
             return pngFile({ihdr(1, 1, 0, 0), idat({0, 0}), kIend});
         },
         kPngBadBitDepth},
        {"palette at 12 bits",
         [] {
             return pngFile({ihdr(1, 1, 12, 3), kIend});
         },
         kPngBadBitDepth},
        {"palette at 16 bits",
         [] {
             // 16 is a valid depth in itself, so the error differs from the one for 12 bits: what
             // does not exist is the combination with a palette.
             return pngFile({ihdr(1, 1, 16, 3), kIend});
         },
         kPngNoConversion},
        {"colour type 1",
         [] {
             return pngFile({ihdr(1, 1, 8, 1), kIend});
         },
         kPngNoConversion},
        {"colour type 7",
         [] {
             return pngFile({ihdr(1, 1, 8, 7), kIend});
         },
         kPngNoConversion},
        {"30 no IEND",
         [] {
             return pngFile({ihdr(2, 1, 8, 0), idat({0, 1, 2})});
         },
         30},
        {"35 cut inside a chunk",
         [] { return Bytes(kGrey2x1.begin(), kGrey2x1.end() - kIend.size() - 6); }, 35},
        {"63 chunk length above 2^31 - 1",
         [] {
             Bytes file = pngFile({ihdr(2, 1, 8, 0), chunk("tEXt", {1, 2, 3}), kIend});
             // Offset 33 follows the 8 signature bytes and the 25 bytes of the IHDR chunk, so this
             // sets the top bit in the length of tEXt and turns 3 into 0x80000003.
             file[33] = 0x80;
             return file;
         },
         63},
        {"36 filter type 5",
         [] {
             // The filter types of PNG run from 0 to 4.
             return pngFile({ihdr(2, 1, 8, 0), idat({5, 1, 2}), kIend});
         },
         36},
        {"36 filter type of a later row",
         [] {
             // The first row uses the valid type 4, so the error has to come from the 9 in front
             // of the second.
             return pngFile({ihdr(1, 2, 8, 0), idat({4, 1, 9, 1}), kIend});
         },
         36},
        {"38 palette of 257 entries",
         [] {
             // 771 bytes are 257 entries of three bytes, one more than an 8-bit index can reach.
             return pngFile({ihdr(1, 1, 8, 3), chunk("PLTE", Bytes(771, 0)), kIend});
         },
         38},
        {"39 tRNS before PLTE",
         [&] {
             return pngFile({ihdr(1, 1, 8, 3), chunk("tRNS", {0}), plte2, idat({0, 0}), kIend});
         },
         39},
        {"39 tRNS longer than the palette",
         [&] {
             return pngFile({ihdr(1, 1, 8, 3), plte2, chunk("tRNS", {0, 0, 0}), kIend});
         },
         39},
        {"40 grey tRNS of 3 bytes",
         [] {
             return pngFile({ihdr(1, 1, 8, 0), chunk("tRNS", {0, 0, 0}), kIend});
         },
         40},
        {"41 RGB tRNS of 2 bytes",
         [] {
             return pngFile({ihdr(1, 1, 8, 2), chunk("tRNS", {0, 0}), kIend});
         },
         41},
        {"42 tRNS of an RGBA image",
         [] {
             // An RGBA image already has an alpha sample in each pixel and can have no tRNS chunk.
             return pngFile({ihdr(1, 1, 8, 6), chunk("tRNS", {0, 0}), kIend});
         },
         42},
        {"46 index beyond the palette at 8 bits",
         [&] {
             return pngFile({ihdr(2, 1, 8, 3), plte2, idat({0, 1, 2}), kIend});
         },
         46},
        {"47 index beyond the palette at 2 bits",
         [&] {
             // 0x60 holds the indices 1 and 2, and with two palette entries only the first is
             // valid. The same fault has the code 46 at 8 bits and 47 below that.
             return pngFile({ihdr(2, 1, 2, 3), plte2, idat({0, 0x60}), kIend});
         },
         47},
        {"47 palette image without PLTE",
         [] {
             // Without a PLTE chunk the palette is empty, so even index 0 lies beyond it.
             return pngFile({ihdr(1, 1, 1, 3), idat({0, 0}), kIend});
         },
         47},
        {"69 unknown critical chunk",
         [] {
             // The capital first letter marks the chunk as critical, so it must not be skipped
             // like an ancillary one.
             return pngFile({ihdr(1, 1, 8, 0), chunk("ABCD", {}), idat({0, 0}), kIend});
         },
         69},
        {"53 no image data",
         [] {
             return pngFile({ihdr(1, 1, 8, 0), kIend});
         },
         53},
        {"inflate errors are passed on",
         [] {
             // The zlib header 0x7801 is valid, and the low three bits of 0x07 announce a final
             // block of type 3, which the inflater reports as 20.
             return pngFile({ihdr(1, 1, 8, 0), chunk("IDAT", {0x78, 0x01, 0x07}), kIend});
         },
         20},
    };
    for (const PngErrorCase& c : cases) EXPECT_EQ(decode(c.file()).info.error, c.error) << c.name;

    PngInfo info;
    Bytes out;
    // A null pointer with a size and a valid pointer with size 0 both count as no input.
    decodePng(info, out, nullptr, 100);
    EXPECT_EQ(info.error, 48u);
    decodePng(info, out, kGrey2x1.data(), 0);
    EXPECT_EQ(info.error, 48u);
}

// Faults a faithful decoder would have on hostile headers: each is refused before any buffer
// is sized from the header or any byte read past the decompressed data.
TEST(Png, ScanlinesCutShortAreAnErrorNotAReadPastTheData) {
    // Two of four rows, and a whole image whose data stops inside its last scanline.
    EXPECT_EQ(
        decode(pngFile({ihdr(4, 4, 8, 0), idat({0, 1, 2, 3, 4, 0, 1, 2, 3, 4}), kIend})).info.error,
        kPngDataTooShort);
    // One row of two pixels at 8 bytes each needs 17 bytes with its filter type, and 16 are given.
    EXPECT_EQ(decode(pngFile({ihdr(2, 1, 16, 6), idat(Bytes(16, 0)), kIend})).info.error,
              kPngDataTooShort);
    // The passes of a 3 x 3 image have six rows in all, each with a filter type and one byte of
    // pixels, so 12 bytes are needed and 4 are present.
    EXPECT_EQ(decode(pngFile({ihdr(3, 3, 1, 0, 1), idat({0, 0, 0, 0}), kIend})).info.error,
              kPngDataTooShort);
}

TEST(Png, TinyFilesCannotAskForHugeImages) {
    // Big-endian sizes read as unsigned 32-bit, and width x height computed in 64 bits.
    Decoded d = decode(pngFile({ihdr(0x80000001u, 1, 8, 0), idat({0}), kIend}));
    EXPECT_EQ(d.info.width, 0x80000001u);
    EXPECT_EQ(d.info.error, kPngTooLarge);
    // 65536 * 65536 is 2^32, which would become 0 in 32 bits and look like a tiny image.
    EXPECT_EQ(decode(pngFile({ihdr(65536, 65536, 8, 6), idat({0}), kIend})).info.error,
              kPngTooLarge);
    // The product is 0 here, so a limit on the number of pixels alone would let this height
    // through.
    EXPECT_EQ(decode(pngFile({ihdr(0, 0xFFFFFFFFu, 8, 0), idat({0}), kIend})).info.error,
              kPngTooLarge);
    // At the cap, but with a tiny stream: refused once the stream runs dry.
    EXPECT_EQ(decode(pngFile({ihdr(8192, 8192, 16, 6), idat(Bytes(100, 0)), kIend})).info.error,
              kPngDataTooShort);
}

TEST(Png, ImagesWithoutPixelsDecodeEmpty) {
    // With no pixels to decode, a width or a height of 0 is a success with empty output, not an
    // error. The second image is interlaced and has no scanline bytes at all.
    Decoded d = decode(pngFile({ihdr(0, 3, 8, 0), idat({0, 0, 0}), kIend}));
    EXPECT_EQ(d.info.error, 0u);
    EXPECT_TRUE(d.rgba.empty());
    d = decode(pngFile({ihdr(5, 0, 1, 0, 1), idat({}), kIend}));
    EXPECT_EQ(d.info.error, 0u);
    EXPECT_TRUE(d.rgba.empty());
}

} // namespace
