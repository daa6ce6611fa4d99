// Fuzz target for the lenient base64 decoder.
//
// Beyond crashes and sanitizer reports it checks three properties that hold for any text:
// stale output is discarded, a group of four characters never yields more than three bytes,
// and characters outside the alphabet change nothing wherever they stand (a group may only
// start while four characters remain, and fewer than four raw characters can never hold four
// valued ones).
#include "font/base64.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool valued(char ch) {
    return ch == '=' || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
           (ch >= '0' && ch <= '9') || ch == '+' || ch == '/';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<uint8_t> bytes(5, 0xA5);
    decodeBase64(text, bytes);
    if (bytes.size() > size / 4 * 3) std::abort();

    std::string stripped;
    for (char ch : text)
        if (valued(ch)) stripped += ch;
    std::vector<uint8_t> fromStripped;
    decodeBase64(stripped, fromStripped);
    if (fromStripped != bytes) std::abort();
    return 0;
}
