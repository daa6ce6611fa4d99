// Decoded blocks (interp/blocks.h) against runStep, for what a random search reaches badly: a
// poll that falls inside a block, writes into the block being run and into others, writes from
// outside the run, a grid resized between runs, pools that fill up, and what a block keeps of
// the instructions it covers.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "interp/blocks.h"
#include "interp/grid_write.h"
#include "interp/runner.h"

namespace {

// What a pass can leave, apart from the rings and the grid: compared after both runs.
struct Seen {
    uint32_t ix, iy, id, sp, rp, ticks;
    int32_t instr;
    double dc;
    std::vector<double> stack;
    std::vector<uint8_t> grid;
};

Seen seen() {
    Seen s{machine.ix,    machine.iy,    machine.id, machine.sp, machine.rp,
           machine.ticks, machine.instr, machine.dc, {},         {}};
    // Sixteen slots from the top down, then four above it, where pops leave what they took.
    for (uint32_t i = 0; i < 16; i++) s.stack.push_back(stackAt(i));
    for (uint32_t i = 1; i <= 4; i++) s.stack.push_back(stackAt(0u - i));
    for (uint32_t x = 0; x < 64 && x < machine.iw; x++)
        for (uint32_t y = 0; y < 64 && y < machine.ih; y++)
            s.grid.push_back(gridView[gridIndex(x, y)]);
    return s;
}

void expectSame(const Seen& got, const Seen& want) {
    EXPECT_EQ(got.ix, want.ix);
    EXPECT_EQ(got.iy, want.iy);
    EXPECT_EQ(got.id, want.id);
    EXPECT_EQ(got.sp, want.sp);
    EXPECT_EQ(got.rp, want.rp);
    EXPECT_EQ(got.ticks, want.ticks);
    EXPECT_EQ(got.instr, want.instr);
    EXPECT_TRUE(sameValue(got.dc, want.dc)) << got.dc << " against " << want.dc;
    for (size_t i = 0; i < want.stack.size(); i++)
        EXPECT_TRUE(sameValue(got.stack[i], want.stack[i]))
            << "slot " << i << " from the top (16 on, above it): " << got.stack[i] << " against "
            << want.stack[i];
    EXPECT_EQ(got.grid, want.grid);
}

// Something done to the machine from outside between two passes, as the host may at a poll.
struct Between {
    uint32_t atPass;
    void (*action)();
};

// Up to `passes` passes through runPasses, in stretches as the runner hands them over; false
// when it stops short, which none of these programs should make it do.
bool runPassesUpTo(uint32_t& ran, uint32_t passes) {
    while (ran < passes) {
        const uint32_t n = runPasses(std::min(passes - ran, 4096u));
        if (n == 0) return false;
        ran += n;
    }
    return true;
}

// The passes between polls, each stretch cut at the next action.
void runThroughPasses(uint32_t passes, const std::vector<Between>& between) {
    uint32_t ran = 0;
    for (const Between& b : between) {
        ASSERT_TRUE(runPassesUpTo(ran, b.atPass));
        b.action();
    }
    ASSERT_TRUE(runPassesUpTo(ran, passes));
}

void runStepByStep(uint32_t passes, const std::vector<Between>& between) {
    size_t next = 0;
    for (uint32_t i = 0; i < passes; i++) {
        for (; next < between.size() && between[next].atPass == i; next++) between[next].action();
        runStep();
    }
}

// The program run for `passes` passes through runPasses, with blocks, and a runStep at a time
// must leave the same machine.
void expectRunsAsSteps(const std::string& rows, uint32_t passes,
                       const std::vector<Between>& between = {}) {
    loadGrid(rows);
    runStepByStep(passes, between);
    const Seen want = seen();
    loadGrid(rows);
    runThroughPasses(passes, between);
    expectSame(seen(), want);
}

void writeIncrementAt3_0() {
    writeGridCell(gridIndex(3, 0), '"');
}
void shrinkToTwoRows() {
    machine.ih = 2;
}
void widenToSix() {
    machine.iw = 6;
}

std::string repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; i++) all += text;
    return all;
}

struct BlockCase {
    const char* name;
    std::string rows;
    uint32_t passes;
    std::vector<Between> between;
};

void PrintTo(const BlockCase& c, std::ostream* out) {
    *out << c.name;
}

class BlocksAgainstSteps : public testing::TestWithParam<BlockCase> {
  protected:
    void SetUp() override { machine.workCharged = 0; }
};

TEST_P(BlocksAgainstSteps, LeaveTheMachineAsRunStepDoes) {
    const BlockCase& c = GetParam();
    expectRunsAsSteps(c.rows, c.passes, c.between);
}

// The actions come after a multiple of kBlockCap passes, where the pointer stands on a block
// already decoded.
INSTANTIATE_TEST_SUITE_P(
    Programs, BlocksAgainstSteps,
    testing::Values(
        // Each pass of the loop writes its counter into the loop's own column further down:
        // into the block being run, ahead of the pointer, and into cells it already ran.
        BlockCase{"QIntoTheRunningBlocksLaterCells",
                  "90v\n  '\n  w\n  w\n  1\n  s\n  2\n  Q\n  ?\n  ;\n  E\n",
                  3000,
                  {}},
        // The block that ends at the first '?' writes its counter into the cell after the
        // second '?', which another block covers once it has run.
        BlockCase{"QIntoAnotherBlock",
                  "40  v\n    '\n    w\n    w\n    1\n    3\n    #\n    4\n    Q\n    w\n    ?\n"
                  "    ;\n    E\n     \n    1\n    ?\n    ;\n    E\n",
                  2000,
                  {}},
        // A literal that two blocks build: the first ends at the cap inside it.
        BlockCase{"LiteralAcrossTwoBlocks", "#12" + std::string(125, ' ') + "3.5 wX", 400, {}},
        // The index walks off both ends of the bank inside a loop.
        BlockCase{"RegisterIndexOffTheBank",
                  "1048575#]>u[D(w)u[Du[Dd[Dd[Dd[D v\n          ^                     <\n",
                  5000,
                  {}},
        // A block that moves the index off the bank and then runs on: the next pass brings it
        // back in, also where the passes end with the block.
        BlockCase{"IndexOffTheBankThenTheBlocksEnd", "d  X", 3, {}},
        // The memory editor's write, through writeGridCell, into a loop already running.
        BlockCase{"WriteFromOutsideIsSeenAtOnce",
                  ">1+  v\n^    <\n",
                  3000,
                  {{1024, writeIncrementAt3_0}}},
        // The grid in use changes under decoded blocks: the pointer must wrap at the new edge.
        BlockCase{
            "ShorterGridWrapsAtItsNewEdge", "v\n\"\n\"\n1\n", 2000, {{1024, shrinkToTwoRows}}},
        BlockCase{"WiderGridRunsItsNewColumns", "1+  \n", 2000, {{1024, widenToSix}}},
        // A ring of pairs, turns and a test whose length is no multiple of the cap: every
        // stretch starts inside a block's path and runs one pass at a time to the chain.
        BlockCase{"StretchesStartingInsideABlock",
                  "30000>" + repeated("wD", 100) + "1-wv\n     ^" + std::string(202, ' ') + "?<\n",
                  30000,
                  {}},
        // A trace runs through the first '?', whose skip leaves it on every other round, once
        // the counter is even; the second '?' leaves it only at the end.
        BlockCase{"TraceLeftAtASkipEveryOtherRound", "3000v\n    >'ww2s%?D w?;E\n", 30000, {}},
        // Constants folded into the bodies after them, in a trace: index and register pairs as
        // the Mandelbrot example has them, an index far past the bank, arithmetic and a grid
        // read with constant operands.
        BlockCase{"ConstantsFoldedIntoTheBodiesAfterThem",
                  "900v\n   >1-w3])3](2*7+3])4294967301](1+w)2 0q+9%D3](5,D[Dw?;E\n",
                  20000,
                  {}},
        // Pushes that the next body pops, run as one operation each: every pair of w or ( and
        // a popping body, and pairs repeated, in a trace the polls fall into.
        BlockCase{"PushesThatTheNextBodyPops",
                  "900v\n   >'w(+w*w=w,w:w-Dw)(Dw]w(=Dw(:Dw(*Dw(-Dw(,D(]wDwDwDww*w*Dw?;E\n",
                  20000,
                  {}},
        // The constant a folded body pops stays in the slot above the top, as the step's pop
        // leaves it, also when the next push is a folded one.
        BlockCase{"AFoldedConstantStaysAboveTheTop", "9#3-  X", 6, {}},
        BlockCase{"AFoldedConstantStaysUnderTheNextPush", "9#3-4w  X", 8, {}},
        // A trace whose Q writes the counter's parity as a digit into a cell further along it:
        // the first write drops the trace in its middle, and the loop goes on without the cell.
        BlockCase{"QWritesIntoTheTraceItRunsIn", "50v\n  >'w?;Ew2s%48+1#20Q  0D\n", 2000, {}},
        // Table handlers that blocks call in place, in a trace: with the top values in
        // registers around them, after an index moved past the bank (the call brings it back,
        // as the step does), last in a block before a table cell and first in the next, and
        // right before the trace's test; and `N](` before a body that pops and one that does not.
        BlockCase{"TableHandlersCalledInPlace",
                  "900v\n   >1-w2~_o3x5|6&TN1 2SDDDw0$Dw1048580]N(DDw4294967301]_D_X#_"
                  "w3](+Dw7](wDD)w_?;E\n",
                  20000,
                  {}}),
    [](const testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

// The run loop's polls: after exactly 4097 passes each time, whether the stretch between them
// runs as blocks, as one pass at a time or as runStep alone; a block that would run past the
// poll is left to the per-instruction loop.
struct PollMoment {
    uint32_t ticks, ix, iy;
    double top;
    bool operator==(const PollMoment& o) const {
        return ticks == o.ticks && ix == o.ix && iy == o.iy && top == o.top;
    }
};
std::vector<PollMoment> moments;

bool recordPoll() {
    moments.push_back({machine.ticks, machine.ix, machine.iy, stackAt(0)});
    return true;
}

bool watchEveryPass() {
    return true;
}

// The reset leaves the work meter alone, and a meter over the budget stops every stretch.
class BlocksTest : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        machine.workCharged = 0;
    }
    void TearDown() override { limitBlockPools(0, 0); }
};

TEST_F(BlocksTest, PollsComeAtTheSamePassesWithAndWithoutBlocks) {
    // 139 passes a round: a block of 128 no-ops and turns, then one that counts down.
    const std::string rows =
        "3000v" + std::string(135, ' ') + "\n    >" + std::string(130, ' ') + "'w?;E\n";
    constexpr uint64_t kPasses = 200000;
    loadGrid(rows);
    uint32_t sincePoll = 0;
    for (uint64_t i = 0; i < kPasses; i++) {
        if (sincePoll >= kPollThreshold) {
            sincePoll = 0;
            recordPoll();
        } else {
            sincePoll++;
        }
        runStep();
    }
    const std::vector<PollMoment> stepped = moments;
    ASSERT_EQ(stepped.size(), kPasses / 4097);

    for (bool watched : {false, true}) {
        moments.clear();
        loadGrid(rows);
        resetRunner();
        runProgram(
            {recordPoll, nullptr, nullptr, nullptr, watched ? watchEveryPass : nullptr, nullptr},
            kPasses);
        EXPECT_TRUE(moments == stepped) << (watched ? "watched" : "whole stretches");
        EXPECT_EQ(machine.ticks, kPasses);
    }
}

TEST_F(BlocksTest, ACycleOfNoOpsIsOneBlockOfTheCapsLength) {
    loadGrid(">   ");
    EXPECT_EQ(runPasses(4000), 4000u);
    EXPECT_EQ(machine.ix, 0u);
    EXPECT_EQ(blockCounts().blocks, 1u);
    EXPECT_EQ(blockCounts().ops, 1u) << "only the block's end runs";
    // Fewer passes than the block holds: the per-instruction loop runs them, exactly.
    EXPECT_EQ(runPasses(kBlockCap - 1), kBlockCap - 1);
    EXPECT_EQ(machine.ix, 3u);
    EXPECT_EQ(machine.ticks, 4000u + kBlockCap - 1);
}

// A poll falls inside a block, and the pass due at it leaves the pointer in the block's path:
// the blocks after it run as the chain already decoded, not as a new one shifted from it.
TEST_F(BlocksTest, AReEntryAfterAPollDecodesNoNewChain) {
    // 1024 cells, eight blocks a round; 4097 passes between polls move each poll one cell on.
    loadGrid(repeated("1wDD", 256));
    resetRunner();
    const RunHost plain{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    ASSERT_EQ(runProgram(plain, 2048).passes, 2048u);
    const BlockCounts settled = blockCounts();
    EXPECT_EQ(settled.blocks, 8u);
    ASSERT_EQ(runProgram(plain, 40 * 4097).passes, 40u * 4097);
    EXPECT_EQ(blockCounts().decodes, settled.decodes);
    EXPECT_EQ(blockCounts().drops, settled.drops);
    EXPECT_EQ(blockCounts().blocks, settled.blocks);
    EXPECT_EQ(machine.ticks, 2048u + 40 * 4097);
}

// A character of each in-place kind that is one operation of a block: the literals and the
// bodies, read from the in-place list.
std::string oneOfEachBody() {
    std::string characters;
    for (const InPlaceRow& row : kInPlaceRows)
        if (row.form == Form::literal || row.form == Form::stack || row.form == Form::readsIndex ||
            row.form == Form::movesIndex || row.form == Form::setsIndex)
            characters += row.characters[0];
    return characters;
}

// Every body as the last operation of its block, which then ends the block itself: before a
// '?', before a "w?" (whose copy the test leaves), and before a cell the table runs.
TEST_F(BlocksTest, EveryBodyEndsItsBlockAsTheStepsWould) {
    for (const char body : oneOfEachBody()) {
        for (const char* ending : {"?", "w?", "X"}) {
            const std::string rows = std::string("37") + body + ending + " 5";
            SCOPED_TRACE(rows);
            expectRunsAsSteps(rows, 600);
        }
    }
}

// Every two bodies in a row, which the decoder may run as one operation (a push whose value the
// next body pops): inside a block, last in it and before each kind of test, over distinct values
// and a register set to 4, so that every slot, and those above the top, show which value went
// where; also stopped right after the pair, before a later push covers what it left above the
// top, and the same for the pair three times in a row.
TEST_F(BlocksTest, EveryPairOfBodiesRunsAsTheStepsWould) {
    // The swap keeps the last constant from folding into the first body.
    const std::string start = "2#7#1.5#9#4)3s";
    const std::string bodies = oneOfEachBody();
    for (const char first : bodies)
        for (const char second : bodies) {
            const std::string pair = start + first + second;
            for (const char* ending : {"'X", "?", "w?", "X"}) {
                SCOPED_TRACE(pair + ending);
                expectRunsAsSteps(pair + ending + " 5", 200);
            }
            SCOPED_TRACE(pair + " stopped after the pair");
            expectRunsAsSteps(pair + "X 5", static_cast<uint32_t>(pair.size()));
            // The same pair three times over, which may be one operation run three times.
            const std::string thrice = pair + first + second + first + second;
            SCOPED_TRACE(thrice + " stopped after the pairs");
            expectRunsAsSteps(thrice + "X 5", static_cast<uint32_t>(thrice.size()));
            expectRunsAsSteps(thrice + "?X 5", 200);
        }
}

// A register read or written by a constant index, `4](` and `4])`, before every body (which the
// decoder may run with it as one operation), as the pairs above are run.
TEST_F(BlocksTest, EveryBodyAfterARegisterByConstantIndexRunsAsTheStepsWould) {
    const std::string start = "2#7#1.5#9#4)3s";
    for (const char* access : {"4](", "4])", "1048580]("})
        for (const char body : oneOfEachBody()) {
            const std::string run = start + access + body;
            for (const char* ending : {"'X", "?", "w?", "X"}) {
                SCOPED_TRACE(run + ending);
                expectRunsAsSteps(run + ending + " 5", 200);
            }
            SCOPED_TRACE(run + " stopped after the body");
            expectRunsAsSteps(run + "X 5", static_cast<uint32_t>(run.size()));
        }
}

TEST_F(BlocksTest, ADigitRunAfterALiteralsEndIsOnePush) {
    loadGrid("#123.5w  X");
    refreshInPlaceKinds();
    EXPECT_EQ(runPassesInPlace(10), 9u) << "stops before the table's X";
    EXPECT_EQ(stackContents(), (std::vector<double>{123.5, 123.5}));
    EXPECT_EQ(blockCounts().ops, 1u) << "the push folded into the duplicate, which ends the block";
    EXPECT_EQ(machine.dc, 1.0);
}

// Runs a loop one round per stretch, so that every stretch meets the same cells: after the first
// `settling` rounds its blocks must stay as they are, neither decoded nor dropped again.
void expectSettledAfter(int settling, uint32_t round) {
    for (int i = 0; i < settling; i++) ASSERT_EQ(runPasses(round), round);
    const BlockCounts settled = blockCounts();
    for (int i = 0; i < 50; i++) ASSERT_EQ(runPasses(round), round);
    EXPECT_EQ(blockCounts().decodes, settled.decodes);
    EXPECT_EQ(blockCounts().drops, settled.drops);
    EXPECT_EQ(blockCounts().blocks, settled.blocks);
}

// A cell that needs the table is decoded once and marked, however often the loop reaches it:
// the second g is where the passes start again after the first. The first two rounds meet the
// loop's cells facing other ways.
TEST_F(BlocksTest, ATableCellIsDecodedOnce) {
    loadGrid(">1ggDDDD v\n^        <\n");
    expectSettledAfter(2, 20);
}

// A loop that writes into its own path on every round drops its blocks once: the cell written
// while covered stays out of blocks from then on, so the loop is not decoded again each round.
TEST_F(BlocksTest, ALoopRewritingItsOwnPathSettles) {
    loadGrid("90v\n  '\n  w\n  3\n  2\n  #\n  1\n  1\n  #\n  2\n  Q\n   \n  ?\n  ;\n  E\n");
    expectSettledAfter(3, 14);
    EXPECT_EQ(stackAt(0), 90.0 - 53);
}

// Pools of two regions whose operations fit about as many blocks as the row below has cells.
void limitPoolsToTwoRegions() {
    limitBlockPools(2, 1u << 16);
}

// Every block the pools can hold and then some: a row of increments whose width is not a
// multiple of the cap starts a new block at every turn round it, until the pools are full (a
// block of the cap's length takes as many operations, and 1023 of them leave less room than
// two regions hold), and the oldest blocks go to make room.
TEST_F(BlocksTest, FullPoolsEvictTheirOldestAndRunOn) {
    limitPoolsToTwoRegions();
    loadGrid(std::string(1023, '"'));
    const uint32_t dropsBefore = blockCounts().drops;
    const uint32_t evictionsBefore = blockCounts().evictions;
    const uint32_t passes = 1023 * kBlockCap + 5000;
    uint32_t ran = 0;
    ASSERT_TRUE(runPassesUpTo(ran, passes));
    EXPECT_GT(blockCounts().drops, dropsBefore);
    EXPECT_GT(blockCounts().evictions, evictionsBefore);
    EXPECT_LT(blockCounts().blocks, 1023u);
    EXPECT_EQ(stackAt(0), passes);
    EXPECT_EQ(machine.ix, passes % 1023);
    EXPECT_EQ(machine.ticks, passes);
}

// Rows of increments from row `top` on, run right and left in turn, between turns in columns 0
// and width; the last (odd) row turns down in column 0 to the row after.
void layIncrementRows(std::vector<std::string>& grid, uint32_t top, uint32_t rows, uint32_t width) {
    for (uint32_t r = 0; r < rows; r++) {
        std::string& row = grid[top + r];
        row.assign(width + 1, '"');
        row[0] = r % 2 == 0 ? '>' : 'v';
        row[width] = r % 2 == 0 ? 'v' : '<';
    }
}

// A long path run once, then a loop of 315 blocks (40 rows of 1008 cells: 40,320 passes a
// round, a multiple of the cap, so each round meets the same blocks) that the pools cannot
// hold beside all of that path: the pools fill in the loop's first round. The oldest blocks,
// the path's, go; the loop's stay, so that no later round decodes.
std::string pathThenLoop() {
    constexpr uint32_t kPathRows = 100, kLoopRows = 40, kWidth = 1007;
    std::vector<std::string> grid(kPathRows + kLoopRows);
    layIncrementRows(grid, 0, kPathRows, kWidth);
    for (uint32_t r = 0; r < kLoopRows; r++) {
        std::string& row = grid[kPathRows + r];
        row.assign(kWidth + 1, '"');
        row[0] = r == 0 ? '>' : r == kLoopRows - 1 ? '^' : ' ';
        row[1] = r % 2 == 0 ? (r == 0 ? '"' : '>') : (r == kLoopRows - 1 ? '<' : 'v');
        row[kWidth] = r % 2 == 0 ? 'v' : '<';
    }
    std::string rows;
    for (const std::string& row : grid) rows += row + "\n";
    return rows;
}
constexpr uint32_t kPathPasses = 100 * 1008, kLoopRound = 40 * 1008;

TEST_F(BlocksTest, AFullPoolKeepsTheHotChain) {
    limitPoolsToTwoRegions();
    loadGrid(pathThenLoop());
    uint32_t ran = 0;
    ASSERT_TRUE(runPassesUpTo(ran, kPathPasses + kLoopRound + 1000));
    const BlockCounts settled = blockCounts();
    EXPECT_GT(settled.evictions, 0u) << "the pools must have filled";
    ASSERT_TRUE(runPassesUpTo(ran, kPathPasses + 5 * kLoopRound));
    EXPECT_EQ(blockCounts().decodes, settled.decodes);
    EXPECT_EQ(blockCounts().drops, settled.drops);
    EXPECT_EQ(blockCounts().blocks, settled.blocks);
    EXPECT_EQ(machine.ticks, kPathPasses + 5 * kLoopRound);
}

// Evictions while the blocks run, against runStep: the running block's own region goes in the
// row, the path's region while the loop runs, and small regions evict at almost every block.
TEST_F(BlocksTest, EvictionsLeaveTheMachineAsRunStepDoes) {
    limitPoolsToTwoRegions();
    expectRunsAsSteps(std::string(1023, '"'), 1023 * kBlockCap + 5000);
    expectRunsAsSteps(pathThenLoop(), kPathPasses + 3 * kLoopRound + 77);
    limitBlockPools(2, 2 * kBlockCap + 2);
    expectRunsAsSteps(
        "30000>" + repeated("wD", 100) + "1-wv\n     ^" + std::string(202, ' ') + "?<\n", 30000);
}

// A reset or a new program forgets which cells were rewritten while covered, so that the new
// program's blocks cover them again; cells never rewritten are left as they were.
TEST_F(BlocksTest, ANewGridForgetsTheCellsRewrittenInTheOld) {
    const std::string loop = "1wDDwD  ";
    for (bool newProgram : {false, true}) {
        SCOPED_TRACE(newProgram ? "new program" : "reset");
        loadGrid(loop);
        ASSERT_EQ(runPasses(50), 50u);
        writeGridCell(gridIndex(2, 0), 'D');
        ASSERT_TRUE(blockCover[gridIndex(2, 0)] & kCellRewritten);
        if (newProgram) {
            const std::vector<uint8_t> cells(gridView, gridView + kGridSize * kGridSize);
            loadGridCells(cells.data());
        } else {
            loadGrid(loop);
        }
        ASSERT_EQ(runPasses(50), 50u);
        EXPECT_EQ(blockCover[gridIndex(2, 0)], kCellCovered);
        EXPECT_EQ(blockCounts().blocks, 1u);
    }
}

// A table handler that runs in blocks keeps them going; once replaced, the step runs it.
TEST_F(BlocksTest, HandlersThatRunInBlocksKeepThemGoing) {
    loadGrid("1_D ");
    refreshInPlaceKinds();
    // Whole blocks: the per-instruction loop leaves the table's cells to the step.
    EXPECT_EQ(runPassesInPlace(32 * kBlockCap), 32 * kBlockCap) << "the table's _ runs inside";
    EXPECT_EQ(blockCounts().blocks, 1u);
    setPlainHandler('_', [] { push(7); });
    refreshInPlaceKinds();
    EXPECT_EQ(runPassesInPlace(32 * kBlockCap), 1u) << "the replaced handler is the step's";
}

// A handler that blocks call in place reads what the step would have left: the index (moved
// past the bank just before, which the step brings back), the top two values and the slot
// above the top, where the last pop left its value. The loop adds each probe into a sum kept
// under its counter (the probe takes
// the sum back out, so that it stays small).
void probe() {
    push(machine.rp + 7 * stackAt(0u - 1) + stackAt(0) - stackAt(1));
}
const InstructionRow kProbeRows[] = {
    {'_', probe, "probe", "( -- v )", "the index and two slots", kRunsInBlocks}};
const InstructionUnit kProbeUnit = makeUnit("Probe", kProbeRows);

void loadWithProbe(const std::string& rows) {
    loadGrid(rows);
    installUnit(kProbeUnit);
}

TEST_F(BlocksTest, AHandlerCalledInPlaceSeesWhatTheStepLeaves) {
    const std::string rows = "0#900v\n     >1-1048580]_z+s7 2*D_z+s4294967301](D_z+sw?;E\n";
    loadWithProbe(rows);
    runStepByStep(20000, {});
    const Seen want = seen();
    loadWithProbe(rows);
    runThroughPasses(20000, {});
    expectSame(seen(), want);
}

// A table handler installed over a core character after blocks were decoded with it in place.
TEST_F(BlocksTest, AHandlerInstalledLaterIsObeyed) {
    loadGrid("1w  D");
    refreshInPlaceKinds();
    EXPECT_EQ(runPasses(50), 50u);
    setPlainHandler('w', [] { push(7); });
    EXPECT_EQ(runPasses(2), 2u);
    EXPECT_EQ(stackAt(0), 7.0);
}

} // namespace
