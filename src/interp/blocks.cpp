// The block pools, the decoder, the drops and the block runner (blocks.h, grid_write.h).
//
// An entry map gives each (cell, direction) of the grid its block: 0 not decoded yet,
// kTableCell or kRewrittenCell when the cell starts none. Each block keeps its entry's key, and
// every mark and every cell covered is logged, so a drop clears only those and costs what the
// blocks cost to decode, never the whole map.
#include "interp/blocks.h"

#include "interp/breakpoints.h"
#include "interp/core_bodies.h"
#include "interp/dispatch.h"
#include "interp/grid_step.h"
#include "interp/grid_write.h"
#include "interp/literal_stack.h"
#include "interp/pass_kinds.h"

#include <algorithm>
#include <cstdlib>

uint32_t blockDrops = 0;

namespace {

// The operations that run one body each, with what that body is in runBlocks (where s is the
// stack, op the operation and g the grid): the literal's, then one for each row of the stack
// and index forms. Any of them can be the last of its block. Each use defines KV_BLOCK_OP.
#define KV_FORM_noOp(...)
#define KV_FORM_literal(...)
#define KV_FORM_turn(...)
#define KV_FORM_skip(...)
#define KV_FORM_test(...)
#define KV_FORM_write(...)
#define KV_FORM_stack(kind, expression) KV_BLOCK_OP(kind, expression)
#define KV_FORM_setsIndex(kind, expression) KV_BLOCK_OP(kind, expression)
// Each pass starts with rp in range, as the step brings it: u, d and ] may leave it out.
#define KV_FORM_readsIndex(kind, expression) KV_BLOCK_OP(kind, machine.rp &= kRingMask; expression)
#define KV_FORM_movesIndex(kind, expression) KV_BLOCK_OP(kind, machine.rp &= kRingMask; expression)
#define KV_ROW_OPS KV_IN_PLACE_INSTRUCTIONS(KV_FOR_FORM)
// A constant pushed right before a stack or setsIndex body is folded into it: one operation runs
// the same body on the stack with the constant on top (OnConstant), so `20]` or `1-` is one
// operation, the constant never goes through the registers' shift, and one definition still says
// what each does.
#define KV_FOLD_noOp(...)
#define KV_FOLD_literal(...)
#define KV_FOLD_turn(...)
#define KV_FOLD_skip(...)
#define KV_FOLD_test(...)
#define KV_FOLD_write(...)
#define KV_FOLD_readsIndex(...)
#define KV_FOLD_movesIndex(...)
#define KV_FOLD_stack(kind, expression) KV_FOLDED_OP(kind, expression)
#define KV_FOLD_setsIndex(kind, expression) KV_FOLDED_OP(kind, expression)
#define KV_FOR_FOLD(kind, characters, keeps, form, ...) KV_FOLD_##form(kind, __VA_ARGS__)
#define KV_FOLDED_OPS KV_IN_PLACE_INSTRUCTIONS(KV_FOR_FOLD)
// The body run with the block's constant on top; `s` inside the expression is the folded stack.
#define KV_ON_CONSTANT(expression)                                                                 \
    {                                                                                              \
        OnConstant<BlockStack> folded{s, op->value};                                               \
        {                                                                                          \
            OnConstant<BlockStack>& s = folded;                                                    \
            expression;                                                                            \
        }                                                                                          \
        s = folded.settled();                                                                      \
    }
#define KV_FOLDED_OP(kind, expression) KV_BLOCK_OP(kind##OnConstant, KV_ON_CONSTANT(expression))
// A push whose value the body right after it pops: one operation runs both bodies with the
// pushed value held out of the stack (OnConstant again), so the pop neither reads back the slot
// the push has just written nor shifts the registers twice. Only these pairs are fused, where a
// dense run of them waits on that memory round trip; every other body's code stays as it is.
// A pusher's one push is its body's last step (PushCaught). The same pair over and over is one
// operation that runs it `repeats` times, so that a dense run of pairs costs no more operations
// to fetch than cells to cover: on large programs the operations no longer fit the caches.
#define KV_HELD_PUSHERS(X) X(duplicate) X(pushRegister)
#define KV_HELD_POPPERS(X, pusher)                                                                 \
    X(pusher, drop)                                                                                \
    X(pusher, add)                                                                                 \
    X(pusher, subtract)                                                                            \
    X(pusher, multiply)                                                                            \
    X(pusher, divide)                                                                              \
    X(pusher, equal)                                                                               \
    X(pusher, greater)                                                                             \
    X(pusher, popRegister)                                                                         \
    X(pusher, popIndex)
#define KV_PAIRS_OF(pusher) KV_HELD_POPPERS(KV_PAIR_OP, pusher)
#define KV_HELD_PAIRS KV_HELD_PUSHERS(KV_PAIRS_OF)
#define KV_PAIR_OP(pusher, popper) KV_BLOCK_OP(pusher##Then##popper, KV_HELD_PAIR(pusher, popper))
#define KV_HELD_PAIR(pusher, popper)                                                               \
    {                                                                                              \
        for (uint32_t n = op->repeats; n != 0; n--) {                                              \
            PushCaught<BlockStack> caught{s, 0.0};                                                 \
            RowBody<Fast::pusher>::run(caught, g);                                                 \
            OnConstant<BlockStack, BlockStack&> held{s, caught.value};                             \
            RowBody<Fast::popper>::run(held, g);                                                   \
            held.settle();                                                                         \
        }                                                                                          \
    }
// A register body right after a constant's `]`, as in `20](` or `21])`: one operation runs the
// folded `]` and then the body, which reads the index the `]` has just set.
#define KV_INDEX_USERS(X) X(pushRegister) X(popRegister)
#define KV_INDEXED_OP(user) KV_BLOCK_OP(popIndexOnConstantThen##user, KV_INDEXED(user))
#define KV_INDEXED(user)                                                                           \
    {                                                                                              \
        KV_ON_CONSTANT(RowBody<Fast::popIndex>::run(s, g));                                        \
        RowBody<Fast::user>::run(s, g);                                                            \
    }
// And `N](` before a popping body, as in `22](+`: the read register held out of the stack for
// the pop, as in the fused pairs.
#define KV_INDEXED_PAIR_OP(pusher, popper)                                                         \
    KV_BLOCK_OP(popIndexOnConstantThen##pusher##Then##popper, KV_INDEXED_PAIR(pusher, popper))
#define KV_INDEXED_PAIR(pusher, popper)                                                            \
    {                                                                                              \
        KV_ON_CONSTANT(RowBody<Fast::popIndex>::run(s, g));                                        \
        PushCaught<BlockStack> caught{s, 0.0};                                                     \
        RowBody<Fast::pusher>::run(caught, g);                                                     \
        OnConstant<BlockStack, BlockStack&> held{s, caught.value};                                 \
        RowBody<Fast::popper>::run(held, g);                                                       \
        held.settle();                                                                             \
    }
#define KV_BLOCK_BODIES                                                                            \
    KV_BLOCK_OP(pushConstant, s.push(op->value))                                                   \
    KV_BLOCK_OP(digit, body::digit(s, op->digit))                                                  \
    KV_BLOCK_OP(point, body::point(s))                                                             \
    KV_ROW_OPS                                                                                     \
    KV_FOLDED_OPS                                                                                  \
    KV_HELD_PAIRS                                                                                  \
    KV_INDEX_USERS(KV_INDEXED_OP)                                                                  \
    KV_HELD_POPPERS(KV_INDEXED_PAIR_OP, pushRegister)

#define KV_BLOCK_OP(name, ...) name,
enum class Op : uint8_t {
    KV_BLOCK_BODIES // then the operations that are not one body:
        putCell,    // followed by its exit
    call,           // a table handler that runs in blocks
    skipIfZeroExit, // a '?' inside a trace, followed by the exit its skip takes
    duplicateSkipIfZeroExit,
    end,
    skipIfZeroEnd,
    duplicateSkipIfZeroEnd,
    tableCell,
    rewrittenCell,
};
#undef KV_BLOCK_OP
constexpr uint32_t kBodyOps = static_cast<uint32_t>(Op::putCell);

// An operation for each kind; Op::end where a table gives the kind none.
struct OperationTable {
    Op of[kInPlaceKinds + 1];
};
constexpr OperationTable noOperations() {
    OperationTable t{};
    for (Op& op : t.of) op = Op::end;
    return t;
}

// The operation of each kind that is one body, by construction from the same rows; Op::end for
// the kinds the decoder handles itself.
constexpr OperationTable makeOperationTable() {
    OperationTable t = noOperations();
#define KV_BLOCK_OP(kind, ...) t.of[static_cast<uint32_t>(Fast::kind)] = Op::kind;
    KV_ROW_OPS
#undef KV_BLOCK_OP
    return t;
}
constexpr OperationTable kOperationOf = makeOperationTable();

// The folded operation of each kind, Op::end for the kinds that have none.
constexpr OperationTable makeFoldedTable() {
    OperationTable t = noOperations();
#undef KV_FOLDED_OP
#define KV_FOLDED_OP(kind, ...) t.of[static_cast<uint32_t>(Fast::kind)] = Op::kind##OnConstant;
    KV_FOLDED_OPS
#undef KV_FOLDED_OP
    return t;
}
constexpr OperationTable kFoldedOf = makeFoldedTable();
#define KV_FOLDED_OP(kind, expression) KV_BLOCK_OP(kind##OnConstant, KV_ON_CONSTANT(expression))

// The fused pair of a body operation and the kind after it, Op::end where they are not one.
struct PairTable {
    Op of[kBodyOps][kInPlaceKinds + 1];
};
constexpr PairTable makePairTable() {
    PairTable t{};
    for (Op(&after)[kInPlaceKinds + 1] : t.of)
        for (Op& op : after) op = Op::end;
#undef KV_PAIR_OP
#define KV_PAIR_OP(pusher, popper)                                                                 \
    t.of[static_cast<uint32_t>(Op::pusher)][static_cast<uint32_t>(Fast::popper)] =                 \
        Op::pusher##Then##popper;
    KV_HELD_PAIRS
#undef KV_PAIR_OP
    return t;
}
constexpr PairTable kPairOf = makePairTable();

// The operation that runs a constant's `]` and then the body of each kind, Op::end for the
// kinds that have none.
constexpr OperationTable makeIndexedTable() {
    OperationTable t = noOperations();
#define KV_INDEXED_ENTRY(user)                                                                     \
    t.of[static_cast<uint32_t>(Fast::user)] = Op::popIndexOnConstantThen##user;
    KV_INDEX_USERS(KV_INDEXED_ENTRY)
#undef KV_INDEXED_ENTRY
    return t;
}
constexpr OperationTable kIndexedOf = makeIndexedTable();

// The operation that runs `N](` and then the popping body of each kind, Op::end for the rest.
constexpr OperationTable makeIndexedPairTable() {
    OperationTable t = noOperations();
#undef KV_INDEXED_PAIR_OP
#define KV_INDEXED_PAIR_OP(pusher, popper)                                                         \
    t.of[static_cast<uint32_t>(Fast::popper)] = Op::popIndexOnConstantThen##pusher##Then##popper;
    KV_HELD_POPPERS(KV_INDEXED_PAIR_OP, pushRegister)
#undef KV_INDEXED_PAIR_OP
    return t;
}
constexpr OperationTable kIndexedPairOf = makeIndexedPairTable();
#define KV_INDEXED_PAIR_OP(pusher, popper)                                                         \
    KV_BLOCK_OP(popIndexOnConstantThen##pusher##Then##popper, KV_INDEXED_PAIR(pusher, popper))
#define KV_PAIR_OP(pusher, popper) KV_BLOCK_OP(pusher##Then##popper, KV_HELD_PAIR(pusher, popper))

constexpr bool everyBodyFormHasAnOperation() {
    for (const InPlaceRow& row : kInPlaceRows) {
        const bool body = row.form == Form::stack || row.form == Form::readsIndex ||
                          row.form == Form::movesIndex || row.form == Form::setsIndex;
        if (body != (kOperationOf.of[static_cast<uint32_t>(row.kind)] != Op::end)) return false;
    }
    return true;
}
static_assert(everyBodyFormHasAnOperation(), "an operation for each body, and only for them");

// Every place in runBlocks that an operation's code can be: each body operation, the same as the
// last of its block for each way a block can end, and before each test of a trace; then the
// other operations.
#define KV_BLOCK_OP(name, ...)                                                                     \
    name, name##End, name##Skip, name##DuplicateSkip, name##SkipExit, name##DuplicateSkipExit,
enum class Code : uint16_t {
    KV_BLOCK_BODIES putCell,
    call,
    skipIfZeroExit,
    duplicateSkipIfZeroExit,
    end,
    skipIfZeroEnd,
    duplicateSkipIfZeroEnd,
    tableCellStop,
    rewrittenCellStop,
    count
};
#undef KV_BLOCK_OP

// An operation's code: the address of its place with threaded dispatch, else its number.
#if KV_THREADED_DISPATCH
using CodeRef = const void*;
#else
using CodeRef = Code;
#endif

// Where a block stops when the write of its Q dropped the blocks: the cell after the Q, the
// direction there and the instructions up to and including it.
struct PutCellExit {
    uint32_t cell;
    uint16_t count;
    uint8_t id;
};

// One operation of a block: its code in runBlocks, and its operand. A putCell takes two, the
// second holding its exit.
struct BlockOp {
    CodeRef code;
    union {
        double value; // pushConstant
        uint32_t digit;
        uint32_t repeats; // a fused pair
        PutCellExit exit;
        InstructionHandler handler; // call
    };
};
static_assert(sizeof(BlockOp) == 16, "four operations to a cache line");

// How a block ends: on to next[0], or with the test of a '?' (after a 'w', one that leaves the
// copy in the slot above the top).
enum class Ending : uint8_t { plain, skipIfZero, duplicateSkipIfZero };

struct Block {
    Block* link[2]; // the blocks at next[k] in direction id, null until first looked up
    const BlockOp* ops;
    uint32_t next[2];  // the cell after the block, and after the cell a '?' skips
    uint32_t count;    // instructions
    uint8_t id;        // the direction at the end
    uint8_t last;      // the last character fetched
    bool literalKnown; // dc at the end is literal, not whatever the block found
    double literal;
};

// Whether blocks call the table handlers that run in blocks, or end before them as before any
// other table cell (-DKORVANE_BLOCK_CALLS=OFF, for builds where a call by pointer in the
// blocks' loop costs more than it saves).
#ifdef KORVANE_NO_BLOCK_CALLS
constexpr bool kBlockCalls = false;
#else
constexpr bool kBlockCalls = true;
#endif

constexpr uint32_t kTableCell = 0xFFFFFFFE;
constexpr uint32_t kRewrittenCell = 0xFFFFFFFF;

// Blocks and their operations are bump-allocated in regions, taken in turn round a ring. A
// region is allocated the first time it is needed and then kept, so a small program touches
// one; when the ring is full the oldest region is evicted: its blocks leave the map and every
// link into it is cleared, while the blocks decoded since, the chain running now among them,
// stay. kMaxRegions bounds the pools at about 56 MB, room for the blocks of any loop through
// the whole grid in one direction.
constexpr uint32_t kRegionBlocks = 1u << 14;
constexpr uint32_t kRegionOps = 1u << 16;
constexpr uint32_t kMaxRegions = 32;
// Room for the largest block: two operations to each instruction, a literal and the end.
constexpr uint32_t kLargestBlockOps = 2 * kBlockCap + 2;
static_assert(kMaxRegions * kRegionBlocks < kTableCell, "every block has an entry of its own");

struct Region {
    Block blocks[kRegionBlocks];
    uint32_t keys[kRegionBlocks]; // each block's cell * 4 + direction
    BlockOp ops[kRegionOps];
    uint32_t blockCount;
    uint32_t opCount;
};

// The cells marked as starting no block, which stay until every block goes.
constexpr uint32_t kMaxMarks = 1u << 18;

struct Pools {
    // By cell * 4 + direction: 0, kTableCell, kRewrittenCell, or 1 + the block's number,
    // region * kRegionBlocks + its place there.
    uint32_t entry[4 * kGridSize * kGridSize];
    uint32_t markLog[kMaxMarks];
    // A cell is logged as it is first covered, and its cover stays until every block goes
    // (an evicted block's cells are still read as covered), so the log never overflows.
    uint32_t coveredLog[kGridSize * kGridSize];
    Region* regions[kMaxRegions];
    uint32_t marks;
    uint32_t covered;
    uint32_t current;     // the region blocks are decoded into
    uint32_t regionLimit; // regions in the ring: kMaxRegions, or fewer for tests
    uint32_t opLimit;     // operations to a region: kRegionOps, or fewer for tests
    uint32_t decodes;
    uint32_t evictions;
    // What the blocks were decoded for.
    uint32_t iw, ih, kinds, generation, changes;
};
Pools pools;

uint32_t regionsInRing() {
    return pools.regionLimit == 0 ? kMaxRegions : pools.regionLimit;
}
uint32_t opsInRegion() {
    return pools.opLimit == 0 ? kRegionOps : pools.opLimit;
}

// Takes region v's blocks out of the map and clears every link into them.
void evictRegion(uint32_t v) {
    Region& victim = *pools.regions[v];
    if (victim.blockCount == 0) return;
    for (uint32_t i = 0; i < victim.blockCount; i++) pools.entry[victim.keys[i]] = 0;
    const uintptr_t first = reinterpret_cast<uintptr_t>(&victim.blocks[0]);
    const uintptr_t end = reinterpret_cast<uintptr_t>(&victim.blocks[victim.blockCount]);
    for (uint32_t r = 0; r < kMaxRegions; r++) {
        Region* const region = pools.regions[r];
        if (region == nullptr || r == v) continue;
        for (uint32_t i = 0; i < region->blockCount; i++)
            for (Block*& link : region->blocks[i].link) {
                const uintptr_t at = reinterpret_cast<uintptr_t>(link);
                if (at >= first && at < end) link = nullptr;
            }
    }
    victim.blockCount = 0;
    victim.opCount = 0;
    pools.evictions++;
    blockDrops++;
}

// The region to decode the next block into, with room for the largest: the current one, or
// the next round the ring, emptied first. Null only where no memory is to be had for the first.
Region* regionWithRoom() {
    Region* region = pools.regions[pools.current];
    if (region != nullptr && region->blockCount < kRegionBlocks &&
        region->opCount + kLargestBlockOps <= opsInRegion())
        return region;
    const uint32_t next = region == nullptr ? pools.current : (pools.current + 1) % regionsInRing();
    if (pools.regions[next] == nullptr) {
        // Zeroed, so that its pages are mapped only as blocks reach them.
        pools.regions[next] = static_cast<Region*>(std::calloc(1, sizeof(Region)));
        // Out of memory: the ring closes at the regions it has.
        if (pools.regions[next] == nullptr) {
            if (next == 0) return nullptr;
            pools.regionLimit = next;
            return regionWithRoom();
        }
    }
    evictRegion(next);
    pools.current = next;
    return pools.regions[next];
}

// With threaded dispatch, the address of each Code, published by runBlocks before it first
// decodes.
#if KV_THREADED_DISPATCH
const void* const* codeAddress = nullptr;
CodeRef refOf(Code c) {
    return codeAddress[static_cast<uint32_t>(c)];
}
#else
constexpr CodeRef refOf(Code c) {
    return c;
}
#endif

constexpr uint32_t kCodesOfABody = 6;

// The code of an operation, and of a body operation as the last of its block, which then runs
// the block's ending itself rather than through one more operation.
Code codeOf(Op op) {
    const uint32_t i = static_cast<uint32_t>(op);
    if (i < kBodyOps) return static_cast<Code>(kCodesOfABody * i);
    switch (op) {
    case Op::putCell: return Code::putCell;
    case Op::call: return Code::call;
    case Op::skipIfZeroExit: return Code::skipIfZeroExit;
    case Op::duplicateSkipIfZeroExit: return Code::duplicateSkipIfZeroExit;
    case Op::skipIfZeroEnd: return Code::skipIfZeroEnd;
    case Op::duplicateSkipIfZeroEnd: return Code::duplicateSkipIfZeroEnd;
    case Op::tableCell: return Code::tableCellStop;
    case Op::rewrittenCell: return Code::rewrittenCellStop;
    default: return Code::end;
    }
}

Code lastCodeOf(uint32_t bodyOp, Ending ending) {
    return static_cast<Code>(kCodesOfABody * bodyOp + 1 + static_cast<uint32_t>(ending));
}

// A body operation that runs the test of a trace after it, as skipIfZeroExit or
// duplicateSkipIfZeroExit would.
Code testingCodeOf(uint32_t bodyOp, bool afterDuplicate) {
    return static_cast<Code>(kCodesOfABody * bodyOp + 4 + (afterDuplicate ? 1 : 0));
}

// The blocks of the cells that start none, so that a link to one needs no test of its own: the
// cell's first instruction needs the table, or it was rewritten while covered. Each is one pass
// long, so that it is entered only when a pass is left for that cell, and its one operation
// hands the passes back.
BlockOp tableCellOp, rewrittenCellOp;

// The grid runBlocks runs in, kept here rather than in its locals: the fewer values live across
// its loop, the fewer a compiler keeps in memory (the browser build's did).
GridShape blockShape;
Block tableCell = {{nullptr, nullptr}, &tableCellOp, {0, 0}, 1, 0, 0, false, 1.0};
Block rewrittenCell = {{nullptr, nullptr}, &rewrittenCellOp, {0, 0}, 1, 0, 0, false, 1.0};

struct Decoder {
    explicit Decoder(Region& into) : region(into) {}
    Region& region;
    LiteralStack literal{1.0, 0.0, false};
    bool literalKnown = false;
    Op kinds[2 * kBlockCap + 2]; // of the operations emitted, in order
    uint32_t emitted = 0;

    BlockOp& emit(Op op) {
        BlockOp& o = region.ops[region.opCount++];
        o.code = refOf(codeOf(op));
        o.value = 0.0;
        kinds[emitted++] = op;
        return o;
    }
    Op lastOp() const { return emitted == 0 ? Op::end : kinds[emitted - 1]; }
    // The block ends as `ending` says: its last operation does so when it can, else one more.
    void finish(Ending ending) {
        static constexpr Op kEnd[] = {Op::end, Op::skipIfZeroEnd, Op::duplicateSkipIfZeroEnd};
        if (ending == Ending::duplicateSkipIfZero) { // the w's copy is left to the test
            region.opCount--;
            emitted--;
        }
        const uint32_t last = static_cast<uint32_t>(lastOp());
        if (emitted > 0 && last < kBodyOps)
            region.ops[region.opCount - 1].code = refOf(lastCodeOf(last, ending));
        else
            emit(kEnd[static_cast<uint8_t>(ending)]);
    }
    // A body operation, folded with the constant pushed right before it where it has a folded
    // form. No operation can come between: turns, skips and no-ops emit none.
    void emitBody(Fast k) {
        const Op folded = kFoldedOf.of[static_cast<uint32_t>(k)];
        if (folded != Op::end && lastOp() == Op::pushConstant) {
            region.ops[region.opCount - 1].code = refOf(codeOf(folded));
            kinds[emitted - 1] = folded;
            return;
        }
        const Op indexed = kIndexedOf.of[static_cast<uint32_t>(k)];
        if (indexed != Op::end && lastOp() == Op::popIndexOnConstant) {
            region.ops[region.opCount - 1].code = refOf(codeOf(indexed));
            kinds[emitted - 1] = indexed;
            return;
        }
        const Op indexedPair = kIndexedPairOf.of[static_cast<uint32_t>(k)];
        if (indexedPair != Op::end && lastOp() == Op::popIndexOnConstantThenpushRegister) {
            region.ops[region.opCount - 1].code = refOf(codeOf(indexedPair));
            kinds[emitted - 1] = indexedPair;
            return;
        }
        const uint32_t before = static_cast<uint32_t>(lastOp());
        const Op pair = before < kBodyOps ? kPairOf.of[before][static_cast<uint32_t>(k)] : Op::end;
        if (pair != Op::end && emitted >= 2 && kinds[emitted - 2] == pair) {
            region.opCount--; // the pusher: the pair before it runs once more
            emitted--;
            region.ops[region.opCount - 1].repeats++;
            return;
        }
        if (pair != Op::end) {
            region.ops[region.opCount - 1].code = refOf(codeOf(pair));
            region.ops[region.opCount - 1].repeats = 1;
            kinds[emitted - 1] = pair;
            return;
        }
        emit(kOperationOf.of[static_cast<uint32_t>(k)]);
    }
    // A '?' the block runs through: its test, by the body before it where there is one, then
    // the exit that a skip takes.
    void emitSideExit(uint32_t exitCell, uint32_t count, uint32_t id) {
        const bool afterDuplicate = lastOp() == Op::duplicate;
        if (afterDuplicate) { // the w's copy is left to the test
            region.opCount--;
            emitted--;
        }
        const Op test = afterDuplicate ? Op::duplicateSkipIfZeroExit : Op::skipIfZeroExit;
        const uint32_t last = static_cast<uint32_t>(lastOp());
        if (emitted > 0 && last < kBodyOps)
            region.ops[region.opCount - 1].code = refOf(testingCodeOf(last, afterDuplicate));
        else
            emit(test);
        emit(test).exit = {exitCell, static_cast<uint16_t>(count), static_cast<uint8_t>(id)};
    }
    // A literal built from digits seen with dc known becomes one push.
    void flushLiteral() {
        if (!literal.pushed) return;
        emit(Op::pushConstant).value = literal.top;
        literal.pushed = false;
    }
    void endLiteral() {
        flushLiteral();
        literalKnown = true;
        literal.dc = 1.0;
    }
};

void cover(uint32_t cell) {
    if (blockCover[cell] == 0) pools.coveredLog[pools.covered++] = cell;
    blockCover[cell] |= kCellCovered;
}

// A cell that starts no block; the marks stay until every block goes.
void markEntry(uint32_t key, uint32_t mark) {
    if (pools.marks == kMaxMarks) dropAllBlocks();
    pools.entry[key] = mark;
    pools.markLog[pools.marks++] = key;
}

// Decodes the block at (cell, id) and enters it in the map, or marks the cell as starting none.
Block* decodeBlock(uint32_t cell, uint32_t id, uint32_t columnEnd, uint32_t lastRow) {
    const uint32_t key = cell * 4 + id;
    Region* const region = regionWithRoom();
    // No memory for any region: the cell's passes run one at a time.
    if (region == nullptr) return &tableCell;
    const Fast* const kinds = passKinds;
    pools.decodes++;
    const uint32_t place = region->blockCount;
    Block& block = region->blocks[place];
    block.ops = &region->ops[region->opCount];
    Decoder d(*region);
    uint32_t count = 0, last = 0;
    bool tests = false; // ends at a '?'
    // A breakpoint's cell ends the block before it, and starts none: its pass is the runner's.
    while (count < kBlockCap && !(blockCover[cell] & kCellRewritten) &&
           breakpoints.marked[cell] == 0) {
        const uint8_t c = machine.gridCells[cell];
        const Fast k = kinds[c];
        if (k == Fast::handler && (!kBlockCalls || blockCalls[c] == nullptr)) break;
        cover(cell);
        count++;
        last = c;
        if (!keepsLiteral(k)) d.endLiteral();
        switch (formOf(k)) {
        case Form::handler: d.emit(Op::call).handler = blockCalls[c]; break;
        case Form::noOp: break;
        case Form::literal:
            if (k == Fast::digit && d.literalKnown)
                body::digit(d.literal, c - '0');
            else if (k == Fast::digit)
                d.emit(Op::digit).digit = c - '0';
            else if (d.literalKnown)
                body::point(d.literal);
            else
                d.emit(Op::point);
            break;
        case Form::turn: id = turnedBy(k, id); break;
        case Form::skip: cell = cellAfterIn(cell, id, columnEnd, lastRow); break;
        case Form::test:
            // A trace: the block goes on along the path of no skip, and a skip leaves it at the
            // cell after the next, as a block that ended here would have gone on. So a loop's
            // rounds follow each other with no look at the budget or the links between them.
            if (count < kBlockCap) {
                const uint32_t after = cellAfterIn(cell, id, columnEnd, lastRow);
                d.emitSideExit(cellAfterIn(after, id, columnEnd, lastRow), count, id);
            } else {
                tests = true;
            }
            break;
        case Form::write:
            d.emit(Op::putCell);
            d.emit(Op::putCell).exit = {cellAfterIn(cell, id, columnEnd, lastRow),
                                        static_cast<uint16_t>(count), static_cast<uint8_t>(id)};
            break;
        case Form::stack:
        case Form::readsIndex:
        case Form::movesIndex:
        case Form::setsIndex: d.emitBody(k); break;
        }
        cell = cellAfterIn(cell, id, columnEnd, lastRow);
        if (tests) break;
    }
    if (count == 0) {
        if (blockCover[cell] & kCellRewritten) {
            markEntry(key, kRewrittenCell);
            return &rewrittenCell;
        }
        // Covered, so that a write which makes it a cell of the passes is seen (after the
        // mark, which may drop every block and their cover).
        markEntry(key, kTableCell);
        cover(cell);
        return &tableCell;
    }
    d.flushLiteral();
    // w ? pops the copy it has just pushed: the test of the top is all that is left of them.
    const Ending ending = !tests                        ? Ending::plain
                          : d.lastOp() == Op::duplicate ? Ending::duplicateSkipIfZero
                                                        : Ending::skipIfZero;
    d.finish(ending);
    block.next[0] = cell;
    block.next[1] = cellAfterIn(cell, id, columnEnd, lastRow);
    block.link[0] = block.link[1] = nullptr;
    block.count = count;
    block.id = static_cast<uint8_t>(id);
    block.last = static_cast<uint8_t>(last);
    block.literalKnown = d.literalKnown;
    block.literal = d.literal.dc;
    region->keys[place] = key;
    region->blockCount++;
    pools.entry[key] = 1 + pools.current * kRegionBlocks + place;
    return &block;
}

Block* blockAt(uint32_t cell, uint32_t id, uint32_t columnEnd, uint32_t lastRow) {
    const uint32_t index = pools.entry[cell * 4 + id];
    if (index == 0) return decodeBlock(cell, id, columnEnd, lastRow);
    if (index == kTableCell) return &tableCell;
    if (index == kRewrittenCell) return &rewrittenCell;
    return &pools.regions[(index - 1) / kRegionBlocks]->blocks[(index - 1) % kRegionBlocks];
}

// The stack as the blocks keep it: sp and the top three values in registers, every other slot
// in the ring as the machine's own push and pop would leave it. A slot is written as its value
// leaves the registers, and the three when the blocks hand the passes back, so a pop leaves the
// popped value in the slot above, as it does on the machine. The third keeps the bodies that
// reach three deep (z, and the pairs of shuffles) off memory: shuffle runs 1.5 x as fast with it.
struct BlockStack {
    uint32_t sp;
    double dc;
    double top;
    double second;
    double third;

    KV_ALWAYS_INLINE double& slot(uint32_t n) { return machine.stack[(sp - n) & kRingMask]; }
    KV_ALWAYS_INLINE double& at(uint32_t n) {
        return n == 0 ? top : n == 1 ? second : n == 2 ? third : slot(n);
    }
    KV_ALWAYS_INLINE void push(double v) {
        slot(2) = third;
        third = second;
        second = top;
        top = v;
        sp = (sp + 1) & kRingMask;
    }
    KV_ALWAYS_INLINE double pop() {
        const double v = top;
        slot(0) = v;
        top = second;
        second = third;
        third = slot(3);
        sp = (sp - 1) & kRingMask;
        return v;
    }
    KV_ALWAYS_INLINE void load() {
        top = slot(0);
        second = slot(1);
        third = slot(2);
    }
    KV_ALWAYS_INLINE void store() {
        slot(0) = top;
        slot(1) = second;
        slot(2) = third;
    }
};

// A copy of the stack S with a constant pushed on it, for a body folded with the constant before
// it: the constant stays out of S until the body pushes, or settled() finds it still there, and
// a pop that takes it leaves it in the slot above the top as S's own pop would. So S ends as the
// push and the body would leave it, without the push's shift and the pop's reload. A copy, not a
// reference, so that the compiler keeps S in registers; only the fused pairs keep a reference
// (Kept = S&), since their copies on top of the folded bodies' made it keep S in memory at every
// operation. Its members are always inlined, as the bodies are, for the same reason.
template <typename S, typename Kept = S> struct OnConstant {
    Kept s;
    double constant;
    bool onTop = true;

    KV_ALWAYS_INLINE double& at(uint32_t n) {
        return !onTop ? s.at(n) : n == 0 ? constant : s.at(n - 1);
    }
    KV_ALWAYS_INLINE void push(double v) {
        settle();
        s.push(v);
    }
    KV_ALWAYS_INLINE double pop() {
        if (!onTop) return s.pop();
        onTop = false;
        s.at(body::kAboveTop) = constant;
        return constant;
    }
    KV_ALWAYS_INLINE void settle() {
        if (onTop) s.push(constant);
        onTop = false;
    }
    KV_ALWAYS_INLINE S settled() {
        settle();
        return s;
    }
};

// The stack a pushing body of a fused pair runs on: S itself, but the one push, the body's
// last step, is caught rather than made.
template <typename S> struct PushCaught {
    S& s;
    double value;

    KV_ALWAYS_INLINE double& at(uint32_t n) { return s.at(n); }
    KV_ALWAYS_INLINE void push(double v) { value = v; }
    KV_ALWAYS_INLINE double pop() { return s.pop(); }
};

// The body of each row a constant folds into (a stack or setsIndex body), as the fused pairs
// run them.
template <Fast K> struct RowBody;
#undef KV_FOLDED_OP
#define KV_FOLDED_OP(kind, expression)                                                             \
    template <> struct RowBody<Fast::kind> {                                                       \
        template <typename S> KV_ALWAYS_INLINE static void run(S& s, const GridShape& g) {         \
            (void)g;                                                                               \
            expression;                                                                            \
        }                                                                                          \
    };
KV_FOLDED_OPS
#undef KV_FOLDED_OP
#define KV_FOLDED_OP(kind, expression) KV_BLOCK_OP(kind##OnConstant, KV_ON_CONSTANT(expression))

} // namespace

void dropAllBlocks() {
    for (Region* region : pools.regions) {
        if (region == nullptr) continue;
        for (uint32_t i = 0; i < region->blockCount; i++) pools.entry[region->keys[i]] = 0;
        region->blockCount = 0;
        region->opCount = 0;
    }
    for (uint32_t i = 0; i < pools.marks; i++) pools.entry[pools.markLog[i]] = 0;
    for (uint32_t i = 0; i < pools.covered; i++)
        blockCover[pools.coveredLog[i]] &= static_cast<uint8_t>(~kCellCovered);
    pools.marks = 0;
    pools.covered = 0;
    pools.current = 0;
    pools.changes = coveredCellChanges;
    blockDrops++;
}

void checkBlocksFit() {
    if (pools.iw == machine.iw && pools.ih == machine.ih && pools.kinds == kindsVersion &&
        pools.generation == gridGeneration && pools.changes == coveredCellChanges)
        return;
    dropAllBlocks();
    // A new grid: what was written in the old one says nothing about its cells.
    if (pools.generation != gridGeneration) forgetRewrittenCells();
    pools.iw = machine.iw;
    pools.ih = machine.ih;
    pools.kinds = kindsVersion;
    pools.generation = gridGeneration;
}

bool blockStartsAt(uint32_t cell, uint32_t id) {
    checkBlocksFit();
    return pools.entry[cell * 4 + id] != 0 || (blockCover[cell] & kCellCovered) == 0;
}

void limitBlockPools(uint32_t regions, uint32_t opsPerRegion) {
    dropAllBlocks();
    pools.regionLimit = regions == 0 ? 0 : std::min(std::max(regions, 2u), kMaxRegions);
    pools.opLimit =
        opsPerRegion == 0 ? 0 : std::min(std::max(opsPerRegion, kLargestBlockOps), kRegionOps);
}

BlockCounts blockCounts() {
    BlockCounts counts{0, 0, blockDrops, pools.decodes, pools.evictions};
    for (const Region* region : pools.regions) {
        if (region == nullptr) continue;
        counts.blocks += region->blockCount;
        counts.ops += region->opCount;
    }
    return counts;
}

BlockStop runBlocks(const BlockRun& r, uint32_t columnEnd, uint32_t lastRow) {
#if KV_THREADED_DISPATCH
    // In the order of Code.
#define KV_BLOCK_OP(name, ...)                                                                     \
    &&name, &&name##End, &&name##Skip, &&name##DuplicateSkip, &&name##SkipExit,                    \
        &&name##DuplicateSkipExit,
    static const void* const kCode[] = {
        KV_BLOCK_BODIES && putCell, &&call,          &&skipIfZeroExit,
        &&duplicateSkipIfZeroExit,  &&end,           &&skipIfZeroEnd,
        &&duplicateSkipIfZeroEnd,   &&tableCellStop, &&rewrittenCellStop,
    };
#undef KV_BLOCK_OP
    static_assert(sizeof kCode / sizeof kCode[0] == static_cast<size_t>(Code::count),
                  "an address for every code");
    codeAddress = kCode;
#define KV_GO(ref) goto*(ref)
#else
    Code code = Code::end;
#define KV_GO(ref)                                                                                 \
    do {                                                                                           \
        code = (ref);                                                                              \
        goto dispatch;                                                                             \
    } while (0)
#endif
    checkBlocksFit();
    tableCellOp.code = refOf(Code::tableCellStop);
    rewrittenCellOp.code = refOf(Code::rewrittenCellStop);
    blockShape = {columnEnd, lastRow, columnEnd / kGridSize, lastRow + 1};
    const GridShape& g = blockShape;
    BlockStack s{r.sp, r.dc, 0.0, 0.0, 0.0};
    s.load();
    uint32_t cell = r.cell, id = r.id, left = r.left, c = r.c, taken = 0;
    BlockStop stop = BlockStop::rewrittenCell;
    Block* block = nullptr;
    Block* next = blockAt(cell, id, g.columnEnd, g.lastRow);
    // The block at whose end the pointer stands, taken the way `taken` says; null while cell, id
    // and c themselves say where it is. They are worked out from it only when the blocks stop.
    const Block* ended = nullptr;
    const BlockOp* op;

    // How a body operation goes on to its block's end or its trace's test: with threaded
    // dispatch the code is written out after each body, so that each jumps on by itself and
    // the predictor tells them apart; through one switch the shared code is as quick and small.
#if KV_THREADED_DISPATCH
#define KV_THEN(shared, ...) __VA_ARGS__
#else
#define KV_THEN(shared, ...) goto shared
#endif
    // The end of `block`, on to the block it links to by `taken`; where it has no link yet,
    // on through linkNext.
#define KV_FINISH()                                                                                \
    do {                                                                                           \
        left -= block->count;                                                                      \
        if (block->literalKnown) s.dc = block->literal;                                            \
        next = block->link[taken];                                                                 \
        ended = block;                                                                             \
        if (__builtin_expect(next != nullptr, 1)) KV_ENTER();                                      \
        goto linkNext;                                                                             \
    } while (0)

    // Into `next`, if its passes fit the passes left.
#define KV_ENTER()                                                                                 \
    do {                                                                                           \
        if (next->count > left) {                                                                  \
            stop = BlockStop::tooLong;                                                             \
            goto out;                                                                              \
        }                                                                                          \
        block = next;                                                                              \
        op = block->ops;                                                                           \
        KV_GO(op->code);                                                                           \
    } while (0)

    KV_ENTER();
#if !KV_THREADED_DISPATCH
dispatch:
    switch (code) {
#define KV_BLOCK_OP(name, ...)                                                                     \
    case Code::name: goto name;                                                                    \
    case Code::name##End: goto name##End;                                                          \
    case Code::name##Skip: goto name##Skip;                                                        \
    case Code::name##DuplicateSkip: goto name##DuplicateSkip;                                      \
    case Code::name##SkipExit: goto name##SkipExit;                                                \
    case Code::name##DuplicateSkipExit: goto name##DuplicateSkipExit;
        KV_BLOCK_BODIES
#undef KV_BLOCK_OP
    case Code::putCell: goto putCell;
    case Code::call: goto call;
    case Code::skipIfZeroExit: goto skipIfZeroExit;
    case Code::duplicateSkipIfZeroExit: goto duplicateSkipIfZeroExit;
    case Code::end: goto end;
    case Code::skipIfZeroEnd: goto skipIfZeroEnd;
    case Code::duplicateSkipIfZeroEnd: goto duplicateSkipIfZeroEnd;
    case Code::tableCellStop: goto tableCellStop;
    case Code::rewrittenCellStop:
    case Code::count: goto rewrittenCellStop;
    }
#endif

    // A body operation; the same as the last of its block, once for each ending; and before the
    // test of a trace, once for each test.
#define KV_BLOCK_OP(name, ...)                                                                     \
    name : { __VA_ARGS__; }                                                                        \
    op++;                                                                                          \
    KV_GO(op->code);                                                                               \
    name##End : {                                                                                  \
        __VA_ARGS__;                                                                               \
    }                                                                                              \
    KV_THEN(end, taken = 0; KV_FINISH());                                                          \
    name##Skip : {                                                                                 \
        __VA_ARGS__;                                                                               \
    }                                                                                              \
    KV_THEN(skipIfZeroEnd, taken = body::skipsIfZero(s) ? 1 : 0; KV_FINISH());                     \
    name##DuplicateSkip : {                                                                        \
        __VA_ARGS__;                                                                               \
    }                                                                                              \
    KV_THEN(duplicateSkipIfZeroEnd, taken = body::skipsIfZeroAfterDuplicate(s) ? 1 : 0;            \
            KV_FINISH());                                                                          \
    name##SkipExit : {                                                                             \
        __VA_ARGS__;                                                                               \
    }                                                                                              \
    KV_THEN(skipIfZeroExit, if (__builtin_expect(body::skipsIfZero(s), 0)) goto sideExit; op += 2; \
            KV_GO(op->code));                                                                      \
    name##DuplicateSkipExit : {                                                                    \
        __VA_ARGS__;                                                                               \
    }                                                                                              \
    KV_THEN(duplicateSkipIfZeroExit,                                                               \
            if (__builtin_expect(body::skipsIfZeroAfterDuplicate(s), 0)) goto sideExit;            \
            op += 2; KV_GO(op->code));
    KV_BLOCK_BODIES
#undef KV_BLOCK_OP
#undef KV_THEN

putCell : {
    const uint32_t changes = coveredCellChanges;
    body::putCell(s, g.width, g.height);
    op++; // to its exit
    if (__builtin_expect(changes == coveredCellChanges, 1)) {
        op++;
        KV_GO(op->code);
    }
    // The write hit a covered cell: every block goes, this one included, and it stops right
    // after the Q.
    dropAllBlocks();
    c = 'Q';
    goto exit;
}
call:
    // As the step runs a table handler: rp in range first, the stack on the machine.
    machine.rp &= kRingMask;
    s.store();
    machine.sp = s.sp;
    machine.dc = 1.0;
#ifndef KORVANE_NO_BLOCK_CALLS
    op->handler();
#endif
    s.sp = machine.sp;
    s.load();
    op++;
    KV_GO(op->code);
skipIfZeroExit:
    if (__builtin_expect(body::skipsIfZero(s), 0)) goto sideExit;
    op += 2;
    KV_GO(op->code);
duplicateSkipIfZeroExit:
    if (__builtin_expect(body::skipsIfZeroAfterDuplicate(s), 0)) goto sideExit;
    op += 2;
    KV_GO(op->code);
sideExit: // a skip inside a trace
    op++;
    c = '?';
exit:
    // The block stops after the Q or the '?' whose exit op holds, with the literal ended.
    cell = op->exit.cell;
    id = op->exit.id;
    left -= op->exit.count;
    s.dc = 1.0;
    ended = nullptr;
    next = blockAt(cell, id, g.columnEnd, g.lastRow);
    KV_ENTER();
end:
    taken = 0;
    KV_FINISH();
skipIfZeroEnd:
    taken = body::skipsIfZero(s) ? 1 : 0;
    KV_FINISH();
duplicateSkipIfZeroEnd:
    taken = body::skipsIfZeroAfterDuplicate(s) ? 1 : 0;
    KV_FINISH();
linkNext:
    cell = block->next[taken];
    id = block->id;
    c = block->last;
    ended = nullptr;
    {
        const uint32_t drops = blockDrops;
        next = blockAt(cell, id, g.columnEnd, g.lastRow);
        // A decode that filled a pool dropped this block with the rest.
        if (drops == blockDrops) block->link[taken] = next;
    }
    KV_ENTER();
tableCellStop:
    stop = BlockStop::tableCell;
    goto out;
rewrittenCellStop:
    stop = BlockStop::rewrittenCell;

#undef KV_FINISH
#undef KV_ENTER
#undef KV_GO
out:
    if (ended != nullptr) {
        cell = ended->next[taken];
        id = ended->id;
        c = ended->last;
    }
    // Inside a block an index moved past the bank stays there until the next block starts; the
    // step brings it back at the pass after the one that moved it, so it is back here unless
    // that pass was the last.
    if (machine.rp > kRingMask && !movesIndexOut(passKinds[c])) machine.rp &= kRingMask;
    s.store();
    r.cell = cell;
    r.id = id;
    r.left = left;
    r.c = c;
    r.sp = s.sp;
    r.dc = s.dc;
    return stop;
}
