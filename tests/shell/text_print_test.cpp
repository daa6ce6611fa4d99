// Shell text without a window: the screen layer then keeps exactly W x H off-screen pixels,
// so a write outside the window is a heap overflow that the sanitizer build reports.
#include "shell/text_print.h"

#include "font/font.h"
#include "screen_reading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Checks where printText and printValue put their pixels and which position they return, and how
// valueToText spells numbers. The fixture starts from a blue 256 x 256 screen; tests print, then
// judge a copy of the screen against GlyphTable or through readText. Returned positions are split
// by unpack, which uses the screenHeight of that moment. The valueToText cases need no screen.
class PrintTextTest : public ::testing::Test {
  protected:
    void SetUp() override { useWindowSize(256, 256); }
    void useWindowSize(int32_t w, int32_t h) {
        // The size is set before the clear. Blue is never a text or background colour here, so a
        // blue pixel is one no print changed.
        screenWidth = w;
        screenHeight = h;
        clearScreen(colours::blue);
    }
};

// x and y of a packed position.
std::pair<int32_t, int32_t> unpack(int32_t packed) {
    // Undoes x * screenHeight + y: at height 256, 10264 gives (40, 24).
    return {packed / screenHeight, packed % screenHeight};
}

TEST_F(PrintTextTest, InkTakesTheForegroundAndBackgroundOnlyWhenOpaque) {
    printText("A", 16, 8, colours::yellow, false, colours::black);
    printText("A", 40, 8, colours::yellow, true, colours::black);
    const ScreenCopy s = copyScreen();
    // A glyph is 64 bytes, column by column, so column 2, row 5 is byte 21 of its block.
    const uint8_t* glyph = &GlyphTable['A' * 64];
    for (int32_t k = 0; k < 8; ++k) {
        for (int32_t r = 0; r < 8; ++r) {
            const bool ink = glyph[k * 8 + r] != 0;
            EXPECT_EQ(s.at(16 + k, 8 + r), wordOf(ink ? colours::yellow : colours::blue));
            EXPECT_EQ(s.at(40 + k, 8 + r), wordOf(ink ? colours::yellow : colours::black));
        }
    }
    // The row above and the 16-pixel gap between the two cells must stay blue, so neither print
    // spills over.
    EXPECT_TRUE(allOf(s, 0, 0, 256, 8, colours::blue));
    EXPECT_TRUE(allOf(s, 24, 8, 16, 8, colours::blue));
    EXPECT_EQ(readText(s, 16, 8, 1, colours::yellow), "A");
}

TEST_F(PrintTextTest, WrapsEveryThirtyTwoCharactersKeepingTheOffset) {
    const std::string text = "abcdefghijklmnopqrstuvwxyz012345!";
    const int32_t packed = printText(text, 3, 0, colours::white, true, colours::black);
    const ScreenCopy s = copyScreen();
    EXPECT_EQ(readText(s, 3, 0, 31, colours::white), text.substr(0, 31));
    // The 32nd character would reach x = 251 + 8 > 256, so it wraps to x = 3 on the next row.
    EXPECT_EQ(readText(s, 3, 8, 2, colours::white), "5!");
    EXPECT_EQ(unpack(packed), std::make_pair(19, 8));
}

TEST_F(PrintTextTest, ThirtyThirdCharacterFromXZeroStartsTheNextRow) {
    // Thirty-two cells fill x = 0 to 255 exactly, so only the "y" moves down, from y = 16 to 24.
    const int32_t packed =
        printText(std::string(32, 'x') + "y", 0, 16, colours::white, false, colours::black);
    const ScreenCopy s = copyScreen();
    EXPECT_EQ(readText(s, 0, 24, 1, colours::white), "y");
    EXPECT_EQ(unpack(packed), std::make_pair(8, 24));
}

TEST_F(PrintTextTest, PackedPositionOfATextEndingAtTheRightEdgeIsTheNextRow) {
    // Two cells from 240 end at 256, just outside, so the result is already wrapped to x = 0, y =
    // 8 + 8.
    EXPECT_EQ(unpack(printText("ab", 240, 8, colours::white, false, colours::black)),
              std::make_pair(0, 16));
    // An empty text draws nothing and gives its start back.
    EXPECT_EQ(printText("", 40, 24, colours::white, true, colours::black), 40 * 256 + 24);
    EXPECT_TRUE(allOf(copyScreen(), 0, 24, 256, 8, colours::blue));
}

TEST_F(PrintTextTest, TextPastTheBottomStartsAgainAtTheTop) {
    // The "p" still fits across, since 248 + 8 = 256; the wrap after it takes y to 258, below the
    // last row.
    const int32_t packed = printText("pq", 248, 250, colours::white, true, colours::black);
    const ScreenCopy s = copyScreen();
    // 'p' is clipped to its top six rows; 'q' goes on at (0, 258 mod 8).
    EXPECT_EQ(readText(s, 0, 2, 1, colours::white), "q");
    EXPECT_EQ(unpack(packed), std::make_pair(8, 2));
}

TEST_F(PrintTextTest, ClipsPixelByPixelAtEveryEdge) {
    useWindowSize(64, 64);
    // A character is drawn where the text starts, even partly outside; wrapping applies only when
    // moving on to the next position.
    printText("M", -4, -3, colours::white, true, colours::black);
    printText("M", 60, 61, colours::white, true, colours::black);
    printText("W", 20, 30, colours::white, true, colours::black);
    const ScreenCopy s = copyScreen();
    const uint8_t* glyph = &GlyphTable['M' * 64];
    // From (-4, -3) the visible part is columns 4 to 7 and rows 3 to 7, which land at the window's
    // origin.
    for (int32_t k = 4; k < 8; ++k)
        for (int32_t r = 3; r < 8; ++r)
            EXPECT_EQ(s.at(k - 4, r - 3),
                      wordOf(glyph[k * 8 + r] ? colours::white : colours::black));
    // From (60, 61) only four columns and three rows fit inside 64 x 64.
    for (int32_t k = 0; k < 4; ++k)
        for (int32_t r = 0; r < 3; ++r)
            EXPECT_EQ(s.at(60 + k, 61 + r),
                      wordOf(glyph[k * 8 + r] ? colours::white : colours::black));
    EXPECT_EQ(readText(s, 20, 30, 1, colours::white), "W");
}

TEST_F(PrintTextTest, StartsAtTheEndsOfTheIntegerRangeAdvanceWithoutOverflow) {
    // Past the right edge the text wraps into the window: x becomes (2^31 + 3) mod 8.
    const int32_t packed = printText("abc", std::numeric_limits<int32_t>::max() - 4, 0,
                                     colours::white, true, colours::black);
    EXPECT_EQ(unpack(packed), std::make_pair(19, 8));
    // Neither call may leave a mark: the first lies far above the window, and the second ends at x
    // = -976. The checks below skip only rows 8 to 15, which hold "bc".
    printText("abc", 0, std::numeric_limits<int32_t>::min(), colours::white, true, colours::black);
    printText("abc", -1000, 40, colours::white, true, colours::black);
    const ScreenCopy s = copyScreen();
    EXPECT_EQ(readText(s, 3, 8, 2, colours::white), "bc");
    EXPECT_TRUE(allOf(s, 0, 0, 256, 8, colours::blue));
    EXPECT_TRUE(allOf(s, 0, 16, 256, 240, colours::blue));
}

TEST_F(PrintTextTest, HighCodesSelectTheirOwnGlyphs) {
    printText("\xdb", 0, 0, colours::white, false, colours::black);
    // Code 219 is negative where char is signed, so it must be indexed as unsigned. readText tries
    // printable codes first, then from 0 up, so the glyph must also differ from all of those.
    EXPECT_EQ(readText(copyScreen(), 0, 0, 1, colours::white), "\xdb");
}

TEST(ValueToTextTest, KindsAndReadableNonNumbers) {
    EXPECT_EQ(valueToText(uint32_t{4294967295u}), "4294967295");
    EXPECT_EQ(valueToText(uint32_t{0}), "0");
    // Written as a subtraction because 2147483648 does not fit in a 32-bit int.
    EXPECT_EQ(valueToText(int32_t{-2147483647 - 1}), "-2147483648");
    EXPECT_EQ(valueToText(int32_t{62}), "62");
    const double inf = std::numeric_limits<double>::infinity();
    // The cases include a negative zero and a negative NaN, which both lose their sign, and 2.5
    // with no decimals, an exact tie that goes to the even 2.
    const struct {
        double value;
        int32_t decimals;
        std::string text;
    } reals[] = {
        {255, 4, "255.0000"},
        {0.5, 4, "0.5000"},
        {-1.25, 4, "-1.2500"},
        {0.00005, 4, "0.0001"},
        {-0.0, 4, "0.0000"},
        {2.5, 0, "2"},
        {inf, 4, "inf"},
        {-inf, 4, "-inf"},
        {std::nan(""), 4, "nan"},
        {-std::nan(""), 4, "nan"},
        {std::ldexp(1.0, 100), 2, "1267650600228229401496703205376.00"},
    };
    for (const auto& r : reals) EXPECT_EQ(valueToText(r.value, r.decimals), r.text) << r.value;
    // The largest double has 309 digits before the point; the point and four decimals add 5, so
    // nothing may be cut at 314 characters.
    EXPECT_EQ(valueToText(std::numeric_limits<double>::max(), 4).size(), 309u + 5u);
}

TEST_F(PrintTextTest, PrintValueDrawsTheTextForm) {
    // Seven characters from x = 8 end at 8 + 7 * 8 = 64.
    const int32_t packed = printValue(-0.25, 4, 8, 8, colours::green, true, colours::black);
    EXPECT_EQ(readText(copyScreen(), 8, 8, 7, colours::green), "-0.2500");
    EXPECT_EQ(unpack(packed), std::make_pair(64, 8));
}

} // namespace
