// HSV and RGB conversions on byte triples. An input byte b stands for b / 256 and an output
// fraction x becomes trunc(255 * x), so a round trip loses a little; programs that fade
// through hues rely on these exact bytes, hence the fixed rounding points below.
#include "graphics/colour.h"

#include "interp/machine.h"

#include <algorithm>

namespace {

// The callers clamp already; clamping again keeps every fraction below 1 for any input.
double byteFraction(int32_t b) {
    return std::clamp(b, 0, 255) / 256.0;
}

int32_t fractionByte(double f) {
    return toInt32(255.0 * f);
}

} // namespace

// The conversion's fractions (v, s and the hue's f, and p, q and t made of them) are
// whole multiples of 2^-23 below 1, so each is kept as its numerator over 2^23, and
// trunc(255 * x) is a shift of 255 times it: exactly the bytes of the computation in doubles,
// which the tests check for every input, without its floor and conversions.
ColourTriple hsvToRgb(int32_t hue, int32_t saturation, int32_t value) {
    const uint32_t h = static_cast<uint32_t>(std::clamp(hue, 0, 255));
    const uint32_t s = static_cast<uint32_t>(std::clamp(saturation, 0, 255));
    const uint32_t v = static_cast<uint32_t>(std::clamp(value, 0, 255));
    const auto byteOf = [](uint32_t numerator) {
        return static_cast<int32_t>(255u * numerator >> 23);
    };
    const int32_t vb = byteOf(v << 15);
    if (s == 0) return {vb, vb, vb};
    // 6 h / 256 = 3 h / 128: the sector is its whole part and f = fraction / 128.
    const uint32_t sector = 3u * h >> 7, fraction = 3u * h & 127u;
    const int32_t p = byteOf(v * (256u - s) << 7);
    const int32_t q = byteOf(v * ((1u << 15) - s * fraction));
    const int32_t t = byteOf(v * ((1u << 15) - s * (128u - fraction)));
    switch (sector) {
    case 0: return {vb, t, p};
    case 1: return {q, vb, p};
    case 2: return {p, vb, t};
    case 3: return {p, q, vb};
    case 4: return {t, p, vb};
    default: return {vb, p, q};
    }
}

ColourTriple rgbToHsv(int32_t red, int32_t green, int32_t blue) {
    const double r = byteFraction(red), g = byteFraction(green), b = byteFraction(blue);
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    const double s = mx != 0.0 ? (mx - mn) / mx : 0.0;
    double hueFraction = 0.0;
    if (s != 0.0) {
        const double d = mx - mn;
        // Later tests replace earlier ones, so blue wins a tie for the largest, then green.
        double h6 = 0.0;
        if (r == mx) h6 = (g - b) / d;
        if (g == mx) h6 = 2.0 + (b - r) / d;
        if (b == mx) h6 = 4.0 + (r - g) / d;
        // The sector value is kept in single precision; the hue bytes depend on it.
        hueFraction = static_cast<double>(static_cast<float>(h6)) / 6.0;
        if (hueFraction < 0.0) hueFraction += 1.0;
    }
    return {fractionByte(hueFraction), fractionByte(s), fractionByte(mx)};
}
