// The block pools, the decoder, the drops and the block runner (blocks.h, grid_write.h).
//
// An entry map gives each (cell, direction) of the grid its block: 0 not decoded yet,
// kTableCell or kRewrittenCell when the cell starts none. Every entry set and every cell covered is
// logged, so a drop clears only those and costs what the blocks cost to decode, never the whole
// map.
#include "interp/blocks.h"

#include "interp/breakpoints.h"
#include "interp/core_bodies.h"
#include "interp/dispatch.h"
#include "interp/grid_step.h"
#include "interp/grid_write.h"
#include "interp/literal_stack.h"
#include "interp/pass_kinds.h"

#include <cstring>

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
#define KV_BLOCK_BODIES                                                                            \
    KV_BLOCK_OP(pushConstant, s.push(op->value))                                                   \
    KV_BLOCK_OP(digit, body::digit(s, op->digit))                                                  \
    KV_BLOCK_OP(point, body::point(s))                                                             \
    KV_ROW_OPS

#define KV_BLOCK_OP(name, ...) name,
enum class Op : uint8_t {
    KV_BLOCK_BODIES // then the operations that are not one body:
        putCell,    // followed by its exit
    end,
    skipIfZeroEnd,
    duplicateSkipIfZeroEnd,
    tableCell,
    rewrittenCell,
};
#undef KV_BLOCK_OP
constexpr uint32_t kBodyOps = static_cast<uint32_t>(Op::putCell);

// The operation of each kind that is one body, by construction from the same rows; Op::end for
// the kinds the decoder handles itself.
struct OperationTable {
    Op of[kInPlaceKinds + 1];
};
constexpr OperationTable makeOperationTable() {
    OperationTable t{};
    for (Op& op : t.of) op = Op::end;
#define KV_BLOCK_OP(kind, ...) t.of[static_cast<uint32_t>(Fast::kind)] = Op::kind;
    KV_ROW_OPS
#undef KV_BLOCK_OP
    return t;
}
constexpr OperationTable kOperationOf = makeOperationTable();

constexpr bool everyBodyFormHasAnOperation() {
    for (const InPlaceRow& row : kInPlaceRows) {
        const bool body = row.form == Form::stack || row.form == Form::readsIndex ||
                          row.form == Form::movesIndex || row.form == Form::setsIndex;
        if (body != (kOperationOf.of[static_cast<uint32_t>(row.kind)] != Op::end)) return false;
    }
    return true;
}
static_assert(everyBodyFormHasAnOperation(), "an operation for each body, and only for them");

// Every place in runBlocks that an operation's code can be: each body operation, and the same as
// the last of its block for each way a block can end; then the other operations.
#define KV_BLOCK_OP(name, ...) name, name##End, name##Skip, name##DuplicateSkip,
enum class Code : uint16_t {
    KV_BLOCK_BODIES putCell,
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
        PutCellExit exit;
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

constexpr uint16_t kTableCell = 0xFFFE;
constexpr uint16_t kRewrittenCell = 0xFFFF;
constexpr uint32_t kMaxBlocks = 1u << 15;
constexpr uint32_t kMaxOps = 1u << 17;
constexpr uint32_t kMaxEntries = 1u << 16;
constexpr uint32_t kMaxCovered = 1u << 18;

struct Pools {
    uint16_t entry[4 * kGridSize * kGridSize]; // by cell * 4 + direction
    uint32_t entryLog[kMaxEntries];
    uint32_t coveredLog[kMaxCovered];
    Block blocks[kMaxBlocks]; // block 0 stands for none
    BlockOp ops[kMaxOps];
    uint32_t entries;
    uint32_t covered;
    uint32_t blockCount; // the blocks in use, block 0 not counted
    uint32_t opCount;
    uint32_t decodes;
    // What the blocks were decoded for.
    uint32_t iw, ih, kinds, generation, changes;
};
Pools pools;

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

// The code of an operation, and of a body operation as the last of its block, which then runs
// the block's ending itself rather than through one more operation.
Code codeOf(Op op) {
    const uint32_t i = static_cast<uint32_t>(op);
    if (i < kBodyOps) return static_cast<Code>(4 * i);
    switch (op) {
    case Op::putCell: return Code::putCell;
    case Op::skipIfZeroEnd: return Code::skipIfZeroEnd;
    case Op::duplicateSkipIfZeroEnd: return Code::duplicateSkipIfZeroEnd;
    case Op::tableCell: return Code::tableCellStop;
    case Op::rewrittenCell: return Code::rewrittenCellStop;
    default: return Code::end;
    }
}

Code lastCodeOf(uint32_t bodyOp, Ending ending) {
    return static_cast<Code>(4 * bodyOp + 1 + static_cast<uint32_t>(ending));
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
    LiteralStack literal{1.0, 0.0, false};
    bool literalKnown = false;
    Op kinds[2 * kBlockCap + 2]; // of the operations emitted, in order
    uint32_t emitted = 0;

    BlockOp& emit(Op op) {
        BlockOp& o = pools.ops[pools.opCount++];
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
            pools.opCount--;
            emitted--;
        }
        const uint32_t last = static_cast<uint32_t>(lastOp());
        if (emitted > 0 && last < kBodyOps)
            pools.ops[pools.opCount - 1].code = refOf(lastCodeOf(last, ending));
        else
            emit(kEnd[static_cast<uint8_t>(ending)]);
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

void setEntry(uint32_t key, uint16_t index) {
    pools.entry[key] = index;
    pools.entryLog[pools.entries++] = key;
}

// Decodes the block at (cell, id) and enters it in the map, or marks the cell as starting none.
Block* decodeBlock(uint32_t cell, uint32_t id, uint32_t columnEnd, uint32_t lastRow) {
    // Room for the largest block: two operations to each instruction, a literal and the end.
    if (pools.blockCount + 1 == kMaxBlocks || pools.opCount + 2 * kBlockCap + 2 > kMaxOps ||
        pools.entries == kMaxEntries || pools.covered + kBlockCap > kMaxCovered)
        dropAllBlocks();
    const uint32_t key = cell * 4 + id;
    const Fast* const kinds = passKinds;
    pools.decodes++;
    const uint16_t index = static_cast<uint16_t>(pools.blockCount + 1);
    Block& block = pools.blocks[index];
    block.ops = &pools.ops[pools.opCount];
    Decoder d;
    uint32_t count = 0, last = 0;
    bool tests = false; // ends at a '?'
    // A breakpoint's cell ends the block before it, and starts none: its pass is the runner's.
    while (count < kBlockCap && !(blockCover[cell] & kCellRewritten) &&
           breakpoints.marked[cell] == 0) {
        const uint8_t c = machine.gridCells[cell];
        const Fast k = kinds[c];
        if (k == Fast::handler) break;
        cover(cell);
        count++;
        last = c;
        if (!keepsLiteral(k)) d.endLiteral();
        switch (formOf(k)) {
        case Form::handler:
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
        case Form::test: tests = true; break;
        case Form::write:
            d.emit(Op::putCell);
            d.emit(Op::putCell).exit = {cellAfterIn(cell, id, columnEnd, lastRow),
                                        static_cast<uint16_t>(count), static_cast<uint8_t>(id)};
            break;
        case Form::stack:
        case Form::readsIndex:
        case Form::movesIndex:
        case Form::setsIndex: d.emit(kOperationOf.of[static_cast<uint32_t>(k)]); break;
        }
        cell = cellAfterIn(cell, id, columnEnd, lastRow);
        if (tests) break;
    }
    if (count == 0) {
        if (blockCover[cell] & kCellRewritten) {
            setEntry(key, kRewrittenCell);
            return &rewrittenCell;
        }
        // Covered, so that a write which makes it a cell of the passes is seen.
        cover(cell);
        setEntry(key, kTableCell);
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
    pools.blockCount++;
    setEntry(key, index);
    return &block;
}

Block* blockAt(uint32_t cell, uint32_t id, uint32_t columnEnd, uint32_t lastRow) {
    const uint16_t index = pools.entry[cell * 4 + id];
    if (index == 0) return decodeBlock(cell, id, columnEnd, lastRow);
    if (index == kTableCell) return &tableCell;
    return index == kRewrittenCell ? &rewrittenCell : &pools.blocks[index];
}

// The stack as the blocks keep it: sp and the top two values in registers, every other slot in
// the ring as the machine's own push and pop would leave it. A slot is written as its value
// leaves the registers, and the two when the blocks hand the passes back, so a pop leaves the
// popped value in the slot above, as it does on the machine. A third value in a register paid
// only where bodies reach three deep, and in the browser build it cost every block more.
struct BlockStack {
    uint32_t sp;
    double dc;
    double top;
    double second;

    double& slot(uint32_t n) { return machine.stack[(sp - n) & kRingMask]; }
    double& at(uint32_t n) { return n == 0 ? top : n == 1 ? second : slot(n); }
    void push(double v) {
        slot(1) = second;
        second = top;
        top = v;
        sp = (sp + 1) & kRingMask;
    }
    double pop() {
        const double v = top;
        slot(0) = v;
        top = second;
        second = slot(2);
        sp = (sp - 1) & kRingMask;
        return v;
    }
    void load() {
        top = slot(0);
        second = slot(1);
    }
    void store() {
        slot(0) = top;
        slot(1) = second;
    }
};

} // namespace

void dropAllBlocks() {
    for (uint32_t i = 0; i < pools.entries; i++) pools.entry[pools.entryLog[i]] = 0;
    for (uint32_t i = 0; i < pools.covered; i++)
        blockCover[pools.coveredLog[i]] &= static_cast<uint8_t>(~kCellCovered);
    pools.entries = 0;
    pools.covered = 0;
    pools.blockCount = 0;
    pools.opCount = 0;
    pools.changes = coveredCellChanges;
    blockDrops++;
}

void checkBlocksFit() {
    if (pools.iw == machine.iw && pools.ih == machine.ih && pools.kinds == kindsVersion &&
        pools.generation == gridGeneration && pools.changes == coveredCellChanges)
        return;
    dropAllBlocks();
    // A new grid: what was written in the old one says nothing about its cells.
    if (pools.generation != gridGeneration) std::memset(blockCover, 0, sizeof blockCover);
    pools.iw = machine.iw;
    pools.ih = machine.ih;
    pools.kinds = kindsVersion;
    pools.generation = gridGeneration;
}

bool blockStartsAt(uint32_t cell, uint32_t id) {
    checkBlocksFit();
    return pools.entry[cell * 4 + id] != 0 || (blockCover[cell] & kCellCovered) == 0;
}

BlockCounts blockCounts() {
    return {pools.blockCount, pools.opCount, blockDrops, pools.decodes};
}

BlockStop runBlocks(const BlockRun& r, uint32_t columnEnd, uint32_t lastRow) {
#if KV_THREADED_DISPATCH
    // In the order of Code.
#define KV_BLOCK_OP(name, ...) &&name, &&name##End, &&name##Skip, &&name##DuplicateSkip,
    static const void* const kCode[] = {
        KV_BLOCK_BODIES && putCell, &&end,           &&skipIfZeroEnd,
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
    BlockStack s{r.sp, r.dc, 0.0, 0.0};
    s.load();
    uint32_t cell = r.cell, id = r.id, left = r.left, c = r.c, taken = 0;
    BlockStop stop = BlockStop::rewrittenCell;
    Block* block = nullptr;
    Block* next = blockAt(cell, id, g.columnEnd, g.lastRow);
    // The block at whose end the pointer stands, taken the way `taken` says; null while cell, id
    // and c themselves say where it is. They are worked out from it only when the blocks stop.
    const Block* ended = nullptr;
    const BlockOp* op;

    // Into `next`, if its passes fit the passes left.
#define KV_ENTER()                                                                                 \
    do {                                                                                           \
        if (next->count > left) {                                                                  \
            stop = BlockStop::tooLong;                                                             \
            goto out;                                                                              \
        }                                                                                          \
        /* The step's rule at each block's first pass: an index past the bank comes back in */     \
        /* (u, d and ] leave it out; a mask costs less than keeping track of them). */             \
        machine.rp &= kRingMask;                                                                   \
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
    case Code::name##DuplicateSkip: goto name##DuplicateSkip;
        KV_BLOCK_BODIES
#undef KV_BLOCK_OP
    case Code::putCell: goto putCell;
    case Code::end: goto end;
    case Code::skipIfZeroEnd: goto skipIfZeroEnd;
    case Code::duplicateSkipIfZeroEnd: goto duplicateSkipIfZeroEnd;
    case Code::tableCellStop: goto tableCellStop;
    case Code::rewrittenCellStop:
    case Code::count: goto rewrittenCellStop;
    }
#endif

    // A body operation; and the same as the last of its block, once for each ending.
#define KV_BLOCK_OP(name, ...)                                                                     \
    name : { __VA_ARGS__; }                                                                        \
    op++;                                                                                          \
    KV_GO(op->code);                                                                               \
    name##End : {                                                                                  \
        __VA_ARGS__;                                                                               \
    }                                                                                              \
    goto end;                                                                                      \
    name##Skip : {                                                                                 \
        __VA_ARGS__;                                                                               \
    }                                                                                              \
    goto skipIfZeroEnd;                                                                            \
    name##DuplicateSkip : {                                                                        \
        __VA_ARGS__;                                                                               \
    }                                                                                              \
    goto duplicateSkipIfZeroEnd;
    KV_BLOCK_BODIES
#undef KV_BLOCK_OP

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
    cell = op->exit.cell;
    id = op->exit.id;
    left -= op->exit.count;
    c = 'Q';
    s.dc = 1.0;
    ended = nullptr;
    next = blockAt(cell, id, g.columnEnd, g.lastRow);
    KV_ENTER();
}
end:
    taken = 0;
    goto finish;
skipIfZeroEnd:
    taken = body::skipsIfZero(s) ? 1 : 0;
    goto finish;
duplicateSkipIfZeroEnd:
    taken = body::skipsIfZeroAfterDuplicate(s) ? 1 : 0;
finish:
    left -= block->count;
    if (block->literalKnown) s.dc = block->literal;
    next = block->link[taken];
    ended = block;
    if (__builtin_expect(next != nullptr, 1)) KV_ENTER();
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
