// Lenient base64 decoding for the embedded font text.
//
// The decoder never fails: characters outside the alphabet are skipped wherever they stand,
// "=" counts as the value 0 and suppresses the output byte that ends at its place,
// and a group left incomplete at the end of the text yields nothing.
#include "font/base64.h"

namespace {

constexpr int kNoValue = -1;

int valueOf(char ch) {
    if (ch >= 'A' && ch <= 'Z') return ch - 'A';
    if (ch >= 'a' && ch <= 'z') return ch - 'a' + 26;
    if (ch >= '0' && ch <= '9') return ch - '0' + 52;
    if (ch == '+') return 62;
    if (ch == '/') return 63;
    if (ch == '=') return 0;
    return kNoValue;
}

} // namespace

void decodeBase64(const std::string& text, std::vector<uint8_t>& bytes) {
    bytes.clear();
    bytes.reserve(text.size() * 3 / 4);
    const size_t length = text.size();
    size_t p = 0;
    // A group may start only while four characters of any kind remain.
    while (length - p >= 4) {
        uint32_t n = 0;
        bool padded[4] = {false, false, false, false};
        size_t q = p;
        int found = 0;
        while (found < 4 && q < length) {
            const char ch = text[q++];
            const int value = valueOf(ch);
            if (value == kNoValue) continue;
            padded[found] = ch == '=';
            n = n << 6 | static_cast<uint32_t>(value);
            ++found;
        }
        if (found < 4) return;
        // Byte k of the group is dropped when the group's character k + 1 is a pad.
        if (!padded[1]) bytes.push_back(static_cast<uint8_t>(n >> 16));
        if (!padded[2]) bytes.push_back(static_cast<uint8_t>(n >> 8));
        if (!padded[3]) bytes.push_back(static_cast<uint8_t>(n));
        p = q;
    }
}
