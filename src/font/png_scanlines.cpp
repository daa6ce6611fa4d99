// Scanline reconstruction: reversing the five filters of PNG filter method 0 and undoing
// Adam7 interlacing.
//
// Whole-byte pixels are reconstructed in place in the output, each row's prior line being the
// row above it there. Pixels below 8 bits are packed in the output without row padding, so
// their rows (and the rows of every interlace pass) go through two line buffers that swap
// roles after each row.
#include "font/png_stages.h"

#include <cstdlib>
#include <utility>

namespace {

struct Pass {
    uint32_t x, y, stepX, stepY;
    bool wholeImage; // not interlaced: rows are kept even without columns
};

const Pass kAdam7[7] = {{0, 0, 8, 8, false}, {4, 0, 8, 8, false}, {0, 4, 4, 8, false},
                        {2, 0, 4, 4, false}, {0, 2, 2, 4, false}, {1, 0, 2, 2, false},
                        {0, 1, 1, 2, false}};

const Pass kWholeImage = {0, 0, 1, 1, true};

uint64_t passSize(uint32_t size, uint32_t offset, uint32_t step) {
    if (size <= offset) return 0;
    return (static_cast<uint64_t>(size) - offset + step - 1) / step;
}

uint64_t lineBytes(uint64_t width, uint32_t bpp) {
    return (width * bpp + 7) / 8;
}

uint8_t paeth(int32_t a, int32_t b, int32_t c) {
    const int32_t p = a + b - c;
    const int32_t pa = std::abs(p - a);
    const int32_t pb = std::abs(p - b);
    const int32_t pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
    if (pb <= pc) return static_cast<uint8_t>(b);
    return static_cast<uint8_t>(c);
}

// Reverses one filter into recon. `prior` is null for a pass's first row, whose prior bytes
// count as 0, as do the bytes left of the row start; sums wrap modulo 256 as PNG defines.
uint32_t unfilterLine(uint8_t* recon, const uint8_t* scanline, const uint8_t* prior,
                      uint32_t filterType, uint64_t length, uint64_t left) {
    if (filterType > 4) return 36;
    for (uint64_t i = 0; i < length; ++i) {
        const uint32_t a = i >= left ? recon[i - left] : 0;
        const uint32_t b = prior != nullptr ? prior[i] : 0;
        const uint32_t c = i >= left && prior != nullptr ? prior[i - left] : 0;
        uint32_t predictor = 0;
        switch (filterType) {
        case 1: predictor = a; break;
        case 2: predictor = b; break;
        case 3: predictor = (a + b) / 2; break;
        case 4:
            predictor =
                paeth(static_cast<int32_t>(a), static_cast<int32_t>(b), static_cast<int32_t>(c));
            break;
        default: break;
        }
        recon[i] = static_cast<uint8_t>(scanline[i] + predictor);
    }
    return 0;
}

uint32_t bitAt(const uint8_t* bytes, uint64_t bit) {
    return (bytes[bit >> 3] >> (7 - (bit & 7))) & 1u;
}

void setBit(uint8_t* bytes, uint64_t bit) {
    bytes[bit >> 3] |= static_cast<uint8_t>(0x80u >> (bit & 7));
}

// Scatters one reconstructed row of a pass into the image; `out` starts zero-filled, so only
// set bits need writing.
void placeRow(const PngInfo& info, const Pass& pass, uint64_t row, uint64_t columns,
              const uint8_t* line, uint32_t bpp, std::vector<uint8_t>& out) {
    const uint64_t y = pass.y + row * pass.stepY;
    if (bpp >= 8) {
        const uint64_t bytes = bpp / 8;
        for (uint64_t x = 0; x < columns; ++x) {
            const uint64_t pixel = y * info.width + pass.x + x * pass.stepX;
            for (uint64_t k = 0; k < bytes; ++k) out[pixel * bytes + k] = line[x * bytes + k];
        }
        return;
    }
    for (uint64_t x = 0; x < columns; ++x) {
        const uint64_t pixel = y * info.width + pass.x + x * pass.stepX;
        for (uint32_t k = 0; k < bpp; ++k)
            if (bitAt(line, x * bpp + k)) setBit(out.data(), pixel * bpp + k);
    }
}

// Reconstructs the rows of one pass starting at `offset` in data; returns the filter error.
uint32_t reconstructPass(const PngInfo& info, const Pass& pass, const std::vector<uint8_t>& data,
                         uint64_t& offset, std::vector<uint8_t>& out) {
    const uint32_t bpp = pngBitsPerPixel(info);
    const uint64_t columns = passSize(info.width, pass.x, pass.stepX);
    const uint64_t rows = passSize(info.height, pass.y, pass.stepY);
    // An interlace pass with no columns has no scanlines; an image without columns still has
    // one filter-type byte per row.
    if (rows == 0 || (columns == 0 && !pass.wholeImage)) return 0;
    const uint64_t length = lineBytes(columns, bpp);
    const uint64_t left = (bpp + 7) / 8;
    const bool inPlace = bpp >= 8 && pass.wholeImage;
    std::vector<uint8_t> current(inPlace ? 0 : static_cast<size_t>(length));
    std::vector<uint8_t> previous(current.size());
    for (uint64_t row = 0; row < rows; ++row) {
        const uint32_t filterType = data[offset];
        const uint8_t* scanline = data.data() + offset + 1;
        offset += 1 + length;
        if (inPlace) {
            uint8_t* recon = out.data() + row * length;
            const uint8_t* prior = row > 0 ? recon - length : nullptr;
            if (uint32_t error = unfilterLine(recon, scanline, prior, filterType, length, left))
                return error;
            continue;
        }
        const uint8_t* prior = row > 0 ? previous.data() : nullptr;
        if (uint32_t error =
                unfilterLine(current.data(), scanline, prior, filterType, length, left))
            return error;
        placeRow(info, pass, row, columns, current.data(), bpp, out);
        std::swap(current, previous);
    }
    return 0;
}

} // namespace

uint32_t pngBitsPerPixel(const PngInfo& info) {
    switch (info.colourType) {
    case 2: return 3 * info.bitDepth;
    case 4: return 2 * info.bitDepth;
    case 6: return 4 * info.bitDepth;
    default: return info.bitDepth;
    }
}

uint64_t pngScanlineBytes(const PngInfo& info) {
    const uint32_t bpp = pngBitsPerPixel(info);
    const Pass* passes = info.interlaceMethod == 1 ? kAdam7 : &kWholeImage;
    const int count = info.interlaceMethod == 1 ? 7 : 1;
    uint64_t total = 0;
    for (int i = 0; i < count; ++i) {
        const uint64_t columns = passSize(info.width, passes[i].x, passes[i].stepX);
        const uint64_t rows = passSize(info.height, passes[i].y, passes[i].stepY);
        if (columns != 0 || passes[i].wholeImage) total += rows * (1 + lineBytes(columns, bpp));
    }
    return total;
}

uint32_t reconstructScanlines(const PngInfo& info, const std::vector<uint8_t>& data,
                              std::vector<uint8_t>& out) {
    uint64_t offset = 0;
    if (info.interlaceMethod != 1) return reconstructPass(info, kWholeImage, data, offset, out);
    for (const Pass& pass : kAdam7)
        if (uint32_t error = reconstructPass(info, pass, data, offset, out)) return error;
    return 0;
}
