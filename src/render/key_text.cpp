// Turning the text of --keys into key presses. Letters type their own character on the key of
// the lower-case letter, as an unshifted keyboard layout gives; characters beyond ASCII are
// read as UTF-8 and typed on a key without a code of its own, since no key of SDL's table
// carries them.
#include "render/key_text.h"

namespace {

constexpr int32_t kKeyUnknown = 0;
constexpr int32_t kKeyBackspace = 8;
constexpr int32_t kKeyTab = 9;
constexpr int32_t kKeyReturn = 13;
constexpr int32_t kKeyEscape = 27;

ScriptedKey keyForAscii(uint32_t c) {
    const int32_t key =
        (c >= 'A' && c <= 'Z') ? static_cast<int32_t>(c - 'A' + 'a') : static_cast<int32_t>(c);
    return {key, static_cast<uint16_t>(c)};
}

bool escapedKey(char c, ScriptedKey& key) {
    switch (c) {
    case 'n': key = {kKeyReturn, 13}; return true;
    case 'b': key = {kKeyBackspace, 8}; return true;
    case 't': key = {kKeyTab, 9}; return true;
    case 'e': key = {kKeyEscape, 27}; return true;
    case '\\': key = {'\\', '\\'}; return true;
    default: return false;
    }
}

// The code point of the UTF-8 sequence at text[i], advancing i past it; false when broken.
bool decodeUtf8(const std::string& text, size_t& i, uint32_t& codePoint) {
    const uint32_t lead = static_cast<uint8_t>(text[i]);
    size_t extra = 0;
    if (lead >= 0xC2 && lead < 0xE0) {
        extra = 1;
        codePoint = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        extra = 2;
        codePoint = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead < 0xF5) {
        extra = 3;
        codePoint = lead & 0x07u;
    } else {
        return false; // a continuation byte, an overlong lead or no lead at all
    }
    if (text.size() - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
        const uint32_t b = static_cast<uint8_t>(text[i + k]);
        if ((b & 0xC0u) != 0x80u) return false;
        codePoint = codePoint << 6 | (b & 0x3Fu);
    }
    i += extra + 1;
    return true;
}

} // namespace

bool parseKeyText(const std::string& text, std::vector<ScriptedKey>& keys, std::string& error) {
    size_t i = 0;
    while (i < text.size()) {
        const uint32_t c = static_cast<uint8_t>(text[i]);
        if (c == '\\') {
            ScriptedKey key{};
            if (i + 1 >= text.size()) {
                error = "--keys ends in a lone backslash (write \\\\ for a backslash)";
                return false;
            }
            if (!escapedKey(text[i + 1], key)) {
                error = std::string("--keys has an unknown escape \\") + text[i + 1] +
                        " (known: \\n \\b \\t \\e \\\\)";
                return false;
            }
            keys.push_back(key);
            i += 2;
        } else if (c < 128) {
            keys.push_back(keyForAscii(c));
            ++i;
        } else {
            uint32_t codePoint = 0;
            if (!decodeUtf8(text, i, codePoint)) {
                error = "--keys is not valid UTF-8";
                return false;
            }
            // Only the Basic Multilingual Plane fits SDL's 16-bit Unicode field.
            keys.push_back({kKeyUnknown,
                            codePoint <= 0xFFFFu ? static_cast<uint16_t>(codePoint) : uint16_t{0}});
        }
    }
    return true;
}
