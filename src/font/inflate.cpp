// The zlib wrapper and the DEFLATE block decoder.
//
// One Inflater record per decompression holds the bit reader, the three trees and the output
// cursor. Every read is preceded by a test against the end of the input, so a truncated or
// hostile stream ends with an error code and never reads a byte outside the input. The
// Adler-32 trailer is not checked.
//
// Output goes straight into the caller's array, grown geometrically and trimmed at the end.
// Past an optional bound the bytes go only into a 32 KiB window, the farthest a distance can
// reach, so the stream is still decoded to its end while the array stays at the bound.
#include "font/inflate.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr uint32_t kLiteralSymbols = 288;
constexpr uint32_t kDistanceSymbols = 32;
constexpr uint32_t kCodeLengthSymbols = 19;
constexpr uint32_t kEndOfBlock = 256;
constexpr size_t kWindowSize = 32768;

const uint32_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const uint32_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                   2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const uint32_t kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                    33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint32_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                     6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
const uint32_t kCodeLengthOrder[kCodeLengthSymbols] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                       11, 4,  12, 3, 13, 2, 14, 1, 15};

struct Inflater {
    const std::vector<uint8_t>& input;
    std::vector<uint8_t>& out;
    uint64_t bit;    // next bit to read, counted from the start of the input
    uint64_t endBit; // input size in bits
    uint64_t pos;    // bytes produced so far
    size_t limit;    // bytes kept in out
    std::vector<uint8_t> window;
    std::vector<uint32_t> literalTree;
    std::vector<uint32_t> distanceTree;
    std::vector<uint32_t> codeLengthTree;
};

bool hasBits(const Inflater& z, uint64_t count) {
    return z.endBit - z.bit >= count;
}

// Callers test hasBits first; fields come least significant bit first.
uint32_t readBits(Inflater& z, uint32_t count) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < count; ++i, ++z.bit)
        value |= static_cast<uint32_t>((z.input[z.bit >> 3] >> (z.bit & 7)) & 1u) << i;
    return value;
}

// Walks the tree from the root, one bit per step; 10 when the input runs out, 11 when the bits
// lead to a code the set does not define.
uint32_t decodeSymbol(Inflater& z, const std::vector<uint32_t>& tree, uint32_t& symbol) {
    const uint32_t n = static_cast<uint32_t>(tree.size() / 2);
    uint32_t node = 0;
    for (;;) {
        if (!hasBits(z, 1)) return 10;
        const uint32_t bit = readBits(z, 1);
        if (node >= n) return 11;
        const uint32_t entry = tree[2 * static_cast<size_t>(node) + bit];
        if (entry < n) {
            symbol = entry;
            return 0;
        }
        node = entry - n;
    }
}

// Grows out to `target` bytes, but never past the bound, once `end` reaches its size; bytes
// at and beyond the bound live in the window.
void reserveOutput(Inflater& z, uint64_t end, uint64_t target) {
    if (z.pos < z.limit && end >= z.out.size())
        z.out.resize(static_cast<size_t>(std::min<uint64_t>(target, z.limit)));
}

void putByte(Inflater& z, uint8_t value) {
    if (z.pos < z.limit)
        z.out[static_cast<size_t>(z.pos)] = value;
    else
        z.window[static_cast<size_t>(z.pos % kWindowSize)] = value;
    ++z.pos;
}

uint8_t byteAt(const Inflater& z, uint64_t at) {
    if (at < z.limit) return z.out[static_cast<size_t>(at)];
    return z.window[static_cast<size_t>(at % kWindowSize)];
}

void fixedTrees(Inflater& z) {
    std::vector<uint32_t> lengths(kLiteralSymbols);
    for (uint32_t s = 0; s < kLiteralSymbols; ++s)
        lengths[s] = s <= 143 ? 8 : s <= 255 ? 9 : s <= 279 ? 7 : 8;
    // The fixed code set is valid, so the results need no test.
    buildTree(z.literalTree, lengths, 15);
    buildTree(z.distanceTree, std::vector<uint32_t>(kDistanceSymbols, 5), 15);
}

uint32_t dynamicTrees(Inflater& z) {
    if (!hasBits(z, 14)) return 49;
    const uint32_t hlit = readBits(z, 5) + 257;
    const uint32_t hdist = readBits(z, 5) + 1;
    const uint32_t hclen = readBits(z, 4) + 4;
    if (!hasBits(z, 3 * static_cast<uint64_t>(hclen))) return 49;
    std::vector<uint32_t> codeLengths(kCodeLengthSymbols, 0);
    for (uint32_t i = 0; i < hclen; ++i) codeLengths[kCodeLengthOrder[i]] = readBits(z, 3);
    if (uint32_t error = buildTree(z.codeLengthTree, codeLengths, 7)) return error;

    // Literal/length lengths first, distance lengths after them, in one run.
    const uint32_t total = hlit + hdist;
    std::vector<uint32_t> lengths(total, 0);
    uint32_t i = 0;
    while (i < total) {
        uint32_t symbol = 0;
        if (uint32_t error = decodeSymbol(z, z.codeLengthTree, symbol)) return error;
        if (symbol <= 15) {
            lengths[i++] = symbol;
            continue;
        }
        uint32_t repeat = 0;
        uint32_t value = 0;
        if (symbol == 16) {
            if (i == 0) return kInflateRepeatWithoutPrevious;
            if (!hasBits(z, 2)) return 50;
            repeat = 3 + readBits(z, 2);
            if (total - i < repeat) return 13;
            value = lengths[i - 1];
        } else if (symbol == 17) {
            if (!hasBits(z, 3)) return 50;
            repeat = 3 + readBits(z, 3);
            if (total - i < repeat) return 14;
        } else if (symbol == 18) {
            if (!hasBits(z, 7)) return 50;
            repeat = 11 + readBits(z, 7);
            if (total - i < repeat) return 15;
        } else {
            return 16;
        }
        for (uint32_t k = 0; k < repeat; ++k) lengths[i++] = value;
    }
    std::vector<uint32_t> literalLengths(kLiteralSymbols, 0);
    std::vector<uint32_t> distanceLengths(kDistanceSymbols, 0);
    std::copy(lengths.begin(), lengths.begin() + hlit, literalLengths.begin());
    std::copy(lengths.begin() + hlit, lengths.end(), distanceLengths.begin());
    if (literalLengths[kEndOfBlock] == 0) return 64;
    if (uint32_t error = buildTree(z.literalTree, literalLengths, 15)) return error;
    return buildTree(z.distanceTree, distanceLengths, 15);
}

uint32_t blockData(Inflater& z) {
    for (;;) {
        uint32_t symbol = 0;
        if (uint32_t error = decodeSymbol(z, z.literalTree, symbol)) return error;
        if (symbol < 256) {
            reserveOutput(z, z.pos, 2 * z.pos + 2);
            putByte(z, static_cast<uint8_t>(symbol));
            continue;
        }
        if (symbol == kEndOfBlock) return 0;
        // 286 and 287 have codes in the fixed set but no meaning; they are passed over.
        if (symbol > 285) continue;
        const uint32_t lengthIndex = symbol - 257;
        if (!hasBits(z, kLengthExtra[lengthIndex])) return 51;
        const uint32_t length = kLengthBase[lengthIndex] + readBits(z, kLengthExtra[lengthIndex]);
        uint32_t distanceSymbol = 0;
        if (uint32_t error = decodeSymbol(z, z.distanceTree, distanceSymbol)) return error;
        if (distanceSymbol > 29) return 18;
        if (!hasBits(z, kDistanceExtra[distanceSymbol])) return 51;
        const uint32_t distance =
            kDistanceBase[distanceSymbol] + readBits(z, kDistanceExtra[distanceSymbol]);
        if (distance > z.pos) return kInflateDistanceTooFar;
        reserveOutput(z, z.pos + length, 2 * (z.pos + length));
        // Byte by byte, so a copy longer than its distance repeats what it has just written.
        for (uint32_t k = 0; k < length; ++k) putByte(z, byteAt(z, z.pos - distance));
    }
}

uint32_t storedBlock(Inflater& z) {
    z.bit = (z.bit + 7) & ~static_cast<uint64_t>(7);
    const uint64_t p = z.bit >> 3;
    const uint64_t size = z.input.size();
    if (p > size || size - p < 4) return 52;
    const uint32_t len = z.input[p] | static_cast<uint32_t>(z.input[p + 1]) << 8;
    const uint32_t nlen = z.input[p + 2] | static_cast<uint32_t>(z.input[p + 3]) << 8;
    if (len + nlen != 65535) return 21;
    if (size - (p + 4) < len) return 23;
    reserveOutput(z, z.pos + len, z.pos + len);
    for (uint64_t k = 0; k < len; ++k) putByte(z, z.input[p + 4 + k]);
    z.bit = (p + 4 + len) * 8;
    return 0;
}

} // namespace

uint32_t inflate(const std::vector<uint8_t>& input, size_t start, std::vector<uint8_t>& out,
                 size_t maxOutput) {
    Inflater z{input,
               out,
               static_cast<uint64_t>(start) * 8,
               static_cast<uint64_t>(input.size()) * 8,
               0,
               maxOutput,
               {},
               {},
               {},
               {}};
    if (start > input.size()) z.bit = z.endBit;
    if (maxOutput != SIZE_MAX) z.window.resize(kWindowSize);
    for (;;) {
        // A block header is three bits; a stream that stops short of one is cut off.
        if (!hasBits(z, 3)) return 52;
        const uint32_t final = readBits(z, 1);
        const uint32_t type = readBits(z, 2);
        uint32_t error = 0;
        if (type == 0) {
            error = storedBlock(z);
        } else if (type == 1) {
            fixedTrees(z);
            error = blockData(z);
        } else if (type == 2) {
            error = dynamicTrees(z);
            if (error == 0) error = blockData(z);
        } else {
            error = 20;
        }
        if (error != 0) return error;
        if (final != 0) {
            out.resize(static_cast<size_t>(std::min<uint64_t>(z.pos, z.limit)));
            return 0;
        }
    }
}

uint32_t inflate(const std::vector<uint8_t>& input, size_t start, std::vector<uint8_t>& out) {
    return inflate(input, start, out, SIZE_MAX);
}

uint32_t decompressZlib(const std::vector<uint8_t>& input, std::vector<uint8_t>& out,
                        size_t maxOutput) {
    if (input.size() < 2) return 53;
    const uint32_t cmf = input[0];
    const uint32_t flg = input[1];
    if ((cmf * 256 + flg) % 31 != 0) return 24;
    if ((cmf & 15) != 8 || (cmf >> 4) > 7) return 25;
    if ((flg >> 5) & 1u) return 26;
    return inflate(input, 2, out, maxOutput);
}

uint32_t decompressZlib(const std::vector<uint8_t>& input, std::vector<uint8_t>& out) {
    return decompressZlib(input, out, SIZE_MAX);
}
