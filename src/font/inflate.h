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

// The same with the output bounded: out keeps only the first maxOutput bytes produced, so a
// small stream cannot make out huge, while the rest of the stream is still decoded (through a
// 32 KiB window) and every error in it is reported as without the bound.
uint32_t decompressZlib(const std::vector<uint8_t>& input, std::vector<uint8_t>& out,
                        size_t maxOutput);
uint32_t inflate(const std::vector<uint8_t>& input, size_t start, std::vector<uint8_t>& out,
                 size_t maxOutput);

// Error codes for streams that would otherwise reach outside the output or the code lengths.
constexpr uint32_t kInflateRepeatWithoutPrevious = 17; // code-length 16 as the first length
constexpr uint32_t kInflateDistanceTooFar = 19; // back-reference before the start of the output
