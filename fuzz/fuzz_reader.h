// Reading a fuzz target's input front to back: bytes past the end read as 0, so that every
// input is a case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct FuzzReader {
    const uint8_t* data;
    size_t size;
    size_t at;

    uint8_t byte() { return at < size ? data[at++] : 0; }

    // Little-endian.
    uint32_t twoBytes() {
        const uint32_t low = byte();
        return low | static_cast<uint32_t>(byte()) << 8;
    }

    // One byte b, which stands for b - 64 when below 240, or else is followed by the 8 bytes
    // of a double, which reach NaN, infinities and the range edges.
    double value() {
        const uint8_t b = byte();
        if (b < 240) return static_cast<double>(b) - 64.0;
        uint8_t raw[8];
        for (uint8_t& r : raw) r = byte();
        double v;
        std::memcpy(&v, raw, sizeof v);
        return v;
    }
};
