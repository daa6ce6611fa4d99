// HSV and RGB conversions: the byte scalings, each hue sector, the tie order of the largest
// channel and the single-precision sector value.
#include "graphics/colour.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    int32_t in[3];
    int32_t out[3];
};

void expectTriple(const ColourTriple& got, const Case& c) {
    EXPECT_EQ(got.a, c.out[0]) << c.in[0] << " " << c.in[1] << " " << c.in[2];
    EXPECT_EQ(got.b, c.out[1]) << c.in[0] << " " << c.in[1] << " " << c.in[2];
    EXPECT_EQ(got.c, c.out[2]) << c.in[0] << " " << c.in[1] << " " << c.in[2];
}

TEST(ColourTest, HsvToRgb) {
    const Case cases[] = {
        {{0, 255, 255}, {254, 0, 0}}, // v = 255/256 gives 254.004
        {{0, 0, 200}, {199, 199, 199}},
        {{77, 0, 200}, {199, 199, 199}},
        {{255, 0, 200}, {199, 199, 199}},
        {{128, 255, 255}, {0, 254, 254}}, // sector 3 with f = 0
        {{0, 200, 100}, {99, 21, 21}},
        {{43, 255, 255}, {252, 254, 0}},
        {{50, 255, 255}, {210, 254, 0}},
        {{90, 200, 180}, {39, 179, 54}},
        {{140, 128, 255}, {127, 218, 254}},
        {{180, 255, 64}, {14, 0, 63}},
        {{230, 100, 200}, {199, 121, 168}},
        {{255, 255, 255}, {254, 0, 6}},
        {{0, 0, 0}, {0, 0, 0}},
        // Out-of-range bytes are clamped, so the sector stays one of the six.
        {{300, -5, 999}, {254, 254, 254}},
        {{1000, 255, 255}, {254, 0, 6}},
    };
    for (const Case& c : cases) expectTriple(hsvToRgb(c.in[0], c.in[1], c.in[2]), c);
}

TEST(ColourTest, RgbToHsv) {
    const Case cases[] = {
        {{255, 0, 0}, {0, 255, 254}},
        {{0, 0, 0}, {0, 0, 0}},
        {{128, 128, 128}, {0, 0, 127}},
        {{0, 255, 0}, {85, 255, 254}},
        {{0, 0, 255}, {170, 255, 254}},
        {{255, 0, 255}, {212, 255, 254}}, // blue wins the tie with red
        {{255, 0, 1}, {254, 255, 254}},   // a negative sector wraps round
        {{255, 51, 0}, {8, 255, 254}},
        {{200, 100, 50}, {14, 191, 199}},
        {{10, 20, 30}, {148, 170, 29}},
        // The sector value 3.6 rounds down in single precision: 152, where double gives 153.
        {{0, 2, 5}, {152, 255, 4}},
        // The quotient by 6 is taken in double: single precision would give 119.
        {{0, 5, 4}, {118, 255, 4}},
    };
    for (const Case& c : cases) expectTriple(rgbToHsv(c.in[0], c.in[1], c.in[2]), c);
}

} // namespace
