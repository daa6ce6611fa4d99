// Reading a typed line as a value of a wanted kind. Each reader takes the longest prefix of
// its kind after leading blanks and ignores the rest of the line; text that does not start
// with a value of the kind, or a number outside the kind's range, yields 0 (an empty word).
//
// Integers are accumulated by hand with an early stop, so any number of digits is safe; reals
// are matched here and only the matched digits go to strtod, which rounds correctly but would
// also take hexadecimal, "inf" and "nan", none of which a user types as a number.
#include "shell/text_entry.h"

#include <cmath>
#include <cstdlib>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

size_t skipBlanks(const std::string& text, size_t i) {
    while (i < text.size() && isBlank(text[i])) ++i;
    return i;
}

size_t skipDigits(const std::string& text, size_t i) {
    while (i < text.size() && isDigit(text[i])) ++i;
    return i;
}

// Decimal digits from i as a magnitude no greater than limit; false when there is no digit or
// the magnitude exceeds the limit.
bool readMagnitude(const std::string& text, size_t i, uint64_t limit, uint64_t& magnitude) {
    const size_t end = skipDigits(text, i);
    if (end == i) return false;
    magnitude = 0;
    for (; i < end; ++i) {
        magnitude = magnitude * 10 + static_cast<uint64_t>(text[i] - '0');
        if (magnitude > limit) return false;
    }
    return true;
}

// [+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)([eE][+-]?[0-9]+)? from i; the end of the match, or i.
size_t matchReal(const std::string& text, size_t i) {
    size_t j = i;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    const size_t intEnd = skipDigits(text, j);
    size_t end = intEnd;
    if (intEnd > j) {
        if (end < text.size() && text[end] == '.') end = skipDigits(text, end + 1);
    } else {
        if (j >= text.size() || text[j] != '.') return i;
        end = skipDigits(text, j + 1);
        if (end == j + 1) return i;
    }
    // An exponent counts only with at least one digit: in "1e" only the 1 is read.
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        size_t k = end + 1;
        if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
        const size_t expEnd = skipDigits(text, k);
        if (expEnd > k) end = expEnd;
    }
    return end;
}

EnteredValue number(double v) {
    EnteredValue value;
    value.number = v;
    return value;
}

} // namespace

EnteredValue textToValue(ValueKind kind, const std::string& text) {
    const size_t start = skipBlanks(text, 0);
    switch (kind) {
    case ValueKind::word: {
        size_t end = start;
        while (end < text.size() && !isBlank(text[end])) ++end;
        EnteredValue value;
        value.word = text.substr(start, end - start);
        return value;
    }
    case ValueKind::character:
        if (start == text.size()) return number(0);
        return number(static_cast<uint8_t>(text[start]));
    case ValueKind::real: {
        const size_t end = matchReal(text, start);
        if (end == start) return number(0);
        const std::string digits = text.substr(start, end - start);
        const double v = std::strtod(digits.c_str(), nullptr);
        // Overflow to an infinity is out of range; an underflow to zero or a subnormal is not.
        return number(std::isinf(v) ? 0.0 : v);
    }
    case ValueKind::signedInteger: {
        size_t i = start;
        const bool negative = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        uint64_t magnitude = 0;
        if (!readMagnitude(text, i, negative ? 2147483648u : 2147483647u, magnitude))
            return number(0);
        // An integer has no negative zero: "-0" is 0.
        const double v = static_cast<double>(magnitude);
        return number(negative && magnitude != 0 ? -v : v);
    }
    case ValueKind::unsignedInteger: {
        size_t i = start;
        if (i < text.size() && text[i] == '+') ++i;
        uint64_t magnitude = 0;
        if (!readMagnitude(text, i, 4294967295u, magnitude)) return number(0);
        return number(static_cast<double>(magnitude));
    }
    }
    return number(0);
}
