// The native tier (interp/native_traces.h) against runStep: programs that loop long enough for
// their runs to be compiled and linked, run through runPasses in stretches of many sizes, must
// leave the whole machine (both rings, the grid in use, every scalar) as a runStep at a time
// does; and the same programs with the tier turned off must too. In a build without the tier
// the comparisons still hold, of the blocks alone.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "interp/grid_write.h"
#include "interp/native_traces.h"

namespace {

// The machine a runStep at a time left, to compare with.
MachineState want;

// Ring slots compared as values: a NaN's payload depends on the order an operation's operands
// were given, which no program can see.
void expectSameRing(const double* got, const double* expected, const char* ring) {
    for (uint32_t i = 0; i < kRingSize; i++)
        if (!sameValue(got[i], expected[i])) {
            ADD_FAILURE() << ring << " slot " << i << " holds " << got[i] << ", expected "
                          << expected[i];
            return;
        }
}

void expectSameMachine() {
    expectSameRing(machine.stack, want.stack, "stack");
    expectSameRing(machine.registers, want.registers, "register");
    EXPECT_EQ(std::memcmp(machine.gridCells, want.gridCells, sizeof want.gridCells), 0)
        << "the grid";
    EXPECT_EQ(machine.sp, want.sp);
    EXPECT_EQ(machine.rp, want.rp);
    EXPECT_EQ(machine.ix, want.ix);
    EXPECT_EQ(machine.iy, want.iy);
    EXPECT_EQ(machine.id, want.id);
    EXPECT_EQ(machine.instr, want.instr);
    EXPECT_EQ(machine.ticks, want.ticks);
    EXPECT_TRUE(sameValue(machine.dc, want.dc)) << machine.dc << " against " << want.dc;
}

struct NativeCase {
    const char* name;
    std::string rows;
    uint32_t passes;
};

void PrintTo(const NativeCase& c, std::ostream* out) {
    *out << c.name;
}

// The sizes of the stretches runPasses is handed, in turn: the run loop's 4097 and sizes that
// cut runs anywhere, so that a run longer than the passes left is found at every position.
const uint32_t kStretches[] = {4097, 1, 2, 3, 5, 8, 13, 64, 127, 128, 129, 1000, 4097};

// Runs `passes` passes through runPasses in stretches of the sizes above, in turn; false when
// it stops short, which none of these programs should make it do.
bool runInStretches(uint32_t passes) {
    for (uint32_t ran = 0, i = 0; ran < passes; i++) {
        const uint32_t n = std::min(passes - ran, kStretches[i % std::size(kStretches)]);
        if (runPasses(n) != n) return false;
        ran += n;
    }
    return true;
}

void expectRunsAsSteps(const NativeCase& c, bool native) {
    loadGrid(c.rows);
    for (uint32_t i = 0; i < c.passes; i++) runStep();
    std::memcpy(&want, &machine, sizeof want);
    loadGrid(c.rows);
    setNativeTier(native);
    const uint32_t compiles = nativeCounts().compiles;
    ASSERT_TRUE(runInStretches(c.passes));
    expectSameMachine();
    if (native && nativeTierOn()) {
        EXPECT_GT(nativeCounts().compiles, compiles) << "nothing compiled";
    } else {
        EXPECT_EQ(nativeCounts().compiles, compiles) << "compiled while turned off";
    }
}

class NativeAgainstSteps : public testing::TestWithParam<NativeCase> {
  protected:
    void SetUp() override { machine.workCharged = 0; }
    void TearDown() override { setNativeTier(true); }
};

TEST_P(NativeAgainstSteps, LeaveTheMachineAsRunStepDoes) {
    expectRunsAsSteps(GetParam(), true);
}

TEST_P(NativeAgainstSteps, AndSoWithTheTierTurnedOff) {
    expectRunsAsSteps(GetParam(), false);
}

std::string repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; i++) all += text;
    return all;
}

// Every body of the in-place list in loops, some written out by the compiler and some called.
INSTANTIATE_TEST_SUITE_P(
    Programs, NativeAgainstSteps,
    testing::Values(
        // The three loops of the benchmark, with shorter counts.
        NativeCase{"Countdown", "3000v\n    '\n    w\n    ?\n    ;\n    E\n", 20000},
        NativeCase{"GridReadWrite",
                   "3000v\n    '\n    0\n    w\n    q\n    \"\n    0\n    w\n    Q\n    w\n    ?\n"
                   "    ;\n    E\n",
                   40000},
        NativeCase{
            "Shuffle",
            "3000#0v\n      s\n      '\n      w\n      z\n      +\n      s\n      w\n      z\n"
            "      s\n      ?\n      ;\n      E\n",
            40000},
        // A countdown as 1-w? and push/pop pairs, as the benchmark's mixes run them.
        NativeCase{"CountdownBySubtraction", "5000>1-w?v;E\n^        <\n", 30000},
        NativeCase{"PushPopPairs",
                   ">" + repeated("wD", 60) + "v\n^" + std::string(120, ' ') + "<\n", 30000},
        // Arithmetic, comparisons and the rest of the stack bodies on values that convert
        // badly (0/0, 1/0, -0, the remainder by 0), each result summed into a register.
        NativeCase{
            "ArithmeticAndComparisons",
            ">0#0:!(+)0!(+)1#0:w,(+)2#1,(+)1#2,(+)0#0:1,(+)1#0#0:,(+)3#3=(+)0#0:w=(+)0#1-0*0=(+)7#"
            "2%(+)0#5%(+)2V(+)p(+)n(+)5\"'(+)3#4*(+)9#4-(+)9#4:(+)1#2#3z++(+)1#2s-(+)1#2W+++(+)v\n^"
            "                                                                                      "
            "                                                                               <\n",
            30000},
        // ] of NaN, 5e9, -1, inf and -5e9, each index read back by [ and summed into a register.
        NativeCase{"IndexFromBadValues",
                   ">0#0:]u[(+)5000000000#]u[(+)0#1-]d[(+)1#0:]u[(+)0#5000000000-]d[(+)v\n^        "
                   "                                                          <\n",
                   30000},
        // Registers through a moving index, off both ends of the bank, and [ ].
        NativeCase{
            "RegistersAndTheIndex",
            "1048575#]>u[D(w)u[Du[Dd[Dd[Dd[D\"(1+)v\n          ^                          <\n",
            30000},
        // A literal that the first run builds from where the stretch cut it, and literals
        // that end runs and are folded inside them.
        NativeCase{"LiteralsAcrossRuns",
                   ">12.5 3.25 0.5 D D D 7 " + std::string(120, ' ') + "1.5Dv\n^" +
                       std::string(145, ' ') + "<\n",
                   30000},
        // Q into the running run's later cells, into cells it already ran, and into another
        // run: each write of a covered cell stops the run right after the Q.
        NativeCase{"WritesIntoRunningCode",
                   "90v\n  '\n  w\n  w\n  1\n  s\n  2\n  Q\n  ?\n  ;\n  E\n", 3000},
        NativeCase{"WritesIntoAnotherRun",
                   "40  v\n    '\n    w\n    w\n    1\n    3\n    #\n    4\n    Q\n    w\n    ?\n"
                   "    ;\n    E\n     \n    1\n    ?\n    ;\n    E\n",
                   2000},
        // q on coordinates that convert badly or lie past the edges (NaN, inf, -1, 5e9, 7 pi), its
        // values summed into a register.
        NativeCase{"GridReadsOfBadCoordinates",
                   ">0#0#0:0q+1#0:0q+0#1-0#1-q+9999#5q+0#5000000000q+0#p7*q+(+)v\n^                "
                   "                                          <\n",
                   30000},
        // Q of bytes that convert badly (NaN, 40000, -1, -40000, 255.5) into a cell off the
        // path, each read back and summed into a register.
        NativeCase{"GridWritesOfBadValues",
                   ">0#0:2#9Q2#9q(+)40000#2#9Q2#9q(+)0#1-2#9Q2#9q(+)0#40000-2#9Q2#9q(+)255.5#2#9Q2#"
                   "9q(+)v\n^                                                                      "
                   "             <\n\n",
                   30000},
        // Mirrors and skips inside runs, and a ? whose both ways loop.
        NativeCase{"MirrorsSkipsAndBothWaysOfATest", "/1+w2%?\\\n;     ;\n\\  ;  /\n", 30000},
        // A run that ends with a d moving rp off the bank, before a table cell, so that its
        // ending is never linked: the last pass leaves rp there, and only the pass after it
        // brings it back in.
        NativeCase{"IndexPastTheBankBeforeATableCell", "0]da\n", 30003}),
    [](const testing::TestParamInfo<NativeCase>& info) { return std::string(info.param.name); });

// The pass loop, a pass at a time, with the blocks and no native tier: a ] or d that is the last
// pass of the loop's share leaves rp past the bank, and the pass after it must be runStep's,
// which brings it back, not the loop's, whose d would move it on from there.
TEST(PassLoop, AnIndexPastTheBankAtTheEndOfAShareIsBroughtBackFirst) {
    const std::string row = ">0#0:]u[(+)5000000000#]u[(+)0#1-]d[(+)1#0:]u[(+)0#5000000000-]d[(+)v";
    expectRunsAsSteps(
        {"IndexPastTheBank", row + "\n^" + std::string(row.size() - 2, ' ') + "<\n", 30000}, false);
    setNativeTier(true);
}

// The code memory is never writable and executable at once: no mapping of the process is
// both, once runs have been compiled and linked.
TEST(NativeTier, NoMappingIsWritableAndExecutable) {
    loadGrid("3000v\n    '\n    w\n    ?\n    ;\n    E\n");
    setNativeTier(true);
    ASSERT_TRUE(runInStretches(20000));
    std::ifstream maps("/proc/self/maps");
    ASSERT_TRUE(maps.good());
    for (std::string line; std::getline(maps, line);) {
        const std::string permissions = line.substr(line.find(' ') + 1, 4);
        EXPECT_FALSE(permissions[1] == 'w' && permissions[2] == 'x') << line;
    }
}

} // namespace
