// Canonical Huffman codes (RFC 1951 section 3.2.2) laid out as a flat binary tree.
//
// For an alphabet of n symbols the tree is 2 * n entries: node i owns entries 2i (bit 0) and
// 2i + 1 (bit 1), an entry below n is a leaf holding that symbol and any other entry points to
// node (entry - n). The inflater walks it one bit at a time, so no lookup tables are needed.
#include "font/inflate.h"

namespace {

constexpr uint32_t kUnfilled = 32767;
// Codes are walked with shifts of a 32-bit word, so no length may reach 32.
constexpr uint32_t kLongestCode = 31;
constexpr uint32_t kInvalidCodeSet = 55;

} // namespace

uint32_t buildTree(std::vector<uint32_t>& tree, const std::vector<uint32_t>& lengths,
                   uint32_t maxLength) {
    const uint32_t n = static_cast<uint32_t>(lengths.size());
    const uint32_t longest = maxLength < kLongestCode ? maxLength : kLongestCode;
    uint32_t count[kLongestCode + 2] = {};
    for (uint32_t len : lengths) {
        // A length the count table has no room for cannot be part of a valid code set.
        if (len > longest) return kInvalidCodeSet;
        ++count[len];
    }
    uint32_t nextCode[kLongestCode + 2] = {};
    count[0] = 0;
    for (uint32_t bits = 1; bits <= longest; ++bits)
        nextCode[bits] = (nextCode[bits - 1] + count[bits - 1]) << 1;
    std::vector<uint32_t> codes(n, 0);
    for (uint32_t s = 0; s < n; ++s)
        if (lengths[s] != 0) codes[s] = nextCode[lengths[s]]++;

    tree.assign(2 * static_cast<size_t>(n), kUnfilled);
    // The walk's node carries over between symbols; only storing a leaf returns to the root.
    // Comparing with n - 2 in unsigned arithmetic keeps a one-symbol alphabet usable, and the
    // node < n test keeps every entry index inside the tree.
    uint32_t node = 0;
    uint32_t nodes = 0;
    for (uint32_t s = 0; s < n; ++s) {
        const uint32_t len = lengths[s];
        for (uint32_t i = 0; i < len; ++i) {
            if (node > n - 2 || node >= n) return kInvalidCodeSet;
            const uint32_t bit = (codes[s] >> (len - i - 1)) & 1u;
            uint32_t& entry = tree[2 * static_cast<size_t>(node) + bit];
            if (entry == kUnfilled) {
                if (i + 1 == len) {
                    entry = s;
                    node = 0;
                } else {
                    ++nodes;
                    entry = n + nodes;
                    node = nodes;
                }
            } else {
                // A leaf here gives a huge node index, which the test above refuses.
                node = entry - n;
            }
        }
    }
    return 0;
}
