// Fuzz target for the PNG decoder.
//
// Any bytes must decode without fault to an error code or to exactly width x height RGBA
// pixels. The input is decoded a second time into an output that already holds bytes, and
// both runs must agree: a result that depends on stale output or on memory the decoder never
// wrote shows up as a difference.
#include "font/png.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PngInfo info;
    std::vector<uint8_t> out;
    decodePng(info, out, data, size);
    if (info.error == 0 && out.size() != static_cast<uint64_t>(info.width) * info.height * 4)
        std::abort();

    PngInfo again;
    std::vector<uint8_t> second(64, 0xC3);
    decodePng(again, second, data, size);
    if (again.error != info.error || again.width != info.width || again.height != info.height)
        std::abort();
    if (info.error == 0 && second != out) std::abort();
    return 0;
}
