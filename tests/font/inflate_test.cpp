// The inflater on hand-built streams: stored, fixed and dynamic blocks, overlapping copies,
// length symbol 285, every error path, the bounded-output form and the tree builder.
#include "deflate_writer.h"
#include "font/inflate.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Feeds DEFLATE streams assembled bit by bit to the decompressor and compares the error number
// and, for good streams, the exact output bytes. Most tests write blocks into a BitWriter, pass
// its bytes through zlibWrap and hand the result to decompress, which returns error and output
// together; the last ones call inflate and buildTree directly or set an output bound. Writes
// append to the bits before them, so their order is the stream's order, and the cut-off cases
// depend on the exact number of bits written.
std::vector<uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

// Writes code-length symbol 9 (5 bits) until a following repeat code 17 (4 bits) ends on a
// byte boundary, so that what follows it is the end of the input.
void padToRepeatAtEnd(BitWriter& w) {
    while ((w.bits + 4) % 8 != 0) lengthSymbol(w, 9);
}

// The dynamic block of DynamicBlockWithRepeatCodes: literals a to d, end of block and
// lengths 3 to 5 (257 to 259) all of length 3; distances 1 and 2 of length 1.
void writeSmallDynamicBlock(BitWriter& w) {
    // The counts announce 260 + 2 = 262 code lengths, and the symbols below must supply exactly
    // that many: 97 + 4 + 138 + 10 + 7 + 4 + 2. A change to one run has to be balanced in another.
    startDynamic(w, true, 260, 2);
    // Repeat counts are stored less their minimum: symbol 18 stands for 11 zeros plus 7 extra
    // bits, 17 for 3 zeros plus 3 bits, and 16 for 3 copies of the previous length plus 2 bits.
    lengthSymbol(w, 18), w.put(97 - 11, 7);               // symbols 0 to 96 unused
    lengthSymbol(w, 3), lengthSymbol(w, 16), w.put(0, 2); // a, then b to d repeat it
    lengthSymbol(w, 18), w.put(127, 7);                   // 101 to 238
    lengthSymbol(w, 17), w.put(7, 3);                     // 239 to 248
    lengthSymbol(w, 17), w.put(4, 3);                     // 249 to 255
    lengthSymbol(w, 3), lengthSymbol(w, 16), w.put(0, 2); // 256 to 259
    lengthSymbol(w, 1), lengthSymbol(w, 1);               // distances 1 and 2
    // The same lengths as sent above, in expanded form, so that the codes written below are the
    // ones the decoder derives. Eight symbols of length 3 fill the code space completely, since 8
    // / 2^3 = 1.
    const std::vector<uint32_t> lengths = [] {
        std::vector<uint32_t> l(260, 0);
        for (uint32_t s : {97u, 98u, 99u, 100u, 256u, 257u, 258u, 259u}) l[s] = 3;
        return l;
    }();
    const std::vector<uint32_t> codes = canonicalCodes(lengths);
    for (char ch : std::string("abcd")) w.code(codes[uint8_t(ch)], 3);
    // After "abcd", going back 2 and copying 3 appends "cdc"; the third byte is one that this copy
    // has just written.
    w.code(codes[257], 3), w.code(1, 1); // length 3, distance 2
    // The last byte is now 'c', so distance 1 appends five more of them and the block yields 4 + 3
    // + 5 = 12 bytes.
    w.code(codes[259], 3), w.code(0, 1); // length 5, distance 1
    w.code(codes[256], 3);
}

struct Decoded {
    uint32_t error;
    std::vector<uint8_t> out;
};

// Uses the form without an output bound and starts from an empty vector, so nothing carries over
// from one stream to the next.
Decoded decompress(const std::vector<uint8_t>& stream) {
    Decoded result{0, {}};
    result.error = decompressZlib(stream, result.out);
    return result;
}

TEST(Inflate, StoredBlocks) {
    BitWriter empty;
    empty.header(true, 0);
    // A stored block begins with its length and the complement of it, both low byte first: 0x0000
    // and 0xFFFF, followed by no data.
    empty.byte(0), empty.byte(0), empty.byte(0xFF), empty.byte(0xFF);
    std::vector<uint8_t> stream = zlibWrap(empty.bytes);
    // A wrong Adler-32 trailer is never looked at.
    for (uint8_t b : {0xDE, 0xAD, 0xBE, 0xEF}) stream.push_back(b);
    Decoded d = decompress(stream);
    EXPECT_EQ(d.error, 0u);
    EXPECT_TRUE(d.out.empty());

    BitWriter two;
    // The first block is not marked final, so the decoder must go on to a second header after the
    // two data bytes and append to the same output.
    two.header(false, 0);
    two.byte(2), two.byte(0), two.byte(0xFD), two.byte(0xFF), two.byte('h'), two.byte('i');
    two.header(true, 0);
    two.byte(1), two.byte(0), two.byte(0xFE), two.byte(0xFF), two.byte('!');
    d = decompress(zlibWrap(two.bytes));
    EXPECT_EQ(d.error, 0u);
    EXPECT_EQ(d.out, bytesOf("hi!"));
}

TEST(Inflate, FixedBlocksAndCopies) {
    struct Case {
        const char* name;
        std::function<void(BitWriter&)> write;
        std::string expected;
    };
    const Case cases[] = {
        {"end of block only", [](BitWriter& w) { w.fixed(256); }, ""},
        {"literals of 8 and 9 bits",
         [](BitWriter& w) {
             for (uint32_t s : {111u, 107u, 200u}) // o, k and a 9-bit literal
                 w.fixed(s);
             w.fixed(256);
         },
         "ok\xC8"},
        {"distance 1, length 10, repeats the one byte",
         [](BitWriter& w) {
             w.fixed('x');
             // The copy is longer than the one byte available, so it must go byte by byte, reading
             // what it has just written: 1 + 10 = 11 times 'x'.
             w.fixed(264), w.code(0, 5); // length 10, distance 1
             w.fixed(256);
         },
         std::string(11, 'x')},
        {"overlapping copy repeats a pattern",
         [](BitWriter& w) {
             for (char ch : std::string("abc")) w.fixed(uint8_t(ch));
             // Seven bytes from three back run through "abc" twice and then take one more 'a',
             // which gives 3 + 7 = 10 bytes.
             w.fixed(261), w.code(2, 5); // length 7, distance 3
             w.fixed(256);
         },
         "abcabcabca"},
        {"symbol 285 copies 258 bytes without extra bits",
         [](BitWriter& w) {
             w.fixed('z');
             // 285 is the one length symbol from 265 upwards that carries no extra bits. If the
             // decoder read some, the distance code would start at the wrong bit.
             w.fixed(285), w.code(0, 5);
             w.fixed(256);
         },
         std::string(259, 'z')},
        {"length and distance extra bits",
         [](BitWriter& w) {
             for (char ch : std::string("0123456789")) w.fixed(uint8_t(ch));
             // Symbol 269 covers lengths 19 to 22 and distance code 6 covers distances 9 to 12,
             // each with 2 extra bits. The value 1 gives length 20 at distance 10, so the ten
             // digits appear three times.
             w.fixed(269), w.put(1, 2); // length 19 + 1
             w.code(6, 5), w.put(1, 2); // distance 9 + 1
             w.fixed(256);
         },
         "012345678901234567890123456789"},
        {"symbols 286 and 287 are passed over",
         [](BitWriter& w) {
             // The fixed code assigns bit patterns to 286 and 287, although they stand for no
             // length. The decoder must take their bits, read no distance after them and still
             // find the 'b'.
             w.fixed('a'), w.fixed(286), w.fixed(287), w.fixed('b');
             w.fixed(256);
         },
         "ab"},
    };
    for (const Case& c : cases) {
        BitWriter w;
        // Each case supplies only the symbols, including its end of block; the header of a single
        // final block with the fixed code is written here.
        w.header(true, 1);
        c.write(w);
        const Decoded d = decompress(zlibWrap(w.bytes));
        EXPECT_EQ(d.error, 0u) << c.name;
        EXPECT_EQ(d.out, bytesOf(c.expected)) << c.name;
    }
}

TEST(Inflate, DynamicBlockWithRepeatCodes) {
    BitWriter w;
    writeSmallDynamicBlock(w);
    const Decoded d = decompress(zlibWrap(w.bytes));
    EXPECT_EQ(d.error, 0u);
    EXPECT_EQ(d.out, bytesOf("abcdcdcccccc"));
}

TEST(Inflate, BlocksOfEveryKindFollowOneAnother) {
    BitWriter w;
    // This block takes 3 + 8 + 7 = 18 bits, so the next header starts in the middle of a byte. The
    // stored block then has to skip the rest of its header's byte before reading the lengths.
    w.header(false, 1), w.fixed('<'), w.fixed(256);
    w.header(false, 0);
    w.byte(1), w.byte(0), w.byte(0xFE), w.byte(0xFF), w.byte('|');
    // The helper marks its block as final, so it has to come last. Its copies reach only into its
    // own literals, so the earlier output shows up just as a prefix.
    writeSmallDynamicBlock(w);
    const Decoded d = decompress(zlibWrap(w.bytes));
    EXPECT_EQ(d.error, 0u);
    EXPECT_EQ(d.out, bytesOf("<|abcdcdcccccc"));
}

struct ErrorCase {
    const char* name;
    std::function<std::vector<uint8_t>()> stream;
    uint32_t error;
};

// Wraps whatever the callback writes, finished or not. Bits left over in the last byte are zeros
// that the decoder can still read, which is why several cases count bits.
std::vector<uint8_t> deflateOf(const std::function<void(BitWriter&)>& write) {
    BitWriter w;
    write(w);
    return zlibWrap(w.bytes);
}

TEST(Inflate, ErrorCodes) {
    const ErrorCase cases[] = {
        {"53 one byte", [] { return std::vector<uint8_t>{0x78}; }, 53},
        {"24 check value",
         [] {
             // The two header bytes, read as one big-endian number, must be a multiple of 31.
             // 0x7801 is 31 * 991, so 0x7802 leaves 1.
             return std::vector<uint8_t>{0x78, 0x02, 0x03};
         },
         24},
        {"25 method 7",
         [] {
             // 0x7709 is 31 * 983 and passes the check value, so the error can only come from the
             // low four bits, where deflate is method 8.
             return std::vector<uint8_t>{0x77, 0x09, 0x03};
         },
         25},
        {"25 window 8",
         [] {
             // 0x881C is also a multiple of 31, and its method is 8. The high four bits hold 8,
             // one more than the 7 that means a 32 KiB window.
             return std::vector<uint8_t>{0x88, 0x1C, 0x03};
         },
         25},
        {"26 preset dictionary",
         [] {
             // 0x78BB passes the check value, and bit 5 of the second byte is set, which announces
             // a preset dictionary.
             return std::vector<uint8_t>{0x78, 0xBB, 0x03};
         },
         26},
        {"52 nothing after the header",
         [] {
             return std::vector<uint8_t>{0x78, 0x01};
         },
         52},
        {"52 header cut short of three bits",
         [] {
             // 3 + 4 * 9 + 7 = 46 bits: two bits are left, too few for the next header.
             return deflateOf([](BitWriter& w) {
                 w.header(false, 1);
                 for (int i = 0; i < 4; ++i) w.fixed(200);
                 w.fixed(256);
             });
         },
         52},
        {"52 stored lengths cut off",
         [] {
             return deflateOf([](BitWriter& w) {
                 w.header(true, 0);
                 // Only three of the four length bytes are present.
                 w.byte(5), w.byte(0), w.byte(0xFA);
             });
         },
         52},
        {"21 NLEN not the complement",
         [] {
             return deflateOf([](BitWriter& w) {
                 w.header(true, 0);
                 // For a length of 1 the complement is 0xFFFE, not 0xFFFF. The data byte is there,
                 // so a missing byte cannot be the cause of the error.
                 w.byte(1), w.byte(0), w.byte(0xFF), w.byte(0xFF), w.byte('a');
             });
         },
         21},
        {"23 stored data cut off",
         [] {
             return deflateOf([](BitWriter& w) {
                 w.header(true, 0);
                 // The length 3 and its complement 0xFFFC agree, but only two data bytes follow.
                 w.byte(3), w.byte(0), w.byte(0xFC), w.byte(0xFF), w.byte('a'), w.byte('b');
             });
         },
         23},
        {"20 block type 3", [] { return deflateOf([](BitWriter& w) { w.header(true, 3); }); }, 20},
        {"10 input ends inside a symbol",
         [] {
             return deflateOf([](BitWriter& w) {
                 w.header(true, 1);
                 // The end-of-block code is seven zero bits, so the five that remain could be its
                 // beginning. They must not be taken for the whole code.
                 w.fixed('a'); // five zero bits remain: not yet a whole code
             });
         },
         10},
        {"18 distance symbol 30",
         [] {
             return deflateOf([](BitWriter& w) {
                 w.header(true, 1);
                 // The fixed distance code has 5-bit patterns for 30 and 31, but no distance
                 // belongs to them.
                 w.fixed('a'), w.fixed(257), w.code(30, 5), w.fixed(256);
             });
         },
         18},
        {"back-reference with no output yet",
         [] {
             return deflateOf([](BitWriter& w) {
                 w.header(true, 1);
                 w.fixed(257), w.code(0, 5), w.fixed(256);
             });
         },
         kInflateDistanceTooFar},
        {"back-reference one byte too far",
         [] {
             return deflateOf([](BitWriter& w) {
                 w.header(true, 1);
                 // Distance code 2 means 3 bytes back, while only two have been written. It is the
                 // smallest distance that fails here.
                 w.fixed('a'), w.fixed('b'), w.fixed(257), w.code(2, 5), w.fixed(256);
             });
         },
         kInflateDistanceTooFar},
        {"51 length extra bits past the end",
         [] {
             // 3 + 6 * 9 + 7 = 64 bits: the input ends right after symbol 265.
             return deflateOf([](BitWriter& w) {
                 w.header(true, 1);
                 for (int i = 0; i < 6; ++i) w.fixed(200);
                 w.fixed(265);
             });
         },
         51},
        {"51 distance extra bits past the end",
         [] {
             // 3 + 9 + 4 * 8 + 7 + 5 = 56 bits: the input ends right after distance code 4.
             return deflateOf([](BitWriter& w) {
                 w.header(true, 1);
                 w.fixed(200);
                 for (char ch : std::string("abcd")) w.fixed(uint8_t(ch));
                 // The five bytes already written make distance 5, the smallest that code 4 can
                 // mean, a valid one. What is missing is the one extra bit that chooses between 5
                 // and 6.
                 w.fixed(257), w.code(4, 5);
             });
         },
         51},
        {"49 dynamic counts cut off",
         [] { return deflateOf([](BitWriter& w) { w.header(true, 2); }); }, 49},
        {"49 code-length lengths cut off",
         [] {
             return deflateOf(
                 [](BitWriter& w) { w.header(true, 2), w.put(0, 5), w.put(0, 5), w.put(15, 4); });
         },
         49},
        {"55 code-length code oversubscribed",
         [] {
             return deflateOf([](BitWriter& w) {
                 w.header(true, 2), w.put(0, 5), w.put(0, 5), w.put(15, 4);
                 // All 19 symbols claim a code of length 1, where there is room for two.
                 for (int i = 0; i < 19; ++i) w.put(1, 3);
             });
         },
         55},
        {"repeat code 16 as the first length",
         [] {
             return deflateOf([](BitWriter& w) {
                 startDynamic(w, true, 257, 1);
                 lengthSymbol(w, 16), w.put(0, 2);
             });
         },
         kInflateRepeatWithoutPrevious},
        {"50 repeat count past the end",
         [] {
             return deflateOf([](BitWriter& w) {
                 startDynamic(w, true, 257, 1);
                 // Each padding symbol has 5 bits, and 5 has no factor in common with 8, so the
                 // loop reaches the wanted position after at most seven of them. Symbol 17 then
                 // ends the input, and its 3 extra bits are missing.
                 padToRepeatAtEnd(w);
                 lengthSymbol(w, 17);
             });
         },
         50},
        {"13 repeat 16 past the lengths",
         [] {
             return deflateOf([](BitWriter& w) {
                 startDynamic(w, true, 257, 1);
                 lengthSymbol(w, 8);
                 // There are 257 + 1 = 258 lengths to fill. The first one and 42 repeats of six
                 // make 253, so the last repeat reaches 259, one too many.
                 for (int i = 0; i < 43; ++i) lengthSymbol(w, 16), w.put(3, 2);
             });
         },
         13},
        {"14 repeat 17 past the lengths",
         [] {
             return deflateOf([](BitWriter& w) {
                 startDynamic(w, true, 257, 1);
                 // The two runs of 138 and 118 zeros fill 256 of the 258 places, and the shortest
                 // run of symbol 17 needs three.
                 lengthSymbol(w, 18), w.put(127, 7), lengthSymbol(w, 18), w.put(107, 7);
                 lengthSymbol(w, 17), w.put(0, 3);
             });
         },
         14},
        {"15 repeat 18 past the lengths",
         [] {
             return deflateOf([](BitWriter& w) {
                 startDynamic(w, true, 257, 1);
                 // Two full runs make 276 zeros, and it is the second that passes 258.
                 lengthSymbol(w, 18), w.put(127, 7), lengthSymbol(w, 18), w.put(127, 7);
             });
         },
         15},
        {"64 no end-of-block code",
         [] {
             return deflateOf([](BitWriter& w) {
                 startDynamic(w, true, 257, 1);
                 // One length, 138 zeros and 117 zeros bring the position to 256. The end-of-block
                 // symbol gets the length 0 there, and the last length is the distance code's.
                 lengthSymbol(w, 1), lengthSymbol(w, 18), w.put(127, 7), lengthSymbol(w, 18),
                     w.put(106, 7);
                 lengthSymbol(w, 0), lengthSymbol(w, 1);
             });
         },
         64},
        {"55 literal code oversubscribed",
         [] {
             return deflateOf([](BitWriter& w) {
                 startDynamic(w, true, 257, 1);
                 // Together with symbol 256 this makes four codes of length 1. Three would not do,
                 // because buildTree accepts such a set, as its own test below shows.
                 lengthSymbol(w, 1), lengthSymbol(w, 1), lengthSymbol(w, 1);
                 lengthSymbol(w, 18), w.put(127, 7), lengthSymbol(w, 18), w.put(104, 7);
                 lengthSymbol(w, 1), lengthSymbol(w, 1);
             });
         },
         55},
        {"11 a code the incomplete set lacks",
         [] {
             return deflateOf([](BitWriter& w) {
                 // Symbols 0 and 256 have the codes 00 and 01; 11 leads nowhere.
                 startDynamic(w, true, 257, 1);
                 lengthSymbol(w, 2), lengthSymbol(w, 18), w.put(127, 7), lengthSymbol(w, 18),
                     w.put(106, 7);
                 lengthSymbol(w, 2), lengthSymbol(w, 1);
                 w.code(3, 2);
             });
         },
         11},
    };
    for (const ErrorCase& c : cases) EXPECT_EQ(decompress(c.stream()).error, c.error) << c.name;
}

TEST(Inflate, StartPastTheEndIsACutOffStream) {
    std::vector<uint8_t> out;
    // The second argument is the index at which the deflate data starts. The same two bytes read
    // from 0 are a complete final block: three header bits with the fixed code, then seven zero
    // bits for end of block.
    EXPECT_EQ(inflate({0x03, 0x00}, 5, out), 52u);
    EXPECT_EQ(inflate({0x03, 0x00}, 0, out), 0u);
    EXPECT_TRUE(out.empty());
}

TEST(Inflate, OutputIsWrittenFromIndexZeroAndTrimmed) {
    BitWriter w;
    w.header(true, 1), w.fixed('q'), w.fixed(256);
    // The old contents are longer than the result, so leftovers at the front or at the end would
    // show up in the comparison.
    std::vector<uint8_t> out(100, 7);
    EXPECT_EQ(inflate(w.bytes, 0, out), 0u);
    EXPECT_EQ(out, bytesOf("q"));
}

TEST(Inflate, BoundKeepsThePrefixAndStillDecodesTheRest) {
    // 'a', 258 copies, 'b', then a copy reaching back past the bound to the 'a's.
    BitWriter w;
    w.header(true, 1);
    w.fixed('a'), w.fixed(285), w.code(0, 5), w.fixed('b');
    // The output is 260 bytes long here, so the copy reads indices 255 to 257, all 'a'. They lie
    // beyond the bound of 100 used below, and the decoder must get past this without an error.
    w.fixed(257), w.code(4, 5), w.put(0, 1); // length 3, distance 5
    w.fixed(256);
    const std::vector<uint8_t> stream = zlibWrap(w.bytes);
    std::vector<uint8_t> whole, bounded;
    ASSERT_EQ(decompressZlib(stream, whole), 0u);
    ASSERT_EQ(whole.size(), 263u);
    EXPECT_EQ(decompressZlib(stream, bounded, 100), 0u);
    EXPECT_EQ(bounded, std::vector<uint8_t>(whole.begin(), whole.begin() + 100));
    // The vector still holds the 100 bytes of the previous call; a bound of 0 must empty it.
    EXPECT_EQ(decompressZlib(stream, bounded, 0), 0u);
    EXPECT_TRUE(bounded.empty());

    // A fault beyond the bound is still found.
    BitWriter bad;
    bad.header(true, 1);
    bad.fixed('a'), bad.fixed(285), bad.code(0, 5), bad.fixed(257), bad.code(30, 5);
    EXPECT_EQ(decompressZlib(zlibWrap(bad.bytes), bounded, 10), 18u);
}

TEST(BuildTree, CompleteIncompleteAndOversubscribedSets) {
    std::vector<uint32_t> tree;
    EXPECT_EQ(buildTree(tree, {1, 1, 1, 1}, 15), 55u);
    // The third code collides with the first two at its last bit; it is left unreachable.
    ASSERT_EQ(buildTree(tree, {1, 1, 1}, 15), 0u);
    // The table has two entries for each symbol, one for each value of the next bit.
    ASSERT_EQ(tree.size(), 6u);
    EXPECT_EQ(tree[0], 0u);
    EXPECT_EQ(tree[1], 1u);
    // Lengths 2, 1, 3, 3: codes 10, 0, 110, 111.
    ASSERT_EQ(buildTree(tree, {2, 1, 3, 3}, 15), 0u);
    // Entry 2 * node + bit holds a symbol if it is below the alphabet size, here 4, and otherwise
    // 4 plus the number of the next node. Code 110 goes from entry 1 to node 1, from entry 3 to
    // node 2, and at entry 4 finds symbol 2.
    EXPECT_EQ(tree[0], 1u);
    EXPECT_EQ(tree[1], 4u + 1);
    EXPECT_EQ(tree[2 * 1 + 0], 0u);
    EXPECT_EQ(tree[2 * 1 + 1], 4u + 2);
    EXPECT_EQ(tree[2 * 2 + 0], 2u);
    EXPECT_EQ(tree[2 * 2 + 1], 3u);
    // A length the maximum does not allow, and an alphabet of one symbol.
    EXPECT_EQ(buildTree(tree, {4, 8, 1}, 7), 55u);
    // Length 40 is refused even though the maximum passed in would allow it.
    EXPECT_EQ(buildTree(tree, {40, 1}, 99), 55u);
    EXPECT_EQ(buildTree(tree, {1}, 15), 0u);
    // A single symbol gets a table of one node, which has room for a code of length 1 but not for
    // the second step of length 2.
    EXPECT_EQ(buildTree(tree, {2}, 15), 55u);
    EXPECT_EQ(buildTree(tree, {}, 15), 0u);
    EXPECT_TRUE(tree.empty());
}

} // namespace
