// The stack unit: manipulation, arithmetic, logic, stack strings and the maths library, as
// programs; then the counts beyond the ring, long strings and INT32_MIN magnitudes.
#include <cmath>
#include <cstring>
#include <limits>

#include "core_fixture.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
// Sixteen digits are enough here: the literal rounds to the double nearest pi.
const double kPi = 3.141592653589793;

// One fixture serves the four suites below. A case pairs a program with the stack it must leave,
// deepest value first.
class StackPrograms : public testing::TestWithParam<ProgramCase> {};

TEST_P(StackPrograms, LeaveTheStack) {
    checkProgram(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Manipulation, StackPrograms,
    testing::Values(ProgramCase{"Drop", "1#2D", 0, {1}}, ProgramCase{"ZeroTop", "5N", 0, {0}},
                    ProgramCase{"Duplicate", "5w", 0, {5, 5}},
                    ProgramCase{"DuplicateTwo", "1#2W", 0, {1, 2, 1, 2}},
                    ProgramCase{"CopyTwo", "1#2#2Y", 0, {1, 2, 1, 2}},
                    ProgramCase{"CopyZeroOnlyPops", "1#0Y", 0, {1}},
                    ProgramCase{"CopyNegativeOnlyPops", "1#3_Y", 0, {1}},
                    ProgramCase{"CopyNaNOnlyPops", "1#0#0:Y", 0, {1}},
                    ProgramCase{"SwapIsExact", "10#20~.1s", 0, {0.1, 1e20}},
                    ProgramCase{"SwapThird", "1#2#3S", 0, {3, 2, 1}},
                    ProgramCase{"SwapDeep", "1#2#3#2$", 0, {3, 2, 1}},
                    ProgramCase{"SwapDeepZero", "1#2#0$", 0, {1, 2}},
                    ProgramCase{"SwapDeepNegativeTakesTheSlotAbove", "1#2#1_$", 0, {1, -1}},
                    ProgramCase{"RotateThree", "1#2#3z", 0, {2, 3, 1}},
                    ProgramCase{"RotateDeep", "1#2#3#4#3Z", 0, {2, 3, 4, 1}},
                    ProgramCase{"RotateDeepOneSwaps", "1#2#1Z", 0, {2, 1}},
                    ProgramCase{"RotateDeepTwoIsRotateThree", "1#2#3#2Z", 0, {2, 3, 1}},
                    ProgramCase{"RotateDeepZeroOnlyPops", "1#2#0Z", 0, {1, 2}},
                    ProgramCase{"RotateDeepNegativeOnlyPops", "1#2#1_Z", 0, {1, 2}},
                    ProgramCase{"ReverseThree", "1#2#3#3Xs", 0, {3, 2, 1}},
                    ProgramCase{"ReverseNegativeCount", "1#2#3#3_Xs", 0, {3, 2, 1}},
                    ProgramCase{"ReverseOne", "1#2#1Xs", 0, {1, 2}},
                    ProgramCase{"ReverseRingCountIsZero", "1#2#1048576Xs", 0, {1, 2}},
                    ProgramCase{"ReverseInt32MinIsZero", "1#2#2147483648_Xs", 0, {1, 2}},
                    ProgramCase{"ReverseString", "0#72#105XS", 0, {0, 105, 72}},
                    ProgramCase{"ReverseStringEndsAt256", "1#256#72#105XS", 0, {1, 256, 105, 72}},
                    ProgramCase{"ReverseOneCharacter", "0#5XS", 0, {0, 5}},
                    ProgramCase{"ReverseNoString", "300XS", 0, {300}},
                    ProgramCase{"DuplicateString", "0#72#105Xw", 0, {0, 72, 105, 0, 72, 105}},
                    ProgramCase{
                        "DuplicateStringTruncates", "0#65.7Xw", 0, {0, 65.0 + 7 * 0.1, 0, 65}},
                    ProgramCase{"DuplicateStringBelowOne", "0#.5Xw", 0, {0, 0.5, 0, 0}},
                    ProgramCase{"DuplicateNoString", "0Xw", 0, {0, 0}},
                    ProgramCase{"DuplicateNoStringAt256", "256Xw", 0, {256, 0}}),
    CaseName());

// The top is the dividend of % and the value below it the modulus: 3#7% is 7 mod 3, or 1. A
// modulus of zero, one, NaN or below zero gives 0. Values that do not fit an int32 become
// -2147483648, so DividendOutOfRange takes -2147483648 mod 3, which is -2 because the remainder
// keeps the dividend's sign.
INSTANTIATE_TEST_SUITE_P(
    Arithmetic, StackPrograms,
    testing::Values(
        ProgramCase{"Subtract", "7#3-", 0, {4}}, ProgramCase{"Multiply", "7#3*", 0, {21}},
        ProgramCase{"Divide", "7#2:", 0, {3.5}}, ProgramCase{"OneByZero", "1#0:", 0, {kInf}},
        ProgramCase{"MinusOneByZero", "1_0:", 0, {-kInf}},
        ProgramCase{"ZeroByZero", "0#0:", 0, {kNaN}},
        ProgramCase{"RemainderOfTheTop", "7#3%", 0, {3}},
        ProgramCase{"RemainderBelowTheModulus", "3#7%", 0, {1}},
        ProgramCase{"NegativeDividend", "3#7_%", 0, {-1}},
        ProgramCase{"ModulusZero", "0#7%", 0, {0}}, ProgramCase{"ModulusOne", "1#7%", 0, {0}},
        ProgramCase{"ModulusNegative", "5_7%", 0, {0}}, ProgramCase{"ModulusNaN", "0#0:7%", 0, {0}},
        ProgramCase{"DividendOutOfRange", "3#2147483648%", 0, {-2}},
        ProgramCase{"Power", "2#10~", 0, {1024}},
        ProgramCase{"CubeRootOfNegative", "8_1#3:~", 0, {kNaN}},
        ProgramCase{"ZeroToMinusOne", "0#1_~", 0, {kInf}},
        ProgramCase{"Increment", R"(5")", 0, {6}}, ProgramCase{"Decrement", "5'", 0, {4}},
        ProgramCase{"NegateZero", "0_", 0, {-0.0}}, ProgramCase{"NegateNaN", "0#0:_", 0, {kNaN}},
        ProgramCase{"SquareRoot", "9V", 0, {3}},
        ProgramCase{"SquareRootOfNegative", "1_V", 0, {kNaN}},
        ProgramCase{"SquareRootOfMinusZero", "0_V", 0, {-0.0}},
        ProgramCase{"Cosine", "pT", 0, {std::cos(kPi)}},
        ProgramCase{"TruncateNegative", "3.7_o", 0, {-3}},
        ProgramCase{"TruncateOutOfRange", "3000000000o", 0, {-2147483648.0}},
        ProgramCase{"TruncateNaN", "0#0:o", 0, {-2147483648.0}}, ProgramCase{"Pi", "p", 0, {kPi}},
        ProgramCase{"TwoFiftyFive", "n", 0, {255}}),
    CaseName());

// Bitwise operands are taken as signed 32-bit integers. In OrIsSigned, -1 - 2147483647 makes
// -2147483648, the sign bit alone; combined with 2147483647 it sets all 32 bits, which reads back
// as -1. A NaN operand becomes -2147483648, and AND with -1 leaves that unchanged. The comma asks
// whether the second value is greater than the top.
INSTANTIATE_TEST_SUITE_P(
    Logic, StackPrograms,
    testing::Values(ProgramCase{"And", "6#3&", 0, {2}}, ProgramCase{"Xor", "1_0x", 0, {-1}},
                    ProgramCase{"Or", "5#2|", 0, {7}},
                    ProgramCase{"OrIsSigned", "2147483647#1_2147483647-|", 0, {-1}},
                    ProgramCase{"AndWithNaN", "0#0:1_&", 0, {-2147483648.0}},
                    ProgramCase{"NotZero", "0!", 0, {1}}, ProgramCase{"NotFive", "5!", 0, {0}},
                    ProgramCase{"NotNaN", "0#0:!", 0, {0}},
                    ProgramCase{"MinusZeroEqualsZero", "0_0=", 0, {1}},
                    ProgramCase{"NaNIsNotEqualToItself", "0#0:w=", 0, {0}},
                    ProgramCase{"Greater", "3#2,", 0, {1}},
                    ProgramCase{"NotGreater", "2#3,", 0, {0}},
                    ProgramCase{"GreaterThanNaN", "0#0:1,", 0, {0}}),
    CaseName());

// The top value picks the function by its magnitude, so -2 is the cosine and turns 0 into 1. A
// number with no function still uses up the argument below it: 1#2#3#40 loses both 40 and 3.
// INT32_MIN has no positive int32 counterpart, so it must end up as a number without a function.
// Numbers 64 and 65 take one more value: 8#2#65 is the logarithm of 8 to base 2.
INSTANTIATE_TEST_SUITE_P(
    Maths, StackPrograms,
    testing::Values(
        ProgramCase{"SignOfMinusZero", "0_28XT", 0, {0}},
        ProgramCase{"SignOfNaN", "0#0:28XT", 0, {1}},
        ProgramCase{"GapConsumesTwoValues", "1#2#3#40XT", 0, {1, 2}},
        ProgramCase{"NegativeNumberIsItsMagnitude", "0#2_XT", 0, {1}},
        ProgramCase{"NaNNumberPushesNothing", "5#7#0#0:XT", 0, {5}},
        ProgramCase{"Int32MinNumberPushesNothing", "5#7#2147483648_XT", 0, {5}},
        ProgramCase{"Atan2TakesAThirdValue", "2#1#1_64XT", 0, {2, std::atan2(1.0, -1.0)}},
        ProgramCase{"LogarithmToABase", "8#2#65XT", 0, {std::log(8.0) / std::log(2.0)}}),
    CaseName());

// With sp at 0 the operands come from slot 0 and, by wrapping, the last slot. The sum goes into
// the lower of the two, so sp ends at kRingMask instead of failing on an empty stack.
TEST_F(CoreTest, AddOnAFreshStackAddsTheZerosOfTheRing) {
    runCharacter('+');
    EXPECT_EQ(machine.sp, kRingMask);
    EXPECT_EQ(machine.stack[kRingMask], 0.0);
}

// The function's number, its single argument and the value it must return; functions that take two
// arguments do not fit this shape.
struct LibraryCase {
    uint32_t number;
    double x;
    double expected;
};

// The library's own formulas against the standard functions they stand for.
TEST_F(CoreTest, MathsLibraryFunctionsGiveTheirValues) {
    // The inverses of reciprocal functions are expected through 1/x: number 10 at 2.0 must equal
    // acos(0.5). Number 27 is exp(-x*x), hence exp(-0.25) at 0.5. The argument 1e-300 checks that
    // the sign function has no tolerance around zero.
    const LibraryCase cases[] = {
        {0, 5.0, 0.0},
        {1, 0.5, std::sin(0.5)},
        {2, 0.5, std::cos(0.5)},
        {3, 0.5, std::tan(0.5)},
        {4, 0.5, 1 / std::cos(0.5)},
        {5, 0.5, 1 / std::sin(0.5)},
        {6, 0.5, 1 / std::tan(0.5)},
        {7, 0.5, std::asin(0.5)},
        {8, 0.5, std::acos(0.5)},
        {9, 0.5, std::atan(0.5)},
        {10, 2.0, std::acos(0.5)},
        {11, 2.0, std::asin(0.5)},
        {12, 2.0, std::atan(0.5)},
        {13, 0.5, std::sinh(0.5)},
        {14, 0.5, std::cosh(0.5)},
        {15, 0.5, std::tanh(0.5)},
        {16, 0.5, 1 / std::cosh(0.5)},
        {17, 0.5, 1 / std::sinh(0.5)},
        {18, 0.5, 1 / std::tanh(0.5)},
        {19, 0.5, std::asinh(0.5)},
        {20, 2.0, std::acosh(2.0)},
        {21, 0.5, std::atanh(0.5)},
        {22, 0.5, std::acosh(2.0)},
        {23, 0.5, std::asinh(2.0)},
        {24, 2.0, std::atanh(0.5)},
        {25, 0.5, std::exp(0.5)},
        {26, 0.5, std::log(0.5)},
        {27, 0.5, std::exp(-0.25)},
        {28, -3.0, -1.0},
        {28, 0.0, 0.0},
        {28, 1e-300, 1.0},
    };
    for (const LibraryCase& c : cases) {
        // Each round needs an empty stack, since the checks below expect the result in slot 1 with
        // sp at 1.
        loadGrid(" ");
        push(c.x);
        push(c.number);
        // X has to run directly before T, because T without it is the plain cosine.
        runCharacter('X');
        runCharacter('T');
        EXPECT_EQ(machine.sp, 1u) << c.number;
        EXPECT_NEAR(machine.stack[1], c.expected, 1e-12) << c.number;
    }
}

// The numbers sample the gap from 29 to 63, both ends included, and the range above 65. Both n and
// the 1 are consumed, so only the 7 remains, in slot 1.
TEST_F(CoreTest, MathsLibraryNumbersWithoutAFunctionPushNothing) {
    for (uint32_t n : {29u, 40u, 63u, 66u, 1000u}) {
        loadGrid(" ");
        push(7);
        push(1);
        push(n);
        runCharacter('X');
        runCharacter('T');
        EXPECT_EQ(machine.sp, 1u) << n;
        EXPECT_EQ(machine.stack[1], 7.0) << n;
    }
}

// A result outside the domain is an ordinary stack value: NaN stays on the stack and the next call
// works above it. NaN never equals itself, so it is tested with isnan, while minus infinity can be
// compared directly.
TEST_F(CoreTest, OutOfDomainResultsFlowOn) {
    push(2.0);
    push(8);
    runCharacter('X');
    runCharacter('T'); // acos(2)
    EXPECT_TRUE(std::isnan(stackAt(0)));
    push(0.0);
    push(26);
    runCharacter('X');
    runCharacter('T'); // log(0)
    EXPECT_EQ(stackAt(0), -kInf);
}

// ---- counts beyond the ring ----

constexpr uint32_t kRing = kRingSize;

// Each slot gets its own value, exact in a double, so a value taken from the wrong slot shows up.
// The .25 also keeps these values apart from a pushed whole count.
void fillRingWithDistinctValues() {
    for (uint32_t i = 0; i < kRing; i++) machine.stack[i] = i + 0.25;
}

// A model of the stack kept apart from the machine, so the expected result can be computed without
// touching what the instruction will work on.
struct RingCopy {
    std::vector<double> slots;
    uint32_t sp;
};

// The state the instruction starts from: the count pushed, then popped again.
RingCopy pushCount(uint32_t s0, double count) {
    fillRingWithDistinctValues();
    machine.sp = s0;
    // The push overwrites slot s0 + 1, and popping does not restore it. The copy is therefore
    // taken after the push but given s0 as its sp; a copy taken earlier would differ in that slot.
    push(count);
    return {std::vector<double>(machine.stack, machine.stack + kRing), s0};
}

// Y as the plain loop: each copy reads the ring as the earlier copies left it.
void plainCopy(RingCopy& r, uint32_t n) {
    // Copying upwards matters once n exceeds the ring, because later copies read earlier ones.
    // With n = kRing + 1 each source is the slot just below its target, so the value at sp spreads
    // through the whole ring. Unsigned wrap in the index does no harm, as the mask keeps only the
    // low bits.
    for (uint64_t i = 0; i < n; i++)
        r.slots[(r.sp + 1 + i) & kRingMask] = r.slots[(r.sp - n + 1 + i) & kRingMask];
    r.sp = (r.sp + n) & kRingMask;
}

// Z as the plain loop: each value moves one place down, the deepest first.
void plainRotate(RingCopy& r, uint32_t n) {
    // The first step of the loop overwrites this slot, so its value must be saved beforehand. A
    // count of n moves n + 1 values: 1 2 3 4 with count 3 becomes 2 3 4 1.
    double moved = r.slots[(r.sp - n) & kRingMask];
    for (uint32_t i = n; i > 0; i--)
        r.slots[(r.sp - i) & kRingMask] = r.slots[(r.sp - i + 1) & kRingMask];
    r.slots[r.sp] = moved;
}

// Differences are counted and reported once, which avoids a failure message for every slot. The
// comparison relies on the ring holding no NaN, which would differ even from itself.
void expectRing(const RingCopy& r) {
    EXPECT_EQ(machine.sp, r.sp);
    size_t differing = 0;
    for (uint32_t i = 0; i < kRing; i++) differing += machine.stack[i] != r.slots[i];
    EXPECT_EQ(differing, 0u);
}

TEST_F(CoreTest, CopyBeyondTheRingGivesThePlainLoopsRing) {
    // The counts lie on both sides of whole multiples of the ring. At a multiple each copy reads
    // the slot it writes, so the contents stay as they were.
    for (uint32_t n :
         {kRing - 1, kRing, kRing + 1, kRing + 12345, 2 * kRing, 2 * kRing + 7, 3 * kRing - 1}) {
        SCOPED_TRACE(n);
        RingCopy expected = pushCount(1000, n);
        plainCopy(expected, n);
        runCharacter('Y');
        expectRing(expected);
    }
}

TEST_F(CoreTest, RotateBeyondTheRingGivesThePlainLoopsRing) {
    // Apart from the moved slot the ring has kRing - 1 places, so the counts include that number,
    // its double and their neighbours.
    for (uint32_t n : {kRing - 2, kRing - 1, kRing, kRing + 1, kRing + 54321, 2 * kRing - 2,
                       2 * kRing, 3 * kRing + 5}) {
        SCOPED_TRACE(n);
        // Starting three slots below the end makes the pushed count land near the ring's edge and
        // the rotation wrap across it.
        RingCopy expected = pushCount(kRingMask - 3, n);
        plainRotate(expected, n);
        runCharacter('Z');
        expectRing(expected);
    }
}

// For the largest counts the expected ring comes from what the plain loop does, worked out
// per slot: Y repeats the block of n mod ring values on top, Z turns the ring without the
// moved slot by n places. The moderate counts check these against the loops themselves.
RingCopy copiedRing(RingCopy r, uint32_t n) {
    const uint32_t m = n & kRingMask;
    RingCopy out = r;
    out.sp = (r.sp + n) & kRingMask;
    if (m == 0) return out; // every copy reads the slot it writes
    // Up to one ring the loop is short enough to run directly, and r is a by-value copy that may
    // be changed.
    if (n <= kRing) {
        plainCopy(r, n);
        return r;
    }
    // Only the last kRing copies survive, one per slot. Copy k reads what copy k - m wrote, and
    // following that back ends at place k % m of the original block of m values.
    for (uint64_t k = n - kRing; k < n; k++)
        out.slots[(r.sp + 1 + k) & kRingMask] = r.slots[(r.sp - m + 1 + k % m) & kRingMask];
    return out;
}

// Requires n of at least kRing - 1. With a smaller count the loop would not reach every slot, and
// n - j would wrap below zero.
RingCopy rotatedRing(RingCopy r, uint32_t n) {
    RingCopy out = r;
    out.slots[r.sp] = r.slots[(r.sp - n) & kRingMask];
    // Slot sp - j is last written at step n - j, counting from 0. The steps run through the kRing
    // - 1 values above the moved one and then start over, hence the remainder.
    for (uint32_t j = 1; j < kRing; j++)
        out.slots[(r.sp - j) & kRingMask] =
            r.slots[(r.sp - n + 1 + (n - j) % (kRing - 1)) & kRingMask];
    return out;
}

// Checks the two shortcuts against the real loops at counts where the loops are still affordable,
// since the largest counts rely on the shortcuts alone.
TEST_F(CoreTest, TheWorkedOutRingsMatchThePlainLoops) {
    for (uint32_t n : {kRing + 1, 2 * kRing + 7, 3 * kRing - 1}) {
        RingCopy start = pushCount(77, n);
        RingCopy loop = start;
        plainCopy(loop, n);
        EXPECT_EQ(copiedRing(start, n).slots, loop.slots) << n;
        loop = start;
        plainRotate(loop, n);
        EXPECT_EQ(rotatedRing(start, n).slots, loop.slots) << n;
    }
}

TEST_F(CoreTest, CopyAndRotateWithTheLargestCountsFinishWithThePlainLoopsRing) {
    // The first count is the largest int32, whose remainder is kRing - 1. The second is a multiple
    // of the ring, so Y must leave both the contents and sp unchanged.
    for (uint32_t n : {2147483647u, 1u << 30, 2147483647u - 5000u}) {
        SCOPED_TRACE(n);
        RingCopy start = pushCount(4321, n);
        runCharacter('Y');
        expectRing(copiedRing(start, n));
        // The ring is filled afresh so that Z does not start from what Y left behind.
        start = pushCount(4321, n);
        runCharacter('Z');
        expectRing(rotatedRing(start, n));
    }
}

// ---- long strings ----

TEST_F(CoreTest, DuplicateStringCopiesAStringLongerThan256Whole) {
    // The 0 in slot 1 ends the string and the characters fill slots 2 to 301. The copy then puts
    // its own 0 in slot 302 and ends at 602. Characters repeat every 200, so a copy that restarted
    // after 256 would show: character 256 is 57, not 1.
    push(0);
    for (uint32_t i = 0; i < 300; i++) push(1 + i % 200);
    runCharacter('X');
    runCharacter('w');
    ASSERT_EQ(machine.sp, 602u);
    EXPECT_EQ(machine.stack[302], 0.0);
    for (uint32_t i = 0; i < 300; i++) EXPECT_EQ(machine.stack[303 + i], machine.stack[2 + i]);
}

// A string that fills the whole ring cannot be copied beside itself: its first half is.
TEST_F(CoreTest, DuplicateStringOfTheWholeRingCopiesItsFirstHalf) {
    // Values run from 1 to 255, so no slot ends the string and only the ring's size can stop the
    // search.
    for (uint32_t i = 0; i < kRing; i++) machine.stack[i] = 1 + i % 255;
    const uint32_t top = 5000;
    machine.sp = top;
    std::vector<double> before(machine.stack, machine.stack + kRing);
    runCharacter('X');
    runCharacter('w');
    // The 0 and both copies must fit together: 2 * copied + 1 slots. A ring of 1048576 gives
    // 524287 characters and uses 1048575 slots.
    const uint32_t copied = (kRing - 1) / 2;
    ASSERT_EQ(machine.sp, (top + 1 + copied) & kRingMask);
    EXPECT_EQ(machine.stack[top + 1], 0.0);
    // The half that is copied is the one nearest the top, and it keeps its order: j = 0 is its
    // deepest character, which lands just above the new 0.
    for (uint32_t j = 0; j < copied; j++)
        ASSERT_EQ(machine.stack[(top + 2 + j) & kRingMask],
                  before[(top - (copied - 1) + j) & kRingMask])
            << j;
    // The characters copied are still in place below the 0.
    for (uint32_t j = 0; j < copied; j++)
        ASSERT_EQ(machine.stack[(top - j) & kRingMask], before[(top - j) & kRingMask]) << j;
}

TEST_F(CoreTest, ReverseStringOfTheWholeRingReversesEverySlot) {
    for (uint32_t i = 0; i < kRing; i++) machine.stack[i] = 1 + i % 255;
    const uint32_t top = 12;
    machine.sp = top;
    std::vector<double> before(machine.stack, machine.stack + kRing);
    runCharacter('X');
    runCharacter('S');
    // The slot at depth j must hold what was at depth kRing - 1 - j, so the top receives the value
    // from the slot just above it, the deepest one after wrapping.
    for (uint32_t j = 0; j < kRing; j++)
        ASSERT_EQ(machine.stack[(top - j) & kRingMask], before[(top - (kRing - 1 - j)) & kRingMask])
            << j;
}

} // namespace
