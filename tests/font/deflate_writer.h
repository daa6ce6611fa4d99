// A bit writer for hand-built DEFLATE streams in the decoder tests: fields least significant
// bit first, Huffman codes most significant bit first, as RFC 1951 packs them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct BitWriter {
    std::vector<uint8_t> bytes;
    uint64_t bits = 0;

    void put(uint32_t value, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i, ++bits) {
            if (bits % 8 == 0) bytes.push_back(0);
            bytes.back() |= static_cast<uint8_t>(((value >> i) & 1u) << (bits % 8));
        }
    }
    void code(uint32_t value, uint32_t length) {
        for (uint32_t i = length; i-- > 0;) put((value >> i) & 1u, 1);
    }
    void align() { bits = (bits + 7) / 8 * 8; }
    void byte(uint8_t value) {
        align();
        put(value, 8);
    }

    // A symbol of the fixed literal/length code.
    void fixed(uint32_t symbol) {
        if (symbol <= 143)
            code(0x30 + symbol, 8);
        else if (symbol <= 255)
            code(0x190 + symbol - 144, 9);
        else if (symbol <= 279)
            code(symbol - 256, 7);
        else
            code(0xC0 + symbol - 280, 8);
    }
    // A block header: BFINAL then BTYPE.
    void header(bool final, uint32_t type) {
        put(final ? 1 : 0, 1);
        put(type, 2);
    }
};

// Canonical Huffman codes for the given lengths, for writing symbols of a dynamic block.
inline std::vector<uint32_t> canonicalCodes(const std::vector<uint32_t>& lengths) {
    uint32_t count[16] = {};
    for (uint32_t len : lengths) ++count[len];
    count[0] = 0;
    uint32_t next[16] = {};
    for (int bits = 1; bits < 16; ++bits) next[bits] = (next[bits - 1] + count[bits - 1]) << 1;
    std::vector<uint32_t> codes(lengths.size(), 0);
    for (size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s] != 0) codes[s] = next[lengths[s]]++;
    return codes;
}

// The code-length code of the hand-built dynamic blocks: complete, every symbol present,
// 9 to 14 of length 5 and the others of length 4.
inline const std::vector<uint32_t>& codeLengthLengths() {
    static const std::vector<uint32_t> lengths = {4, 4, 4, 4, 4, 4, 4, 4, 4, 5,
                                                  5, 5, 5, 5, 5, 4, 4, 4, 4};
    return lengths;
}

// Writes code-length symbol s (a length 0 to 15, or repeat code 16, 17 or 18).
inline void lengthSymbol(BitWriter& w, uint32_t s) {
    static const std::vector<uint32_t> codes = canonicalCodes(codeLengthLengths());
    w.code(codes[s], codeLengthLengths()[s]);
}

// Starts a dynamic block with the code-length code above.
inline void startDynamic(BitWriter& w, bool final, uint32_t hlit, uint32_t hdist) {
    static const uint32_t order[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                       11, 4,  12, 3, 13, 2, 14, 1, 15};
    w.header(final, 2);
    w.put(hlit - 257, 5);
    w.put(hdist - 1, 5);
    w.put(19 - 4, 4);
    for (uint32_t s : order) w.put(codeLengthLengths()[s], 3);
}

// Wraps raw DEFLATE data in a zlib header (deflate, 32 KiB window) with no trailer.
inline std::vector<uint8_t> zlibWrap(const std::vector<uint8_t>& deflate) {
    std::vector<uint8_t> stream(deflate.size() + 2);
    stream[0] = 0x78;
    stream[1] = 0x01;
    for (size_t i = 0; i < deflate.size(); ++i) stream[i + 2] = deflate[i];
    return stream;
}
