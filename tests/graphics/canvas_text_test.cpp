// Canvas text: glyphs plotted through the pen, strings wrapping at the edges, the text
// cursor's advance on the registers (fractions, huge and infinite values included), and the
// number texts of i and f, the longest doubles among them.
#include "font/font.h"
#include "graphics/canvas.h"
#include "graphics/canvas_text.h"
#include "interp/machine.h"
#include "media/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Position {
    int32_t x, y;
};

class CanvasTextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetMachine();
        setSize(256, 256);
    }
    static void setSize(int32_t w, int32_t h) {
        screenWidth = w;
        screenHeight = h;
        std::fill(Canvas, Canvas + kCanvasWords, 0u);
    }
    static uint32_t pixel(int32_t x, int32_t y) {
        return Canvas[static_cast<size_t>(x) * static_cast<size_t>(screenHeight) + y];
    }
    static bool ink(uint32_t code, int32_t k, int32_t r) {
        return GlyphTable[code * 64 + k * 8 + r] != 0;
    }
    static std::vector<uint32_t> snapshot() {
        return std::vector<uint32_t>(Canvas,
                                     Canvas + static_cast<size_t>(screenWidth) * screenHeight);
    }
    // The canvas that drawing `text` glyph by glyph at `where` gives, from a black canvas.
    static std::vector<uint32_t> drawnAt(const std::string& text,
                                         const std::vector<Position>& where) {
        std::fill(Canvas, Canvas + kCanvasWords, 0u);
        for (size_t i = 0; i < text.size(); i++)
            drawGlyph(static_cast<unsigned char>(text[i]), where[i].x, where[i].y);
        std::vector<uint32_t> picture = snapshot();
        std::fill(Canvas, Canvas + kCanvasWords, 0u);
        return picture;
    }
    static void setCursor(double x, double y) {
        machine.registers[0] = x;
        machine.registers[1] = y;
    }
};

TEST_F(CanvasTextTest, GlyphPlotsOnlyItsInkInThePenColourAndWrapsAtTheEdges) {
    const uint32_t background = packColour(0, 0, 90);
    std::fill(Canvas, Canvas + kCanvasWords, background);
    machine.registers[2] = 255; // pen red
    machine.registers[3] = 0;
    machine.registers[4] = 0;
    drawGlyph('A', 250, 252);
    const uint32_t red = packColour(255, 0, 0);
    for (int32_t k = 0; k < 8; k++) {
        for (int32_t r = 0; r < 8; r++) {
            const uint32_t want = ink('A', k, r) ? red : background;
            EXPECT_EQ(pixel((250 + k) % 256, (252 + r) % 256), want) << k << "," << r;
        }
    }
    // Nothing else changed: 'A' has ink, and only its 64-pixel cell was touched.
    int changed = 0;
    for (size_t i = 0; i < 256 * 256; i++) changed += Canvas[i] != background;
    int inkCount = 0;
    for (int32_t i = 0; i < 64; i++) inkCount += GlyphTable['A' * 64 + i];
    EXPECT_GT(inkCount, 0);
    EXPECT_EQ(changed, inkCount);
}

TEST_F(CanvasTextTest, GlyphTakesTheDrawingMode) {
    // Transparency 128 over white: every ink pixel becomes the blend of pen and old pixel.
    std::fill(Canvas, Canvas + kCanvasWords, packColour(255, 255, 255));
    machine.registers[2] = 0;
    machine.registers[3] = 0;
    machine.registers[4] = 0;
    machine.registers[11] = 128;
    machine.registers[12] = 1;
    drawGlyph(219, 8, 8); // the full block
    const uint32_t half = (0 * 128 + 255 * 128) / 256;
    EXPECT_EQ(pixel(8, 8), packColour(half, half, half));
    EXPECT_EQ(pixel(15, 15), packColour(half, half, half));
    EXPECT_EQ(pixel(16, 8), packColour(255, 255, 255));
}

TEST_F(CanvasTextTest, StringStepsAndWrapsKeepingTheOffsetInTheCell) {
    struct Case {
        int32_t w, h, x, y;
        std::string text;
        std::vector<Position> where;
    };
    const std::vector<Case> cases = {
        {256, 256, 0, 0, "42", {{0, 0}, {8, 0}}},
        // After x = 248 the text goes on 8 pixels lower, at x mod 8.
        {256,
         256,
         200,
         16,
         "-2147483648",
         {{200, 16},
          {208, 16},
          {216, 16},
          {224, 16},
          {232, 16},
          {240, 16},
          {248, 16},
          {0, 24},
          {8, 24},
          {16, 24},
          {24, 24}}},
        {256, 256, 243, 0, "123", {{243, 0}, {3, 8}, {11, 8}}},
        // Past the bottom line the text continues near the top, at y mod 8.
        {256, 256, 243, 250, "123", {{243, 250}, {3, 2}, {11, 2}}},
        {64, 64, 50, 56, "5678", {{50, 56}, {2, 0}, {10, 0}, {18, 0}}},
    };
    for (const Case& c : cases) {
        setSize(c.w, c.h);
        const std::vector<uint32_t> want = drawnAt(c.text, c.where);
        EXPECT_EQ(drawString(c.text.data(), c.text.size(), c.x, c.y), c.text.size()) << c.text;
        EXPECT_TRUE(snapshot() == want) << c.text << " from " << c.x << "," << c.y;
    }
}

TEST_F(CanvasTextTest, CursorAdvancesOnTheRegistersThemselves) {
    struct Case {
        int32_t w, h;
        double x, y, wantX, wantY;
    };
    const Case cases[] = {
        {256, 256, 0, 0, 8, 0},
        {256, 256, 3.5, 7.25, 11.5, 7.25}, // a fraction stays until it wraps
        {256, 256, 250, 0, 2, 8},
        {256, 256, 249.5, 0, 1, 8},
        {256, 256, 0, 250, 8, 2}, // the row check runs even when x did not wrap
        {256, 256, 250, 250, 2, 2},
        {256, 256, 1000, 0, 0, 8}, // drawn at 232, but the register itself wraps
        {640, 480, 633, 472, 1, 0},
        {256, 256, -1000, 0, -992, 0},
        // Far outside the 32-bit range the remainder is still exact.
        {256, 256, 1e300, 0, 0, 8},
        {256, 256, 4294967301.0, 0, 5, 8},
        {256, 256, 0, 9007199254740993.0, 8, 0},
        // NaN and minus infinity fail both edge tests and keep their value; plus infinity
        // passes its test, moves to the next line and its remainder is NaN.
        {256, 256, kInf, 0, kNaN, 8},
        {256, 256, 0, kInf, 8, kNaN},
        {256, 256, kInf, kInf, kNaN, kNaN},
        {256, 256, kInf, 248, kNaN, 0},
        {256, 256, -kInf, 0, -kInf, 0},
        {256, 256, 0, -kInf, 8, -kInf},
        {256, 256, -kInf, -kInf, -kInf, -kInf},
        {256, 256, kInf, -kInf, kNaN, -kInf},
        {256, 256, -kInf, 250, -kInf, 2},
        {256, 256, kNaN, 0, kNaN, 0},
        {256, 256, 0, kNaN, 8, kNaN},
        {256, 256, kNaN, kNaN, kNaN, kNaN},
        {256, 256, kNaN, 250, kNaN, 2},
        {256, 256, 250, kNaN, 2, kNaN},
    };
    // The same double, NaN matching NaN.
    auto same = [](double a, double b) { return std::isnan(a) ? std::isnan(b) : a == b; };
    for (const Case& c : cases) {
        setSize(c.w, c.h);
        setCursor(c.x, c.y);
        advanceCursor();
        EXPECT_PRED2(same, machine.registers[0], c.wantX) << c.x << "," << c.y;
        EXPECT_PRED2(same, machine.registers[1], c.wantY) << c.x << "," << c.y;
    }
}

// A cursor register that is NaN or infinite is drawn where toUint32 puts it, 0, and keeps
// drawing there as long as it fails the edge test: three characters land on one cell.
TEST_F(CanvasTextTest, NotANumberOrInfiniteCursorKeepsItsValueAcrossCharacters) {
    struct Case {
        double x, y;
        std::vector<Position> where;
    };
    const Case cases[] = {
        {kNaN, 16, {{0, 16}, {0, 16}, {0, 16}}},
        {-kInf, 16, {{0, 16}, {0, 16}, {0, 16}}},
        {40, kNaN, {{40, 0}, {48, 0}, {56, 0}}},
        {40, -kInf, {{40, 0}, {48, 0}, {56, 0}}},
        // Plus infinity passes the right edge once: the next line, then NaN's cell for good.
        {kInf, 16, {{0, 16}, {0, 24}, {0, 24}}},
        {kNaN, kNaN, {{0, 0}, {0, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t> want = drawnAt("ZAV", c.where);
        setCursor(c.x, c.y);
        for (char ch : std::string("ZAV")) drawCursorCharacter(ch);
        EXPECT_TRUE(snapshot() == want) << c.x << "," << c.y;
        std::fill(Canvas, Canvas + kCanvasWords, 0u);
    }
}

TEST_F(CanvasTextTest, CursorCharacterUsesTheLowByteAndTheReducedPosition) {
    struct Case {
        double value, x, y;
        Position at;
        uint32_t code;
    };
    const Case cases[] = {
        {65, 0, 0, {0, 0}, 65},
        {321, 0, 0, {0, 0}, 65},  // 321 = 256 + 65
        {-191, 0, 0, {0, 0}, 65}, // -191 & 0xFF = 65
        {66.9, 1000, 0, {232, 0}, 66},
        {67, -1, -8, {255, 248}, 67}, // 4294967295 mod 256 and 4294967288 mod 256
    };
    for (const Case& c : cases) {
        setCursor(c.x, c.y);
        const std::vector<uint32_t> want =
            drawnAt(std::string(1, static_cast<char>(c.code)), {c.at});
        drawCursorCharacter(c.value);
        EXPECT_TRUE(snapshot() == want) << c.value;
    }
}

TEST_F(CanvasTextTest, BlankCharacterChangesNoPixelButAdvances) {
    setCursor(16, 16);
    drawCursorCharacter(' ');
    EXPECT_TRUE(std::all_of(Canvas, Canvas + 256 * 256, [](uint32_t w) { return w == 0; }));
    EXPECT_EQ(machine.registers[0], 24);
    EXPECT_EQ(machine.registers[1], 16);
}

TEST_F(CanvasTextTest, NumberTextsAndTheCountsTheyReturn) {
    struct Case {
        bool whole;
        double value;
        std::string text;
    };
    const Case cases[] = {
        {true, 42, "42"},
        {true, -7.9, "-7"},
        {true, -2147483649.0, "-2147483648"}, // toInt32's value for out of range
        {true, 1234567890123.0, "-2147483648"},
        {true, kNaN, "-2147483648"},
        {false, 1, "1.000000"},
        {false, -0.0000004, "-0.000000"},
        {false, 2.5e-7, "0.000000"},
        {false, 123456.789012, "123456.789012"},
        {false, kInf, "inf"},
        {false, -kInf, "-inf"},
    };
    for (const Case& c : cases) {
        setCursor(8, 16);
        std::vector<Position> where;
        for (size_t i = 0; i < c.text.size(); i++)
            where.push_back({static_cast<int32_t>(8 + 8 * i), 16});
        const std::vector<uint32_t> want = drawnAt(c.text, where);
        const uint32_t count = c.whole ? drawWholeNumber(c.value) : drawRealNumber(c.value);
        EXPECT_EQ(count, c.text.size()) << c.text;
        EXPECT_TRUE(snapshot() == want) << c.text;
        EXPECT_EQ(machine.registers[0], 8); // the number texts leave the cursor alone
        EXPECT_EQ(machine.registers[1], 16);
    }
}

TEST_F(CanvasTextTest, LargestDoublesDrawEveryDigit) {
    // 309 integer digits, the point and six decimals; the minus sign makes 317.
    const double largest = std::numeric_limits<double>::max();
    setCursor(0, 0);
    EXPECT_EQ(drawRealNumber(largest), 316u);
    EXPECT_EQ(drawRealNumber(-largest), 317u);
    // Nine full lines of 32, then 29 more: the 317th character, a 0, lands at (8 * 28, 72).
    setCursor(0, 0);
    std::fill(Canvas, Canvas + kCanvasWords, 0u);
    drawRealNumber(-largest);
    const uint32_t code = '0';
    int32_t lastInk = 0;
    for (int32_t k = 0; k < 8; k++)
        for (int32_t r = 0; r < 8; r++)
            if (ink(code, k, r)) lastInk += pixel(8 * 28 + k, 72 + r) != 0;
    EXPECT_GT(lastInk, 0);
}

} // namespace
