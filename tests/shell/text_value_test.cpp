// Typed text read as each kind of value: the longest prefix of the kind after blanks, and 0
// (or an empty word) for text that does not start with one.
#include "shell/text_entry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Case {
    ValueKind kind;
    const char* text;
    double number;
};

TEST(TextToValueTest, NumbersAndCharacters) {
    const Case cases[] = {
        // Reals: sign, digits, fraction and exponent; ".5" and "5." are numbers.
        {ValueKind::real, "  12ab", 12},
        {ValueKind::real, "3 4", 3},
        {ValueKind::real, "-2.5e3x", -2500},
        {ValueKind::real, "+.5", 0.5},
        {ValueKind::real, "5.", 5},
        {ValueKind::real, "1e", 1},
        {ValueKind::real, "1e+", 1},
        {ValueKind::real, "1.5E-2", 0.015},
        {ValueKind::real, "007", 7},
        {ValueKind::real, ".", 0},
        {ValueKind::real, "-", 0},
        {ValueKind::real, "-.e5", 0},
        {ValueKind::real, "inf", 0},
        {ValueKind::real, "nan", 0},
        {ValueKind::real, "0x1A", 0},
        {ValueKind::real, "1e400", 0},
        {ValueKind::real, "1e-400", 0},
        {ValueKind::real, "", 0},
        {ValueKind::real, "abc", 0},
        // Signed integers: the 32-bit range, an optional sign.
        {ValueKind::signedInteger, " -2147483648", -2147483648.0},
        {ValueKind::signedInteger, "2147483647", 2147483647},
        {ValueKind::signedInteger, "2147483648", 0},
        {ValueKind::signedInteger, "-2147483649", 0},
        {ValueKind::signedInteger, "+69", 69},
        {ValueKind::signedInteger, "-200", -200},
        {ValueKind::signedInteger, "12.7", 12},
        {ValueKind::signedInteger, "- 5", 0},
        {ValueKind::signedInteger, "99999999999999999999999", 0},
        // Unsigned integers: no minus sign.
        {ValueKind::unsignedInteger, "4294967295", 4294967295.0},
        {ValueKind::unsignedInteger, "4294967296", 0},
        {ValueKind::unsignedInteger, "+17", 17},
        {ValueKind::unsignedInteger, "-1", 0},
        {ValueKind::unsignedInteger, "  2000 1", 2000},
        // Characters: the first that is not a blank.
        {ValueKind::character, "  5x", '5'},
        {ValueKind::character, "~", '~'},
        {ValueKind::character, "   ", 0},
        {ValueKind::character, "", 0},
    };
    for (const Case& c : cases) {
        const EnteredValue v = textToValue(c.kind, c.text);
        EXPECT_EQ(v.number, c.number) << '"' << c.text << "\" as kind " << static_cast<int>(c.kind);
        EXPECT_EQ(v.word, "");
    }
    EXPECT_FALSE(std::signbit(textToValue(ValueKind::signedInteger, "-0").number));
    EXPECT_TRUE(std::signbit(textToValue(ValueKind::real, "-0").number));
}

TEST(TextToValueTest, Words) {
    const struct {
        const char* text;
        const char* word;
    } cases[] = {{"  5x  ", "5x"}, {"ab cd", "ab"}, {"   ", ""}, {"", ""}, {"E", "E"}};
    for (const auto& c : cases) {
        const EnteredValue v = textToValue(ValueKind::word, c.text);
        EXPECT_EQ(v.word, c.word) << '"' << c.text << '"';
        EXPECT_EQ(v.number, 0);
    }
}

} // namespace
