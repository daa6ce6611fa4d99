// Fuzz target for the zlib inflater, checked against the system zlib.
//
// The inflater never verifies the Adler-32 trailer and accepts incomplete code sets whose
// missing codes are never used, so it may succeed where zlib refuses; the other way round is
// a fault. Whenever zlib decodes the DEFLATE data of a stream whose header ours accepts, ours
// must decode it too, to the same bytes. The bounded form, which keeps only a prefix of the
// output and decodes the rest through its window, must report the same result as the
// unbounded one and keep exactly that prefix.
#include "font/inflate.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Keeps a pathological expansion from dominating a run; nothing larger is compared.
constexpr size_t kReferenceCap = 16u << 20;

bool headerAccepted(const uint8_t* data, size_t size) {
    if (size < 2) return false;
    const uint32_t cmf = data[0];
    const uint32_t flg = data[1];
    return (cmf * 256 + flg) % 31 == 0 && (cmf & 15) == 8 && (cmf >> 4) <= 7 && (flg & 32) == 0;
}

// Raw DEFLATE decoding by zlib of everything after the two header bytes; false when zlib
// refuses the data, runs out of input or passes the cap.
bool referenceInflate(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK) std::abort();
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    uint8_t chunk[1 << 14];
    int status = Z_OK;
    while (status == Z_OK && out.size() <= kReferenceCap) {
        stream.next_out = chunk;
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        out.insert(out.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
        if (status == Z_BUF_ERROR && stream.avail_in == 0) break;
    }
    inflateEnd(&stream);
    return status == Z_STREAM_END && out.size() <= kReferenceCap;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> input(data, data + size);
    // Output is written from index 0 whatever the array held before.
    std::vector<uint8_t> out(size % 97, 0x5A);
    const uint32_t error = decompressZlib(input, out);

    // The bound comes from the last byte, so it often falls inside the output.
    const size_t bound = size == 0 ? 0 : static_cast<size_t>(data[size - 1]) * 97;
    std::vector<uint8_t> prefix(size % 13, 0x3C);
    if (decompressZlib(input, prefix, bound) != error) std::abort();
    if (error == 0 && (prefix.size() != std::min(bound, out.size()) ||
                       !std::equal(prefix.begin(), prefix.end(), out.begin())))
        std::abort();

    if (!headerAccepted(data, size)) return 0;

    std::vector<uint8_t> expected;
    if (!referenceInflate(data + 2, size - 2, expected)) return 0;
    if (error != 0 || out != expected) std::abort();
    return 0;
}
