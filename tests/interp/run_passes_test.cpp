// runPasses against runStep: from random machine states, random programs over the core's
// characters and a few stand-in host instructions must leave the same machine, byte for byte,
// and the same pass count, whether run by runPasses or one runStep at a time.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <random>
#include <vector>

#include "core_fixture.h"
#include "interp/grid_write.h"

namespace {

// The passes runPasses stands for: stop before a pass once quit is requested or the work is
// over the budget, and after a pass that leaves a debug mode to show.
uint32_t passesOneByOne(uint32_t n) {
    for (uint32_t i = 0; i < n; i++) {
        if (machine.quitRequested != 0 || machine.workCharged > kWorkBudget) return i;
        runStep();
        if (machine.debugMode >= 2) return i + 1;
    }
    return n;
}

// Stand-ins for what host instructions may do to the machine between two passes.
void requestQuit() {
    machine.quitRequested = 1;
    setPosition(machine.ix, machine.iy);
}
void showDebugMode() {
    machine.debugMode = 2;
}
void moveStackIndexOutOfRange() {
    machine.sp += kRingSize;
}
void moveRegisterIndexOutOfRange() {
    machine.rp += 3 * kRingSize;
}
void movePointerOutOfGrid() {
    machine.ix += machine.iw;
}
void shrinkGrid() {
    if (machine.ih > 1) machine.ih--;
}
// What a handler sees of the machine, kept on the stack where the comparison finds it.
void recordWhatAHandlerSees() {
    push(machine.ticks);
    push(machine.instr);
    push(machine.ix);
    push(machine.iy);
    push(machine.id);
    push(machine.dc);
}
void chargeHalfTheBudget() {
    chargeWork(kWorkBudget / 2 + 1);
}
void pushSeven() {
    push(7);
}

void installStandIns() {
    setPlainHandler('E', requestQuit);
    setPlainHandler('U', showDebugMode);
    setPlainHandler('K', moveStackIndexOutOfRange);
    setPlainHandler('k', moveRegisterIndexOutOfRange);
    setPlainHandler('J', movePointerOutOfGrid);
    setPlainHandler('M', shrinkGrid);
    setPlainHandler('c', recordWhatAHandlerSees);
    setPlainHandler('I', chargeHalfTheBudget);
}

// Mostly the characters runPasses runs itself, read from the in-place list (twice each but the
// digits), with every other kind mixed in: the X prefix and strings, jumps and calls, counts,
// the stand-ins, and bytes outside the table.
std::string makeAlphabet() {
    std::string alphabet;
    for (const InPlaceRow& row : kInPlaceRows) {
        alphabet += row.characters;
        if (row.form != Form::literal) alphabet += row.characters;
    }
    return alphabet + "X\"NYS$Z~_To&x|GggaA{}EUKkJMcI" + '\0' + '\x7f' + '\xc8';
}
const std::string kAlphabet = makeAlphabet();

const char* const kPieces[] = {"12",  ".25",  "3.1.4", "1w2",  "7 8",    "5#6",     "9v",
                               "4;5", "X\"a", "\"X",   "2+",   "0?v",    "X?",      "XG",
                               "Xg",  "1d(",  "2u)",   "0#1q", "9#0#1Q", "\"\"'\'", "zsw"};

const double kValues[] = {0,
                          0,
                          1,
                          1,
                          2,
                          3,
                          5,
                          -1,
                          0.5,
                          0.25,
                          7,
                          300,
                          255,
                          70000,
                          -3.5,
                          -0.0,
                          1e300,
                          std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()};
const uint32_t kIndices[] = {0, 1, 2, 7, kRingMask, kRingMask - 1, kRingSize + 3};

struct Random {
    std::mt19937 engine;
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(engine() % n); }
    template <typename T, size_t N> T pick(const T (&items)[N]) { return items[below(N)]; }
};

void fillAround(double* ring, uint32_t index, Random& random) {
    for (uint32_t i = 0; i < 24; i++) ring[(index - 12 + i) & kRingMask] = random.pick(kValues);
}

// The grid in use of the last trial, so the next one clears only that.
uint32_t lastWidth = kGridSize, lastHeight = kGridSize;

// A fresh machine as loadGrid gives it, without clearing the whole of its rings: the trials
// leave them zero (compareAndClearRings), so only the scalars and the grid in use are reset.
void freshMachine() {
    clearInstructionTables();
    installCoreInstructions();
    for (uint32_t x = 0; x < lastWidth; x++)
        std::memset(&machine.gridCells[gridIndex(x, 0)], 0, lastHeight);
    std::memset(machine.returnStack, 0, sizeof machine.returnStack);
    std::memset(machine.regGroup, 0, sizeof machine.regGroup);
    machine.regGroupCount = 0;
    machine.rsp = 0;
    machine.quitRequested = 0;
    machine.frameDelay = 5.0;
    // The grid is rewritten here, behind the blocks' back.
    dropAllBlocks();
}

// A fresh machine holding a random program and a random state to start it from. One grid in
// six is 1022 to 1024 cells wide or high, with the pointer near an edge, so its wrap uses the
// full side; its cells are random along the pointer's row and column, no-ops elsewhere.
void randomMachine(Random& random) {
    freshMachine();
    installStandIns();
    if (random.below(8) == 0) setPlainHandler('w', pushSeven);
    const bool large = random.below(6) == 0;
    machine.iw = 1 + random.below(random.below(4) == 0 ? 3 : 12);
    machine.ih = 1 + random.below(random.below(4) == 0 ? 3 : 12);
    if (large && random.below(3) != 0) machine.iw = kGridSize - random.below(3);
    if (large && random.below(3) != 0) machine.ih = kGridSize - random.below(3);
    lastWidth = machine.iw;
    lastHeight = machine.ih;
    machine.ix = random.below(machine.iw + (random.below(8) == 0 ? 3 : 0));
    machine.iy = random.below(machine.ih + (random.below(8) == 0 ? 3 : 0));
    if (machine.iw > 12) machine.ix = machine.iw - 1 - random.below(4);
    if (machine.ih > 12) machine.iy = machine.ih - 1 - random.below(4);
    // Cells in reading order, a third of them from pieces that make literals and strings.
    const auto filled = [](uint32_t i) {
        const uint32_t x = i % machine.iw, y = i / machine.iw;
        return (machine.iw <= 12 && machine.ih <= 12) || x == machine.ix || y == machine.iy;
    };
    for (uint32_t i = 0; i < machine.iw * machine.ih;) {
        if (!filled(i)) {
            i++;
            continue;
        }
        std::string piece(1, kAlphabet[random.below(kAlphabet.size())]);
        if (random.below(3) == 0) piece = random.pick(kPieces);
        for (char c : piece) {
            if (i == machine.iw * machine.ih) break;
            writeGridCell(gridIndex(i % machine.iw, i / machine.iw), static_cast<uint8_t>(c));
            i++;
        }
    }
    machine.sp = random.pick(kIndices);
    machine.rp = random.pick(kIndices);
    fillAround(machine.stack, machine.sp, random);
    fillAround(machine.registers, machine.rp, random);
    machine.id = random.below(random.below(8) == 0 ? 7 : 4);
    const double weights[] = {1.0, 1.0, 0.0, 0.1, 0.001};
    machine.dc = random.pick(weights);
    const int32_t modes[] = {0, 0, 0, 0, 1, 2, 3};
    machine.im = random.pick(modes);
    machine.escapeCount = static_cast<int32_t>(random.below(3)) - 1;
    machine.instr = static_cast<uint8_t>(kAlphabet[random.below(kAlphabet.size())]);
    machine.ticks = random.below(2) ? 0 : 0xFFFFFFF0u;
    const int32_t debugModes[] = {0, 0, 0, 1, 2};
    machine.debugMode = random.pick(debugModes);
    machine.workCharged = random.below(2) ? 0 : kWorkBudget;
}

// What a pass can touch, apart from the rings: the grid in use and everything after the rings.
struct Touchable {
    std::vector<uint8_t> grid;
    std::vector<uint8_t> rest;
};

constexpr size_t kRest = offsetof(MachineState, hotPadding);

// The grid in use at the start: a pass writes cells only inside the grid in use, which never
// grows while passes run.
Touchable saveTouchable(uint32_t width, uint32_t height) {
    Touchable t;
    for (uint32_t x = 0; x < width; x++) {
        const uint8_t* column = &gridView[gridIndex(x, 0)];
        t.grid.insert(t.grid.end(), column, column + height);
    }
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&machine);
    t.rest.assign(bytes + kRest, bytes + sizeof machine);
    return t;
}

void restoreTouchable(const Touchable& t, uint32_t width, uint32_t height) {
    for (uint32_t x = 0; x < width; x++)
        std::memcpy(&machine.gridCells[gridIndex(x, 0)], &t.grid[x * height], height);
    std::memcpy(reinterpret_cast<uint8_t*>(&machine) + kRest, t.rest.data(), t.rest.size());
}

// The slots of a ring that are not all zero bits, with their values; the ring is left zero,
// as every trial starts it.
struct Slot {
    uint32_t index;
    double value;
};

std::vector<Slot> takeRing(double (&ring)[kRingSize]) {
    std::vector<Slot> slots;
    const uint64_t* bits = reinterpret_cast<const uint64_t*>(ring);
    for (uint32_t i = 0; i < kRingSize; i++)
        if (bits[i] != 0) {
            slots.push_back({i, ring[i]});
            ring[i] = 0.0;
        }
    return slots;
}

void putRing(double (&ring)[kRingSize], const std::vector<Slot>& slots) {
    for (const Slot& s : slots) ring[s.index] = s.value;
}

// A NaN's sign and payload depend on how the compiler ordered an operation and no program
// can see them (every NaN prints as "nan"), so any two NaNs count as the same value.
::testing::AssertionResult sameSlots(const std::vector<Slot>& got, const std::vector<Slot>& want) {
    for (size_t i = 0; i < got.size() && i < want.size(); i++)
        if (got[i].index != want[i].index || !sameValue(got[i].value, want[i].value))
            return ::testing::AssertionFailure()
                   << "slot " << got[i].index << " holds " << got[i].value << ", expected slot "
                   << want[i].index << " to hold " << want[i].value;
    if (got.size() != want.size())
        return ::testing::AssertionFailure()
               << got.size() << " slots in use, expected " << want.size();
    return ::testing::AssertionSuccess();
}

// The fields after the grid as the step-by-step run left them.
MachineState expectedTail;

TEST(RunPasses, LeavesTheMachineAsRunStepDoesForRandomProgramsAndStates) {
    resetMachine(); // the rings start zero, and each trial leaves them so
    Random random{std::mt19937(20261222)};
    for (int trial = 0; trial < 300; trial++) {
        randomMachine(random);
        const uint32_t passes = 1 + random.below(random.below(4) == 0 ? 20 : 3000);
        const InstructionHandler duplicate = plainTable['w' - kPlainFirst];
        const uint32_t width = machine.iw, height = machine.ih;
        const Touchable start = saveTouchable(width, height);
        const std::vector<Slot> startStack = takeRing(machine.stack);
        const std::vector<Slot> startRegisters = takeRing(machine.registers);
        putRing(machine.stack, startStack);
        putRing(machine.registers, startRegisters);

        const uint32_t expectedPasses = passesOneByOne(passes);
        const Touchable expected = saveTouchable(width, height);
        const std::vector<Slot> expectedStack = takeRing(machine.stack);
        const std::vector<Slot> expectedRegisters = takeRing(machine.registers);
        std::memcpy(reinterpret_cast<uint8_t*>(&expectedTail) + kRest, expected.rest.data(),
                    expected.rest.size());

        restoreTouchable(start, width, height);
        putRing(machine.stack, startStack);
        putRing(machine.registers, startRegisters);
        setPlainHandler('w', duplicate);
        const uint32_t ran = runPasses(passes);
        SCOPED_TRACE("trial " + std::to_string(trial));
        const std::vector<Slot> stack = takeRing(machine.stack);
        const std::vector<Slot> registers = takeRing(machine.registers);
        ASSERT_EQ(ran, expectedPasses);
        ASSERT_EQ(machine.ix, expectedTail.ix);
        ASSERT_EQ(machine.iy, expectedTail.iy);
        ASSERT_EQ(machine.id, expectedTail.id);
        ASSERT_EQ(machine.sp, expectedTail.sp);
        ASSERT_EQ(machine.rp, expectedTail.rp);
        ASSERT_EQ(machine.im, expectedTail.im);
        ASSERT_EQ(machine.instr, expectedTail.instr);
        ASSERT_EQ(machine.ticks, expectedTail.ticks);
        ASSERT_EQ(machine.workCharged, expectedTail.workCharged);
        ASSERT_TRUE(sameSlots(stack, expectedStack));
        ASSERT_TRUE(sameSlots(registers, expectedRegisters));
        // The grid in use and everything after the grid, byte for byte.
        const Touchable got = saveTouchable(width, height);
        ASSERT_EQ(got.grid, expected.grid);
        ASSERT_EQ(got.rest, expected.rest);
    }
    machine.workCharged = 0;
}

// The reset leaves the work meter alone, so each case starts it from 0 itself.
class PassesTest : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        machine.workCharged = 0;
    }
    void TearDown() override { machine.workCharged = 0; }
};

TEST_F(PassesTest, StopsBeforeAPassOnceQuitIsRequested) {
    loadGrid("1E2");
    installStandIns();
    EXPECT_EQ(runPasses(100), 2u);
    EXPECT_EQ(stackContents(), std::vector<double>{1});
    EXPECT_EQ(runPasses(100), 0u);
    EXPECT_EQ(machine.ticks, 2u);
}

TEST_F(PassesTest, StopsBeforeAPassOnceTheWorkIsOverTheBudget) {
    loadGrid("1I2I3");
    installStandIns();
    EXPECT_EQ(runPasses(100), 4u);
    EXPECT_EQ(runPasses(100), 0u);
    machine.workCharged = 0;
    EXPECT_EQ(runPasses(100), 5u);
}

TEST_F(PassesTest, ReturnsAfterEachPassThatLeavesADebugModeToShow) {
    loadGrid("1U23");
    installStandIns();
    EXPECT_EQ(runPasses(100), 2u);
    EXPECT_EQ(runPasses(100), 1u);
    EXPECT_EQ(runPasses(100), 1u);
    EXPECT_EQ(stackContents(), (std::vector<double>{1, 23}));
}

TEST_F(PassesTest, RunsTheHandlerInstalledOverACoreCharacter) {
    loadGrid("1w");
    setPlainHandler('w', pushSeven);
    EXPECT_EQ(runPasses(2), 2u);
    EXPECT_EQ(stackContents(), (std::vector<double>{1, 7}));
    installCoreInstructions();
    EXPECT_EQ(runPasses(2), 2u);
    EXPECT_EQ(stackContents(), (std::vector<double>{1, 7, 1, 1}));
}

// The pass loop must never reach a handler of the table, which may wait for the host (in the
// browser it could not be suspended there): it stops before one, the machine up to date.
TEST_F(PassesTest, InPlacePassesStopBeforeEveryTableInstruction) {
    loadGrid("12c3X4\"ab");
    installStandIns();
    refreshInPlaceKinds();
    EXPECT_EQ(runPassesInPlace(100), 2u);
    EXPECT_EQ(stackContents(), std::vector<double>{12});
    EXPECT_EQ(machine.ix, 2u);
    EXPECT_EQ(machine.ticks, 2u);
    runStep();
    EXPECT_EQ(stackContents().size(), 7u) << "the handler ran once, through runStep";
    EXPECT_EQ(runPassesInPlace(100), 1u);
    runStep();
    EXPECT_EQ(machine.im, 1) << "the prefix is pending";
    EXPECT_EQ(runPassesInPlace(100), 0u) << "so the next pass is runStep's too";
}

// The Q writes an increment into the cell the pointer reaches next, which must run at once.
TEST_F(PassesTest, ExecutesACellRewrittenByTheInstructionBeforeIt) {
    loadGrid("5#34#0#9Q ");
    EXPECT_EQ(runPasses(10), 10u);
    EXPECT_EQ(stackContents(), std::vector<double>{6});
    EXPECT_EQ(gridView[gridIndex(9, 0)], '"');
}

} // namespace

namespace {

// A row of the in-place list whose character the core's table does not hold would never run
// in place; every other character runs through the table.
TEST_F(CoreTest, EveryInPlaceCharacterRunsInPlaceWithTheCoreInstalled) {
    refreshInPlaceKinds();
    std::string inPlace;
    for (const InPlaceRow& row : kInPlaceRows) {
        for (const char* p = row.characters; *p; p++) {
            const uint8_t c = static_cast<uint8_t>(*p);
            inPlace += *p;
            if (c == ' ') continue;
            EXPECT_NE(findPlainRow(c), nullptr) << *p;
            EXPECT_EQ(passKinds[c], row.kind) << *p;
        }
    }
    for (uint32_t c = kPlainFirst; c < kPlainFirst + kPlainCount; c++) {
        if (inPlace.find(static_cast<char>(c)) == std::string::npos) {
            EXPECT_EQ(passKinds[c], Fast::handler) << static_cast<char>(c);
        }
    }
}

TEST_F(CoreTest, AHandlerSetOverAnInPlaceCharacterTakesItOutOfTheFastPaths) {
    refreshInPlaceKinds();
    ASSERT_EQ(passKinds[uint8_t{'+'}], Fast::add);
    setPlainHandler('+', pushSeven);
    refreshInPlaceKinds();
    EXPECT_EQ(passKinds[uint8_t{'+'}], Fast::handler);
}

} // namespace
