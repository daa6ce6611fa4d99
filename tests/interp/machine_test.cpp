// The machine record: the ring primitives, the reset, and the checked conversions at the
// edges of their ranges.
#include "interp/grid_write.h"
#include <cmath>
#include <limits>

#include "core_fixture.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Also serves toInt16, whose results fit in an int32_t.
struct Int32Case {
    double in;
    int32_t out;
};

// INT32_MIN is both a proper result and the mark of a failed conversion, so a caller cannot tell
// -2147483648.0 from NaN by it.
TEST(Conversions, ToInt32TruncatesAndGivesInt32MinOutsideTheRange) {
    const Int32Case cases[] = {
        {-2.7, -2},
        {2.7, 2},
        {-0.0, 0},
        {2147483647.0, 2147483647},
        {2147483647.9, 2147483647},
        {2147483648.0, INT32_MIN},
        {-2147483648.0, INT32_MIN},
        {-2147483648.9, INT32_MIN}, // truncates to -2147483648, inside the range
        {-2147483649.0, INT32_MIN},
        {1e300, INT32_MIN},
        {kNaN, INT32_MIN},
        {kInf, INT32_MIN},
        {-kInf, INT32_MIN},
    };
    for (const Int32Case& c : cases) EXPECT_EQ(toInt32(c.in), c.out) << c.in;
}

// The truncated value is what is range-checked: a fraction past either end still fits.
TEST(Conversions, ToInt16TestsTheTruncatedValue) {
    // Out of range does not wrap: 40000 gives -32768, not the -25536 its low 16 bits would make.
    const Int32Case cases[] = {
        {32767.0, 32767},   {32767.5, 32767},   {32767.999, 32767}, {32768.0, -32768},
        {-32768.0, -32768}, {-32768.7, -32768}, {-32769.0, -32768}, {-1.5, -1},
        {40000.0, -32768},  {300.0, 300},       {kNaN, -32768},     {kInf, -32768},
        {-kInf, -32768},
    };
    for (const Int32Case& c : cases) EXPECT_EQ(toInt16(c.in), c.out) << c.in;
}

// 300 is 0x12C, whose low byte is 0x2C = 44. 40000 first becomes -32768, or 0x8000, and so gives 0
// and not the low byte of 40000, which is 64.
TEST(Conversions, ToByteIsTheLowByteOfToInt16) {
    EXPECT_EQ(toByte(300.0), 44u);
    EXPECT_EQ(toByte(-1.5), 255u);
    EXPECT_EQ(toByte(40000.0), 0u);
    EXPECT_EQ(toByte(32767.5), 255u);
    EXPECT_EQ(toByte(-32768.7), 0u);
    EXPECT_EQ(toByte(kNaN), 0u);
}

struct Uint32Case {
    double in;
    uint32_t out;
};

// 4294967301 is 2^32 + 5 and keeps the 5, and -1.9 truncates to -1, all bits set. Values outside
// the signed 64-bit range, NaN among them, give 0.
TEST(Conversions, ToUint32KeepsTheLow32BitsOfThe64BitTruncation) {
    const Uint32Case cases[] = {
        {-1.0, 4294967295u},
        {-1.9, 4294967295u},
        {4294967301.0, 5u},
        {4294967296.0, 0u},
        {7.9, 7u},
        {-9223372036854775808.0, 0u},
        {9223372036854774784.0, 4294966272u}, // the largest double below 2^63
        {9223372036854775808.0, 0u},
        {1e20, 0u},
        {kNaN, 0u},
        {kInf, 0u},
        {-kInf, 0u},
    };
    for (const Uint32Case& c : cases) EXPECT_EQ(toUint32(c.in), c.out) << c.in;
}

// Each conversion tests |v| once; around every bound of the two-sided ranges, and at the
// integers and halves near them, it gives what testing both bounds gives.
TEST(Conversions, OneTestOfTheMagnitudeGivesWhatBothBoundsGive) {
    const auto int32BothBounds = [](double v) {
        // NaN fails both comparisons and takes the fallback. The test has to come before the cast,
        // because casting a double that does not fit is undefined in C++.
        return v > -2147483649.0 && v < 2147483648.0 ? static_cast<int32_t>(v) : INT32_MIN;
    };
    const auto int16BothBounds = [](double v) {
        return v > -32769.0 && v < 32768.0 ? static_cast<int32_t>(v) : -32768;
    };
    const auto uint32BothBounds = [](double v) {
        if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0)) return 0u;
        // The signed step comes first because a negative double cannot be cast straight to an
        // unsigned type; from int64_t on, the casts just drop high bits.
        return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(v)));
    };
    const double bounds[] = {0.0,          32768.0,      32769.0,
                             2147483648.0, 2147483649.0, 9223372036854775808.0};
    for (const double bound : bounds)
        for (const double sign : {1.0, -1.0}) {
            double v = sign * bound;
            // Four doubles down from the bound, then nine upwards, cover the bound itself and four
            // neighbours on each side.
            for (int i = 0; i < 4; i++) v = std::nextafter(v, -kInf);
            for (int i = 0; i < 9; i++, v = std::nextafter(v, kInf))
                for (const double w : {v, v - 0.5, v + 0.5, v - 1.0, v + 1.0}) {
                    EXPECT_EQ(toInt32(w), int32BothBounds(w)) << w;
                    EXPECT_EQ(toInt16(w), int16BothBounds(w)) << w;
                    EXPECT_EQ(toUint32(w), uint32BothBounds(w)) << w;
                }
        }
    // The sign of a NaN must make no difference, nor the sign of a value far out of range.
    for (const double w : {kNaN, -kNaN, kInf, -kInf, 1e300, -1e300}) {
        EXPECT_EQ(toInt32(w), INT32_MIN) << w;
        EXPECT_EQ(toInt16(w), -32768) << w;
        EXPECT_EQ(toUint32(w), 0u) << w;
    }
}

TEST(Conversions, ColourWordsPackAndUnpackTheirBytes) {
    EXPECT_EQ(packColour(0x12, 0x34, 0x56), 0x123456u);
    // Only the low byte of each part is kept, so 0x112 packs as 0x12 and does not spill into its
    // neighbour.
    EXPECT_EQ(packColour(0x112, 0x234, 0x356), 0x123456u);
    // The top byte, 0xFF here, is ignored when unpacking.
    ColourBytes c = unpackColour(0xFF123456u);
    EXPECT_EQ(c.red, 0x12u);
    EXPECT_EQ(c.green, 0x34u);
    EXPECT_EQ(c.blue, 0x56u);
}

TEST_F(CoreTest, PopAfterAResetGivesZeroAndWrapsTheTop) {
    EXPECT_EQ(pop(), 0.0);
    // pop reads slot 0, which is zero after a reset, and then steps sp below 0, which wraps to the
    // last slot. The push steps up first and so stores in slot 0.
    EXPECT_EQ(machine.sp, kRingMask);
    push(9.0);
    EXPECT_EQ(machine.sp, 0u);
    EXPECT_EQ(machine.stack[0], 9.0);
}

TEST_F(CoreTest, PopLeavesTheValueInItsSlot) {
    push(4.0);
    EXPECT_EQ(pop(), 4.0);
    // pop only moves sp; the old value stays until a later push overwrites it.
    EXPECT_EQ(machine.stack[1], 4.0);
}

TEST_F(CoreTest, ARingsWorthOfPushesAndOneMoreOverwritesTheFirst) {
    // Pushes begin at slot 1, so value kRingSize lands in slot 0 and the one after it in slot 1,
    // over the first. Nothing reports the overflow.
    for (uint32_t i = 1; i <= kRingSize + 1; i++) push(i);
    EXPECT_EQ(machine.sp, 1u);
    EXPECT_EQ(machine.stack[1], kRingSize + 1.0);
    EXPECT_EQ(machine.stack[0], static_cast<double>(kRingSize));
    EXPECT_EQ(machine.stack[2], 2.0);
}

TEST_F(CoreTest, ResetSetsTheStartValuesAndKeepsTheGridSize) {
    loadGrid("abc\ndef");
    // Each field gets a value other than its start value, so that one the reset skips would show.
    machine.sp = 5;
    machine.rp = 6;
    machine.registers[2] = 1;
    machine.ix = 2;
    machine.id = 3;
    machine.im = 2;
    machine.dc = 0;
    machine.ticks = 9;
    machine.rsp = 4;
    machine.regGroupCount = 3;
    machine.debugMode = 2;
    machine.frameDelay = 1;
    machine.instr = 'q';
    machine.escapeCount = 1;
    resetMachine();
    EXPECT_EQ(machine.iw, 3u);
    EXPECT_EQ(machine.ih, 2u);
    // The cells become 0, not spaces, although the grid keeps its 3 by 2 size.
    EXPECT_EQ(gridView[gridIndex(0, 0)], 0);
    EXPECT_EQ(gridView[gridIndex(2, 1)], 0);
    EXPECT_EQ(machine.sp, 0u);
    EXPECT_EQ(machine.rp, 0u);
    EXPECT_EQ(machine.registers[1], 0.0);
    // Registers 2 to 4 start at 255; their neighbours 1 and 5 are checked to show that the range
    // goes no further.
    EXPECT_EQ(machine.registers[2], 255.0);
    EXPECT_EQ(machine.registers[3], 255.0);
    EXPECT_EQ(machine.registers[4], 255.0);
    EXPECT_EQ(machine.registers[5], 0.0);
    EXPECT_EQ(machine.ix, 0u);
    EXPECT_EQ(machine.id, 1u);
    EXPECT_EQ(machine.im, 0);
    EXPECT_EQ(machine.dc, 1.0);
    EXPECT_EQ(machine.ticks, 0u);
    EXPECT_EQ(machine.rsp, 0);
    EXPECT_EQ(machine.regGroupCount, 0);
    EXPECT_EQ(machine.debugMode, 0);
    EXPECT_EQ(machine.frameDelay, 5.0);
    // instr and escapeCount outlive a reset, so code that needs them clear must do it itself, as
    // loadGrid does.
    EXPECT_EQ(machine.instr, 'q');
    EXPECT_EQ(machine.escapeCount, 1);
}

// The big arrays go back to zero pages at a reset: every slot written anywhere in them, at
// both ends and across page edges, must read zero again, and a second reset must too.
TEST_F(CoreTest, ResetLeavesEveryWrittenSlotOfTheBigArraysZero) {
    // 512 doubles of 8 bytes fill 4096 bytes, hence the slots around 512.
    const uint32_t slots[] = {0, 1, 511, 512, 513, kRingSize / 2, kRingMask - 1, kRingMask};
    const uint32_t cells[] = {0, 4095, 4096, 4097, kGridSize * kGridSize - 1};
    for (int round = 0; round < 2; ++round) {
        for (uint32_t i : slots) {
            machine.stack[i] = 7.5;
            machine.registers[i] = -3.0;
        }
        for (uint32_t i : cells) writeGridCell(i, 'x');
        machine.returnStack[kReturnStackSize - 1] = ReturnEntry{2, 3, 4};
        machine.regGroup[kRegGroupMax - 1] = 9;
        resetMachine();
        // One running count keeps a failure to a single message instead of one for each slot.
        uint32_t nonZero = 0;
        for (uint32_t i = 0; i < kRingSize; ++i) {
            nonZero += machine.stack[i] != 0.0;
            // Registers 2 to 4 are left out because the reset sets them to 255.
            if (i < 2 || i > 4) nonZero += machine.registers[i] != 0.0;
        }
        // The whole array is scanned, not just the 1 by 1 grid in use, since the cells above were
        // written outside it.
        for (uint32_t i = 0; i < kGridSize * kGridSize; ++i) nonZero += gridView[i] != 0;
        EXPECT_EQ(nonZero, 0u);
        EXPECT_EQ(machine.returnStack[kReturnStackSize - 1].column, 0);
        EXPECT_EQ(machine.regGroup[kRegGroupMax - 1], 0);
    }
}

} // namespace
