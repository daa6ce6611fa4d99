// Conformance over the PngSuite images: every valid image decodes to the RGBA pixels libpng
// gives for it (8-bit RGBA, no gamma correction, palette and low-bit grey expanded, tRNS as
// alpha, 16-bit samples cut to their high byte), and every damaged image ("x" names) fails.
//
// Damaged images that decode by design, because the decoder never compares CRCs:
//   xcsn0g01  wrong IDAT CRC
//   xhdn0g08  wrong IHDR CRC
// No valid image of the suite decodes differently from libpng.
#include "font/png.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

const std::set<std::string> kDamageOnlyInCrc = {"xcsn0g01", "xhdn0g08"};

std::vector<uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct MemoryReader {
    const std::vector<uint8_t>* bytes;
    size_t pos;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (count > reader->bytes->size() - reader->pos) png_error(png, "read past the end");
    std::memcpy(out, reader->bytes->data() + reader->pos, count);
    reader->pos += count;
}

void failQuietly(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void warnQuietly(png_structp, png_const_charp) {}

// The reference decoding. Every object with a destructor exists before setjmp, so the jump
// skips none.
bool decodeWithLibpng(const std::vector<uint8_t>& file, std::vector<uint8_t>& rgba, uint32_t& width,
                      uint32_t& height) {
    MemoryReader reader{&file, 0};
    std::vector<png_bytep> rows;
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failQuietly, warnQuietly);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, readFromMemory);
    // Our decoder never compares CRCs; the images damaged only there are compared as drawn.
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) png_error(png, "not RGBA");
    rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    rows.resize(height);
    for (uint32_t y = 0; y < height; ++y)
        rows[y] = rgba.data() + static_cast<size_t>(y) * width * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

std::vector<std::string> suiteImages() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(KORVANE_PNGSUITE_DIR, error))
        if (entry.path().extension() == ".png") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

class PngSuiteTest : public ::testing::TestWithParam<std::string> {};

TEST_P(PngSuiteTest, MatchesLibpngOrFails) {
    const std::string name = GetParam();
    const std::vector<uint8_t> file =
        readFile(std::filesystem::path(KORVANE_PNGSUITE_DIR) / (name + ".png"));
    ASSERT_FALSE(file.empty());
    PngInfo info;
    std::vector<uint8_t> ours;
    decodePng(info, ours, file.data(), file.size());

    if (name[0] == 'x' && kDamageOnlyInCrc.count(name) == 0) {
        EXPECT_NE(info.error, 0u);
        return;
    }
    std::vector<uint8_t> reference;
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(decodeWithLibpng(file, reference, width, height));
    ASSERT_EQ(info.error, 0u);
    EXPECT_EQ(info.width, width);
    EXPECT_EQ(info.height, height);
    ASSERT_EQ(ours.size(), reference.size());
    const auto mismatch = std::mismatch(ours.begin(), ours.end(), reference.begin());
    EXPECT_TRUE(mismatch.first == ours.end())
        << "first difference at byte " << (mismatch.first - ours.begin()) << ": "
        << int(*mismatch.first) << " against libpng's " << int(*mismatch.second);
}

TEST(PngSuite, IsPresent) {
    EXPECT_GT(suiteImages().size(), 150u);
}

INSTANTIATE_TEST_SUITE_P(Images, PngSuiteTest, ::testing::ValuesIn(suiteImages()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                             return param.param;
                         });

} // namespace
