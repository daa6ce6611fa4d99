// zlib (RFC 1950) and DEFLATE (RFC 1951) decompression with flat bit-by-bit Huffman trees.
// Every problem is a numeric error code; 0 is success.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

uint32_t decompressZlib(const std::vector<uint8_t>& input, std::vector<uint8_t>& out);
uint32_t inflate(const std::vector<uint8_t>& input, size_t start, std::vector<uint8_t>& out);
// Builds a flat tree of 2 * lengths.size() entries; 0, or 55 for an invalid code set.
uint32_t buildTree(std::vector<uint32_t>& tree, const std::vector<uint32_t>& lengths,
                   uint32_t maxLength);
