// HSV and RGB conversions on byte triples. An input byte b stands for b / 256 and an output
// fraction x becomes trunc(255 * x), so a round trip loses a little; programs that fade
// through hues rely on these exact bytes, hence the fixed rounding points below.
#include "graphics/colour.h"

#include "interp/machine.h"

#include <algorithm>
#include <cmath>

namespace {

// The callers clamp already; clamping again keeps the sector index in range for any input.
double byteFraction(int32_t b) {
    return std::clamp(b, 0, 255) / 256.0;
}

int32_t fractionByte(double f) {
    return toInt32(255.0 * f);
}

} // namespace

ColourTriple hsvToRgb(int32_t hue, int32_t saturation, int32_t value) {
    const double h = byteFraction(hue), s = byteFraction(saturation), v = byteFraction(value);
    if (s == 0.0) return {fractionByte(v), fractionByte(v), fractionByte(v)};
    // Every quantity here is a multiple of 2^-23 below 1, so double holds it exactly.
    const double h6 = 6.0 * h;
    const double sector = std::floor(h6);
    const double f = h6 - sector;
    const double p = v * (1.0 - s);
    const double q = v * (1.0 - s * f);
    const double t = v * (1.0 - s * (1.0 - f));
    double r, g, b;
    switch (toInt32(sector)) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
    }
    return {fractionByte(r), fractionByte(g), fractionByte(b)};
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
