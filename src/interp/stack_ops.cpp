// The stack unit: moving values on the ring, arithmetic and constants, bitwise logic and
// comparisons, stack strings, and the numbered maths library of XT.
//
// Every slot index is taken modulo the ring, so no instruction can run out of values. The
// instructions that take a count (Y, Z) are defined as plain loops that read the ring as
// the earlier copies left it; counts beyond the ring are computed in a few passes over it
// instead of running the loop, which gives the same ring for counts up to 2^31 - 1.
#include <algorithm>
#include <cmath>

#include "interp/core_bodies.h"
#include "interp/core_units.h"
#include "interp/cycle.h"

namespace {

double* const ring = machine.stack;

double& slot(uint32_t i) {
    return machine.stack[i & kRingMask];
}

// Rotates the whole ring so that physical slot k becomes slot 0.
void rotateRingLeft(uint32_t k) {
    std::rotate(ring, ring + (k & kRingMask), ring + kRingSize);
}

// The length of the stack string on top: the run of values strictly between 0 and 256.
uint32_t stringLength() {
    uint32_t k = 0;
    while (k < kRingSize) {
        double v = stackAt(k);
        if (!(v > 0.0 && v < 256.0)) break;
        k++;
    }
    return k;
}

// Reverses the count values from the top down, count <= the ring.
void reverseTop(uint32_t count) {
    if (count < 2) return;
    uint32_t sp = machine.sp;
    for (uint32_t i = 0, j = count - 1; i < j; i++, j--) std::swap(slot(sp - i), slot(sp - j));
}

// ---- stack manipulation ----

void zeroTop() {
    stackAt(0) = 0.0;
}

// Y with a count beyond the ring, as the plain loop leaves it. With m = count mod ring
// (or the whole ring when that is 0), the loop keeps copying the slot m places back, so
// the values it writes repeat the block of m values that was on top. Only the last ring's
// worth of them survives: the one written j-th of those is block[(count - ring + j) mod m],
// at slot s0 + 1 + count - ring + j.
void copyBeyondRing(uint32_t count) {
    const uint32_t s0 = machine.sp;
    const uint32_t m = count & kRingMask;
    machine.sp = (s0 + count) & kRingMask;
    if (m == 0) return;         // each copy reads the slot it writes: the ring is unchanged
    rotateRingLeft(s0 - m + 1); // the block now starts at slot 0
    std::rotate(ring, ring + (count - kRingSize) % m, ring + m); // its phase at the window
    for (uint32_t i = m; i < kRingSize; i++) ring[i] = ring[i - m];
    rotateRingLeft(kRingSize - ((s0 + 1 + count - kRingSize) & kRingMask));
}

void copyValues() {
    int32_t n = toInt32(pop());
    if (n < 1) return;
    uint32_t count = static_cast<uint32_t>(n);
    if (count > kRingSize) {
        copyBeyondRing(count);
        chargeWork(4 * uint64_t{kRingSize}); // three rotations and the fill
        return;
    }
    chargeWork(count);
    // Within one ring no copy reads a slot that an earlier copy wrote.
    uint32_t from = machine.sp - count + 1;
    for (uint32_t i = 0; i < count; i++) push(slot(from + i));
}

void swapThird() {
    std::swap(stackAt(0), stackAt(2));
}

void swapDeep() {
    int32_t n = toInt32(pop());
    std::swap(stackAt(0), stackAt(static_cast<uint32_t>(n)));
}

// Z with a count of at least the ring, as the plain loop leaves it. The loop moves each
// slot's value one place down, from count places below the top up to the top, over and over
// round the ring; then the value first read from e = sp - count lands on the top. Every
// other slot ends with the value of the ring with e taken out, read as a cycle of
// ring - 1 values and turned by count places.
void rotateBeyondRing(uint32_t count) {
    constexpr uint32_t kCycle = kRingSize - 1;
    const uint32_t sp = machine.sp;
    const uint32_t e = (sp - count) & kRingMask;
    rotateRingLeft(e + 1); // the cycle in slots 0 .. ring - 2, the moved value last
    std::rotate(ring, ring + count % kCycle, ring + kCycle);
    rotateRingLeft(kRingSize - ((sp + 1) & kRingMask)); // slot ring - 1 becomes the top
}

// A count of 0 or below does nothing after the pop: no value is "count places below" the
// top in that direction, and reading above the top would pull in stale slots.
void rotateDeep() {
    int32_t n = toInt32(pop());
    if (n < 1) return;
    uint32_t count = static_cast<uint32_t>(n);
    if (count >= kRingSize) {
        rotateBeyondRing(count);
        chargeWork(3 * uint64_t{kRingSize});
        return;
    }
    chargeWork(count);
    uint32_t sp = machine.sp;
    double moved = slot(sp - count);
    for (uint32_t i = count; i > 0; i--) slot(sp - i) = slot(sp - i + 1);
    slot(sp) = moved;
}

void reverseValues() {
    const uint32_t count = unsignedMagnitude(toInt32(pop())) & kRingMask;
    reverseTop(count);
    chargeWork(count);
}

void reverseString() {
    const uint32_t count = stringLength();
    reverseTop(count);
    chargeWork(2 * uint64_t{count}); // the scan and the swaps
}

// The copy of a string and its 0 must fit beside the string itself: a longer string (over
// half the ring) has only its first (top) kLongestCopy characters copied, so the copy never
// overwrites a character before reading it.
constexpr uint32_t kLongestCopy = (kRingSize - 1) / 2;

void duplicateString() {
    uint32_t count = std::min(stringLength(), kLongestCopy);
    chargeWork(2 * uint64_t{count});
    uint32_t top = machine.sp;
    push(0.0);
    for (uint32_t i = count; i > 0; i--) push(std::trunc(slot(top - (i - 1))));
}

// ---- arithmetic and constants ----

void power() {
    double a = pop();
    double b = pop();
    push(std::pow(b, a));
}

void negate() {
    stackAt(0) = -stackAt(0);
}

void cosine() {
    stackAt(0) = std::cos(stackAt(0));
}

void truncateTop() {
    stackAt(0) = toInt32(stackAt(0));
}

// ---- bitwise logic and comparisons ----

void bitAnd() {
    int32_t a = toInt32(pop());
    int32_t b = toInt32(pop());
    push(b & a);
}

void bitXor() {
    int32_t a = toInt32(pop());
    int32_t b = toInt32(pop());
    push(b ^ a);
}

void bitOr() {
    int32_t a = toInt32(pop());
    int32_t b = toInt32(pop());
    push(b | a);
}

// ---- the maths library ----

// Rows 0 to 28 sit at their own number; 64 and 65 follow.
constexpr uint32_t kFirstOfYX = 29;

void mathsFunction() {
    uint32_t n = unsignedMagnitude(toInt32(pop()));
    double x = pop();
    if (n < kFirstOfYX) {
        push(mathsLibrary[n].ofX(x));
    } else if (n == 64 || n == 65) {
        double y = pop();
        push(mathsLibrary[kFirstOfYX + (n - 64)].ofYX(y, x));
    }
}

const InstructionRow kPlainRows[] = {
    {'D', onMachine<body::drop>, "drop", "( a -- )", "drops the top value"},
    {'N', zeroTop, "zero top", "( a -- 0 )", "overwrites the top with 0", kRunsInBlocks},
    {'w', onMachine<body::duplicate>, "duplicate", "( a -- a a )", "duplicates the top value"},
    {'W', onMachine<body::duplicateTwo>, "duplicate two", "( b a -- b a b a )",
     "duplicates the top two values"},
    {'Y', copyValues, "copy values", "( e(n-1) .. e0 n -- e(n-1) .. e0 e(n-1) .. e0 )",
     "copies the n values below n onto the top; nothing for n < 1"},
    {'s', onMachine<body::swapTop>, "swap", "( b a -- a b )", "exchanges the top two values"},
    {'S', swapThird, "swap third", "( c b a -- a b c )", "exchanges the top and the third value",
     kRunsInBlocks},
    {'$', swapDeep, "swap deep", "( en .. e0 n -- e0 .. en )",
     "exchanges the top with the value n places below it", kRunsInBlocks},
    {'z', onMachine<body::rotateThree>, "rotate three", "( c b a -- b a c )",
     "brings the third value to the top"},
    {'Z', rotateDeep, "rotate deep", "( en e(n-1) .. e0 n -- e(n-1) .. e0 en )",
     "brings the value n places below the top up to the top; nothing for n < 1"},
    {'+', onMachine<body::add>, "add", "( b a -- b+a )", "adds the top two values"},
    {'-', onMachine<body::subtract>, "subtract", "( b a -- b-a )",
     "subtracts the top from the value below it"},
    {'*', onMachine<body::multiply>, "multiply", "( b a -- b*a )", "multiplies the top two values"},
    {':', onMachine<body::divide>, "divide", "( b a -- b/a )",
     "divides the value below the top by the top"},
    {'%', onMachine<body::remainder>, "remainder", "( b a -- a mod b )",
     "remainder of the top divided by the value below it, both truncated to integers; a "
     "modulus below 2 gives 0"},
    {'~', power, "power", "( b a -- b^a )",
     "raises the value below the top to the power of the top", kRunsInBlocks},
    {'"', onMachine<body::increment>, "increment", "( a -- a+1 )", "adds 1 to the top"},
    {'\'', onMachine<body::decrement>, "decrement", "( a -- a-1 )", "subtracts 1 from the top"},
    {'_', negate, "negate", "( a -- -a )", "flips the sign of the top", kRunsInBlocks},
    {'V', onMachine<body::squareRoot>, "square root", "( a -- sqrt(a) )", "square root of the top"},
    {'T', cosine, "cosine", "( a -- cos(a) )", "cosine of the top, in radians", kRunsInBlocks},
    {'o', truncateTop, "truncate", "( a -- int(a) )",
     "truncates the top toward zero to a 32-bit integer", kRunsInBlocks},
    {'p', onMachine<body::pushPi>, "pi", "( -- pi )", "pushes pi"},
    {'n', onMachine<body::push255>, "255", "( -- 255 )", "pushes 255"},
    {'&', bitAnd, "and", "( b a -- b&a )", "bitwise AND of the values as 32-bit integers",
     kRunsInBlocks},
    {'x', bitXor, "xor", "( b a -- b xor a )",
     "bitwise exclusive OR of the values as 32-bit integers", kRunsInBlocks},
    {'|', bitOr, "or", "( b a -- b|a )", "bitwise OR of the values as 32-bit integers",
     kRunsInBlocks},
    {'!', onMachine<body::logicalNot>, "not", "( a -- a=0 )", "1 if the top is 0, else 0"},
    {'=', onMachine<body::equal>, "equal", "( b a -- b=a )",
     "1 if the top two values are equal, else 0"},
    {',', onMachine<body::greater>, "greater", "( b a -- b>a )",
     "1 if the value below the top is greater than it, else 0"},
};

const InstructionRow kExtendedRows[] = {
    {'S', reverseString, "reverse string", "( ck .. c1 -- c1 .. ck )",
     "reverses the stack string on top"},
    {'s', reverseValues, "reverse values", "( e(n-1) .. e0 n -- e0 .. e(n-1) )",
     "reverses the top |n| mod 1048576 values"},
    {'T', mathsFunction, "maths function", "( x n -- f(x) ) or ( y x n -- f(y,x) )",
     "function |n| of the maths library; y only for 64 and 65"},
    {'w', duplicateString, "duplicate string", "( 0 ck .. c1 -- 0 ck .. c1 0 ck .. c1 )",
     "duplicates the stack string on top, with a 0 below the copy"},
};

} // namespace

const MathsFunctionRow mathsLibrary[] = {
    {0, [](double) { return 0.0; }, nullptr, "0"},
    {1, [](double x) { return std::sin(x); }, nullptr, "sin(x)"},
    {2, [](double x) { return std::cos(x); }, nullptr, "cos(x)"},
    {3, [](double x) { return std::tan(x); }, nullptr, "tan(x)"},
    {4, [](double x) { return 1.0 / std::cos(x); }, nullptr, "1 / cos(x), secant"},
    {5, [](double x) { return 1.0 / std::sin(x); }, nullptr, "1 / sin(x), cosecant"},
    {6, [](double x) { return 1.0 / std::tan(x); }, nullptr, "1 / tan(x), cotangent"},
    {7, [](double x) { return std::asin(x); }, nullptr, "asin(x)"},
    {8, [](double x) { return std::acos(x); }, nullptr, "acos(x)"},
    {9, [](double x) { return std::atan(x); }, nullptr, "atan(x)"},
    {10, [](double x) { return std::acos(1.0 / x); }, nullptr, "acos(1 / x), inverse secant"},
    {11, [](double x) { return std::asin(1.0 / x); }, nullptr, "asin(1 / x), inverse cosecant"},
    {12, [](double x) { return std::atan(1.0 / x); }, nullptr, "atan(1 / x), inverse cotangent"},
    {13, [](double x) { return std::sinh(x); }, nullptr, "sinh(x)"},
    {14, [](double x) { return std::cosh(x); }, nullptr, "cosh(x)"},
    {15, [](double x) { return std::tanh(x); }, nullptr, "tanh(x)"},
    {16, [](double x) { return 1.0 / std::cosh(x); }, nullptr, "1 / cosh(x)"},
    {17, [](double x) { return 1.0 / std::sinh(x); }, nullptr, "1 / sinh(x)"},
    {18, [](double x) { return 1.0 / std::tanh(x); }, nullptr, "1 / tanh(x)"},
    {19, [](double x) { return std::log(x + std::sqrt(x * x + 1.0)); }, nullptr,
     "log(x + sqrt(x*x + 1)), inverse hyperbolic sine"},
    {20, [](double x) { return std::log(x + std::sqrt(x + 1.0) * std::sqrt(x - 1.0)); }, nullptr,
     "log(x + sqrt(x + 1) * sqrt(x - 1)), inverse hyperbolic cosine"},
    {21, [](double x) { return 0.5 * (std::log(1.0 + x) - std::log(1.0 - x)); }, nullptr,
     "(log(1 + x) - log(1 - x)) / 2, inverse hyperbolic tangent"},
    {22,
     [](double x) {
         return std::log(1.0 / x + std::sqrt(1.0 / x - 1.0) * std::sqrt(1.0 / x + 1.0));
     },
     nullptr, "log(1/x + sqrt(1/x - 1) * sqrt(1/x + 1)), inverse hyperbolic secant"},
    {23, [](double x) { return std::log(1.0 / x + std::sqrt(1.0 + 1.0 / (x * x))); }, nullptr,
     "log(1/x + sqrt(1 + 1/(x*x))), inverse hyperbolic cosecant"},
    {24, [](double x) { return 0.5 * (std::log(1.0 + 1.0 / x) - std::log(1.0 - 1.0 / x)); },
     nullptr, "(log(1 + 1/x) - log(1 - 1/x)) / 2, inverse hyperbolic cotangent"},
    {25, [](double x) { return std::exp(x); }, nullptr, "exp(x)"},
    {26, [](double x) { return std::log(x); }, nullptr, "log(x), natural"},
    {27, [](double x) { return std::exp(-(x * x)); }, nullptr, "exp(-(x*x))"},
    // NaN counts as positive: only a value below or equal to 0 gives -1 or 0.
    {28, [](double x) { return x < 0.0 ? -1.0 : (x == 0.0 ? 0.0 : 1.0); }, nullptr,
     "sign of x: -1, 0 (also for -0), or 1 (also for NaN)"},
    {64, nullptr, [](double y, double x) { return std::atan2(y, x); }, "atan2(y, x)"},
    {65, nullptr, [](double y, double x) { return std::log(y) / std::log(x); },
     "log(y) / log(x), the logarithm of y to the base x"},
};

const size_t mathsLibrarySize = sizeof mathsLibrary / sizeof mathsLibrary[0];

static_assert(sizeof mathsLibrary / sizeof mathsLibrary[0] == kFirstOfYX + 2,
              "the library holds 0 to 28, 64 and 65");

const InstructionUnit stackUnit =
    makeUnit("Stack, arithmetic and maths", kPlainRows, kExtendedRows);
