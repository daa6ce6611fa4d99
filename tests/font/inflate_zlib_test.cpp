// Differential run against zlib: varied data compressed by zlib at every level and with each of
// its strategies must decompress to the original bytes, and the bounded form must give their
// prefix with the same result.
#include "font/inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>

namespace {

struct Sample {
    const char* name;
    std::vector<uint8_t> bytes;
};

std::vector<Sample> samples() {
    std::mt19937 random(1234);
    auto randomBytes = [&](size_t n) {
        std::vector<uint8_t> v(n);
        for (uint8_t& b : v) b = static_cast<uint8_t>(random());
        return v;
    };
    std::string text;
    const char* words[] = {"pointer ", "grid ", "stack ", "register ", "wraps ", "the ", "\n"};
    while (text.size() < 20000) text += words[random() % 7];
    std::vector<uint8_t> runs;
    for (int i = 0; runs.size() < 100000; ++i)
        runs.insert(runs.end(), 1 + random() % 600, static_cast<uint8_t>("ab\0\xFF"[i % 4]));
    // Over 64 KiB, with matches at every distance up to the 32 KiB window.
    std::vector<uint8_t> mixed = randomBytes(40000);
    mixed.insert(mixed.end(), text.begin(), text.end());
    mixed.insert(mixed.end(), mixed.begin(), mixed.begin() + 60000);
    mixed.insert(mixed.end(), runs.begin(), runs.begin() + 30000);
    return {{"empty", {}},
            {"one byte", {0x5A}},
            {"text", {text.begin(), text.end()}},
            {"random", randomBytes(70000)},
            {"long runs", runs},
            {"mixed", mixed}};
}

std::vector<uint8_t> zlibCompress(const std::vector<uint8_t>& data, int level, int strategy,
                                  int windowBits) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, windowBits, 9, strategy), Z_OK);
    std::vector<uint8_t> out(deflateBound(&z, data.size()) * 2 + 1024);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

TEST(InflateAgainstZlib, EveryLevelAndStrategy) {
    const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    for (const Sample& sample : samples()) {
        for (int level = 0; level <= 9; ++level) {
            for (int strategy : strategies) {
                // A small window now and then, so the header's window field varies too.
                const int windowBits = level == 5 ? 9 : 15;
                const std::vector<uint8_t> stream =
                    zlibCompress(sample.bytes, level, strategy, windowBits);
                std::vector<uint8_t> out;
                ASSERT_EQ(decompressZlib(stream, out), 0u)
                    << sample.name << " level " << level << " strategy " << strategy;
                ASSERT_EQ(out, sample.bytes)
                    << sample.name << " level " << level << " strategy " << strategy;
                const size_t bound = sample.bytes.size() / 3;
                ASSERT_EQ(decompressZlib(stream, out, bound), 0u);
                ASSERT_TRUE(std::equal(out.begin(), out.end(), sample.bytes.begin()) &&
                            out.size() == bound)
                    << sample.name << " level " << level << " bounded to " << bound;
            }
        }
    }
}

} // namespace
