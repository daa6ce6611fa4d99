// The canvas to PNG through libpng's simplified API, which handles its own errors without
// setjmp in our code. The canvas is stored column by column, so the rows are gathered into a
// row-major RGB buffer first.
#include "render/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstring>
#include <vector>

bool writeCanvasPng(FILE* file, const uint32_t* canvas, int32_t width, int32_t height,
                    std::string& error, int32_t scale) {
    if (width <= 0 || height <= 0 || scale <= 0) {
        error = "the canvas has no pixels";
        return false;
    }
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    const size_t s = static_cast<size_t>(scale), rowBytes = w * s * 3;
    std::vector<uint8_t> rgb(rowBytes * h * s);
    for (size_t y = 0; y < h; ++y) {
        uint8_t* row = &rgb[y * s * rowBytes];
        for (size_t x = 0; x < w; ++x) {
            const uint32_t word = canvas[x * h + y];
            for (size_t k = 0; k < s; ++k) {
                uint8_t* pixel = row + (x * s + k) * 3;
                pixel[0] = static_cast<uint8_t>(word >> 16);
                pixel[1] = static_cast<uint8_t>(word >> 8);
                pixel[2] = static_cast<uint8_t>(word);
            }
        }
        for (size_t k = 1; k < s; ++k) std::memcpy(row + k * rowBytes, row, rowBytes);
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w * s);
    image.height = static_cast<png_uint_32>(h * s);
    image.format = PNG_FORMAT_RGB;
    errno = 0;
    const int ok = png_image_write_to_stdio(&image, file, 0, rgb.data(), 0, nullptr);
    // A write that failed leaves the stream's error flag, and the system's reason is the one
    // to give ("No space left on device"), not libpng's "Write Error".
    const int writeError = errno;
    if (ok == 0)
        error = std::ferror(file) && writeError != 0 ? std::strerror(writeError)
                : image.message[0] != '\0'           ? image.message
                                                     : "libpng could not write";
    png_image_free(&image);
    if (ok != 0 && std::fflush(file) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return ok != 0;
}
