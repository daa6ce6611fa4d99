// The PNG writer: the column-major canvas comes back row by row with every channel in place.
#include "render/png_writer.h"
#include "run_renderer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The colours differ in each channel, and 0x123456 has three different bytes, so swapped channels
// would show.
TEST(PngWriter, WritesTheCanvasRowByRow) {
    // 3 x 2, column-major with stride 2: word x * 2 + y.
    const uint32_t canvas[6] = {0x000000, 0x123456, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    ScratchFolder folder;
    const std::string path = folder.path + "/canvas.png";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::string error;
    ASSERT_TRUE(writeCanvasPng(file, canvas, 3, 2, error)) << error;
    // Closing writes out what stdio still buffers, so it has to come before the picture is read
    // back.
    std::fclose(file);

    Picture picture;
    ASSERT_TRUE(readPicture(path, picture));
    ASSERT_EQ(picture.width, 3u);
    ASSERT_EQ(picture.height, 2u);
    // For x = 1, y = 0 the canvas word is 2, 0xFF0000; reading the canvas row by row would take
    // word 1 instead.
    for (uint32_t x = 0; x < 3; ++x)
        for (uint32_t y = 0; y < 2; ++y)
            EXPECT_EQ(picture.pixel(x, y), canvas[x * 2 + y]) << x << "," << y;
}

TEST(PngWriter, RefusesAnEmptyCanvasAndAFullDisk) {
    const uint32_t canvas[1] = {0};
    std::string error;
    FILE* sink = std::fopen("/dev/null", "wb");
    ASSERT_NE(sink, nullptr);
    EXPECT_FALSE(writeCanvasPng(sink, canvas, 0, 1, error));
    EXPECT_FALSE(error.empty());
    std::fclose(sink);

    FILE* full = std::fopen("/dev/full", "wb");
    if (full == nullptr) GTEST_SKIP() << "no /dev/full here";
    error.clear();
    EXPECT_FALSE(writeCanvasPng(full, canvas, 1, 1, error));
    // The system's reason, not libpng's "Write Error".
    EXPECT_EQ(error, std::strerror(ENOSPC));
    std::fclose(full);
}

} // namespace
