// HSV and RGB conversions: the byte scalings, each hue sector, the tie order of the largest
// channel and the single-precision sector value.
#include "graphics/colour.h"

#include <gtest/gtest.h>

#include <cmath>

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

// The conversion as the manual states it, in doubles: each input byte b is b / 256, the
// sector is floor(6 h), and each output fraction x becomes trunc(255 * x).
ColourTriple hsvToRgbInDoubles(int32_t hue, int32_t saturation, int32_t value) {
    const double h = hue / 256.0, s = saturation / 256.0, v = value / 256.0;
    const auto byteOf = [](double x) { return static_cast<int32_t>(std::trunc(255.0 * x)); };
    if (s == 0.0) return {byteOf(v), byteOf(v), byteOf(v)};
    const double sector = std::floor(6.0 * h), f = 6.0 * h - sector;
    const double p = v * (1.0 - s), q = v * (1.0 - s * f), t = v * (1.0 - s * (1.0 - f));
    const double rgb[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    const double* out = rgb[static_cast<int>(sector)];
    return {byteOf(out[0]), byteOf(out[1]), byteOf(out[2])};
}

// The conversion works on whole numbers; every one of the 2^24 inputs gives the bytes of the
// computation in doubles.
TEST(ColourTest, HsvToRgbGivesTheBytesOfDoublesForEveryInput) {
    int32_t mismatches = 0;
    for (int32_t h = 0; h < 256; ++h)
        for (int32_t s = 0; s < 256; ++s)
            for (int32_t v = 0; v < 256; ++v) {
                const ColourTriple got = hsvToRgb(h, s, v), want = hsvToRgbInDoubles(h, s, v);
                if (got.a == want.a && got.b == want.b && got.c == want.c) continue;
                if (++mismatches <= 5)
                    ADD_FAILURE() << h << " " << s << " " << v << ": " << got.a << " " << got.b
                                  << " " << got.c << " instead of " << want.a << " " << want.b
                                  << " " << want.c;
            }
    EXPECT_EQ(mismatches, 0);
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
