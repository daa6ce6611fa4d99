// Lenient base64 decoding: whole groups, padding, stray characters and dropped remainders.
#include "font/base64.h"

#include <gtest/gtest.h>

namespace {

struct Base64Case {
    const char* text;
    std::vector<uint8_t> bytes;
};

TEST(Base64, DecodesGroupsPaddingAndStrayCharacters) {
    const Base64Case cases[] = {
        {"QUJD", {0x41, 0x42, 0x43}},
        {"QUI=", {0x41, 0x42}},
        {"QQ==", {0x41}},
        {"QU\nJD", {0x41, 0x42, 0x43}},
        {"QUJD\r\nQUJD\n", {0x41, 0x42, 0x43, 0x41, 0x42, 0x43}},
        {" Q*U-J.D ", {0x41, 0x42, 0x43}},
        {"QUJDQQ", {0x41, 0x42, 0x43}},
        {"QUJ", {}},
        {"", {}},
        {"\n\n\n\n\n", {}},
        // Four characters remain, but only three of them have values.
        {"QUJ\n", {}},
        // "=" inside the text is the value 0, and drops the byte that ends at its place.
        {"A=AA", {0x00, 0x00}},
        {"QT==QUJD", {0x41, 0x41, 0x42, 0x43}},
        {"+/+/", {0xFB, 0xFF, 0xBF}},
        {"AAAA////", {0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF}},
    };
    for (const Base64Case& c : cases) {
        std::vector<uint8_t> bytes;
        decodeBase64(c.text, bytes);
        EXPECT_EQ(bytes, c.bytes) << '"' << c.text << '"';
    }
}

TEST(Base64, EmptiesTheOutputFirst) {
    std::vector<uint8_t> bytes = {1, 2, 3};
    decodeBase64("QU", bytes);
    EXPECT_TRUE(bytes.empty());
    decodeBase64("QUJD", bytes);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x41, 0x42, 0x43}));
}

TEST(Base64, GroupsSpanLineBreaksOfTheFontAsset) {
    // Every byte value, encoded in 76-character lines.
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<uint8_t> expected(256);
    std::string text;
    for (int i = 0; i < 256; ++i) expected[i] = static_cast<uint8_t>(i);
    for (size_t i = 0; i < expected.size(); i += 3) {
        uint32_t n = expected[i] << 16;
        if (i + 1 < expected.size()) n |= expected[i + 1] << 8;
        if (i + 2 < expected.size()) n |= expected[i + 2];
        text += alphabet[n >> 18 & 63];
        text += alphabet[n >> 12 & 63];
        text += i + 1 < expected.size() ? alphabet[n >> 6 & 63] : '=';
        text += i + 2 < expected.size() ? alphabet[n & 63] : '=';
    }
    for (size_t at = 76; at < text.size(); at += 77) text.insert(at, 1, '\n');
    std::vector<uint8_t> bytes;
    decodeBase64(text, bytes);
    EXPECT_EQ(bytes, expected);
}

} // namespace
