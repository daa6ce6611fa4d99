// HSV and RGB conversions on byte triples, with an input byte b standing for b / 256 and an
// output fraction x becoming trunc(255 * x).
#pragma once

#include <cstdint>

struct ColourTriple {
    int32_t a; // red or hue
    int32_t b; // green or saturation
    int32_t c; // blue or value
};

ColourTriple hsvToRgb(int32_t hue, int32_t saturation, int32_t value);
ColourTriple rgbToHsv(int32_t red, int32_t green, int32_t blue);
