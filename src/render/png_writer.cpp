// The canvas to PNG through libpng's simplified API, which handles its own errors without
// setjmp in our code. The canvas is stored column by column, so the rows are gathered into a
// row-major RGB buffer first.
#include "render/png_writer.h"

#include <png.h>

#include <cstring>
#include <vector>

bool writeCanvasPng(FILE* file, const uint32_t* canvas, int32_t width, int32_t height,
                    std::string& error) {
    if (width <= 0 || height <= 0) {
        error = "the canvas has no pixels";
        return false;
    }
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    std::vector<uint8_t> rgb(w * h * 3);
    for (size_t y = 0; y < h; ++y) {
        uint8_t* row = &rgb[y * w * 3];
        for (size_t x = 0; x < w; ++x) {
            const uint32_t word = canvas[x * h + y];
            row[x * 3] = static_cast<uint8_t>(word >> 16);
            row[x * 3 + 1] = static_cast<uint8_t>(word >> 8);
            row[x * 3 + 2] = static_cast<uint8_t>(word);
        }
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    const int ok = png_image_write_to_stdio(&image, file, 0, rgb.data(), 0, nullptr);
    if (ok == 0) error = image.message[0] != '\0' ? image.message : "libpng could not write";
    png_image_free(&image);
    if (ok != 0 && std::fflush(file) != 0) {
        error = "could not write the file";
        return false;
    }
    return ok != 0;
}
