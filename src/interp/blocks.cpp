// The block pools, the decoder, the drops and the block runner (blocks.h, grid_write.h).
//
// An entry map gives each (cell, direction) of the grid its block: 0 not decoded yet,
// kTableCell or kRewrittenCell when the cell starts none. Every entry set and every cell covered is
// logged, so a drop clears only those and costs what the blocks cost to decode, never the whole
// map.
#include "interp/blocks.h"

#include "interp/breakpoints.h"
#include "interp/core_bodies.h"
#include "interp/cycle.h"
#include "interp/grid_write.h"
#include "interp/pass_kinds.h"

#include <cstring>

uint8_t blockCover[kGridSize * kGridSize];
uint32_t blockDrops = 0;

namespace {

// The operations that run one body each, with what that body is in runBlocks (where s is the
// stack, op the operation and shape the grid). Any of them can be the last of its block.
#define KV_BLOCK_BODIES(X)                                                                         \
    X(pushConstant, s.push(op->value))                                                             \
    X(digit, body::digit(s, op->digit))                                                            \
    X(point, body::point(s))                                                                       \
    X(drop, body::drop(s))                                                                         \
    X(duplicate, body::duplicate(s))                                                               \
    X(swapTop, body::swapTop(s))                                                                   \
    X(rotateThree, body::rotateThree(s))                                                           \
    X(add, body::add(s))                                                                           \
    X(subtract, body::subtract(s))                                                                 \
    X(multiply, body::multiply(s))                                                                 \
    X(divide, body::divide(s))                                                                     \
    X(increment, body::increment(s))                                                               \
    X(decrement, body::decrement(s))                                                               \
    X(logicalNot, body::logicalNot(s))                                                             \
    X(equal, body::equal(s))                                                                       \
    X(greater, body::greater(s))                                                                   \
    X(pushRegister, body::pushRegister(s))                                                         \
    X(popRegister, body::popRegister(s))                                                           \
    /* Each pass starts with rp in range, as the step brings it: u, d and ] may leave it out. */   \
    X(nextRegister, machine.rp &= kRingMask; body::nextRegister())                                 \
    X(previousRegister, machine.rp &= kRingMask; body::previousRegister())                         \
    X(pushIndex, machine.rp &= kRingMask; body::pushIndex(s))                                      \
    X(popIndex, body::popIndex(s))                                                                 \
    X(getCell, body::getCell(s, shape.width, shape.height))                                        \
    X(duplicateTwo, body::duplicateTwo(s))                                                         \
    X(remainder, body::remainder(s))                                                               \
    X(squareRoot, body::squareRoot(s))                                                             \
    X(pushPi, body::pushPi(s))                                                                     \
    X(push255, body::push255(s))

#define KV_OP_NAME(name, ...) name,
enum class Op : uint8_t {
    KV_BLOCK_BODIES(KV_OP_NAME) // then the operations that are not one body:
    putCell,                    // followed by its exit
    end,
    skipIfZeroEnd,
    duplicateSkipIfZeroEnd,
    tableCell,
    rewrittenCell,
};
#undef KV_OP_NAME
constexpr uint32_t kBodyOps = static_cast<uint32_t>(Op::putCell);

// Where a block stops when the write of its Q dropped the blocks: the cell after the Q, the
// direction there and the instructions up to and including it.
struct PutCellExit {
    uint32_t cell;
    uint16_t count;
    uint8_t id;
};

// One operation of a block: the address of its code in runBlocks, and its operand. A putCell
// takes two, the second holding its exit.
struct BlockOp {
    const void* code;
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
    uint32_t iw, ih, kindsChanges;
};
Pools pools;

// The code of each operation, by Op, published by runBlocks before it first decodes; and of
// each body operation as the last of its block, by the block's ending, which the body's code
// then runs itself rather than through one more operation.
const void* const* opCode = nullptr;
const void* const (*lastOpCode)[kBodyOps] = nullptr;

// The blocks of the cells that start none, so that a link to one needs no test of its own: the
// cell's first instruction needs the table, or it was rewritten while covered. Each is one pass
// long, so that it is entered only when a pass is left for that cell, and its one operation
// hands the passes back.
BlockOp tableCellOp, rewrittenCellOp;

// The grid runBlocks runs in, kept here rather than in its locals: the fewer values live across
// its loop, the fewer a compiler keeps in memory (the browser build's did).
struct Shape {
    uint32_t columnEnd, lastRow, width, height;
} shape;
Block tableCell = {{nullptr, nullptr}, &tableCellOp, {0, 0}, 1, 0, 0, false, 1.0};
Block rewrittenCell = {{nullptr, nullptr}, &rewrittenCellOp, {0, 0}, 1, 0, 0, false, 1.0};

uint32_t cellAfterIn(uint32_t cell, uint32_t d, uint32_t columnEnd, uint32_t lastRow) {
    switch (d) {
    case 0: return cellAfter<0>(cell, columnEnd, lastRow);
    case 1: return cellAfter<1>(cell, columnEnd, lastRow);
    case 2: return cellAfter<2>(cell, columnEnd, lastRow);
    default: return cellAfter<3>(cell, columnEnd, lastRow);
    }
}

// The stack the decoder runs the literal bodies on: only the literal being built.
struct LiteralStack {
    double dc;
    double top;
    bool pushed;

    double& at(uint32_t) { return top; }
    void push(double v) {
        top = v;
        pushed = true;
    }
};

struct Decoder {
    LiteralStack literal{1.0, 0.0, false};
    bool literalKnown = false;
    Op kinds[2 * kBlockCap + 2]; // of the operations emitted, in order
    uint32_t emitted = 0;

    BlockOp& emit(Op op) {
        BlockOp& o = pools.ops[pools.opCount++];
        o.code = opCode[static_cast<uint8_t>(op)];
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
            pools.ops[pools.opCount - 1].code = lastOpCode[static_cast<uint8_t>(ending)][last];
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

// The operation of an in-place kind that is neither a literal nor a change of path.
Op operationOf(Fast k) {
    switch (k) {
    case Fast::drop: return Op::drop;
    case Fast::duplicate: return Op::duplicate;
    case Fast::swapTop: return Op::swapTop;
    case Fast::rotateThree: return Op::rotateThree;
    case Fast::add: return Op::add;
    case Fast::subtract: return Op::subtract;
    case Fast::multiply: return Op::multiply;
    case Fast::divide: return Op::divide;
    case Fast::increment: return Op::increment;
    case Fast::decrement: return Op::decrement;
    case Fast::logicalNot: return Op::logicalNot;
    case Fast::equal: return Op::equal;
    case Fast::greater: return Op::greater;
    case Fast::pushRegister: return Op::pushRegister;
    case Fast::popRegister: return Op::popRegister;
    case Fast::nextRegister: return Op::nextRegister;
    case Fast::previousRegister: return Op::previousRegister;
    case Fast::pushIndex: return Op::pushIndex;
    case Fast::popIndex: return Op::popIndex;
    case Fast::getCell: return Op::getCell;
    case Fast::duplicateTwo: return Op::duplicateTwo;
    case Fast::remainder: return Op::remainder;
    case Fast::squareRoot: return Op::squareRoot;
    case Fast::pushPi: return Op::pushPi;
    case Fast::push255: return Op::push255;
    default: return Op::end; // not reached: the other kinds are handled by the decoder
    }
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
        const uint8_t c = machine.grid[cell];
        const Fast k = kinds[c];
        if (k == Fast::handler) break;
        cover(cell);
        count++;
        last = c;
        if (!keepsLiteral(k)) d.endLiteral();
        switch (k) {
        case Fast::keepLiteral:
        case Fast::endLiteral: break;
        case Fast::digit:
            if (d.literalKnown)
                body::digit(d.literal, c - '0');
            else
                d.emit(Op::digit).digit = c - '0';
            break;
        case Fast::point:
            if (d.literalKnown)
                body::point(d.literal);
            else
                d.emit(Op::point);
            break;
        case Fast::faceUp:
        case Fast::faceRight:
        case Fast::faceDown:
        case Fast::faceLeft:
            id = static_cast<uint32_t>(k) - static_cast<uint32_t>(Fast::faceUp);
            break;
        case Fast::mirrorSlash: id = body::mirroredBySlash(id); break;
        case Fast::mirrorBackslash: id = body::mirroredByBackslash(id); break;
        case Fast::skip: cell = cellAfterIn(cell, id, columnEnd, lastRow); break;
        case Fast::skipIfZero: tests = true; break;
        case Fast::putCell:
            d.emit(Op::putCell);
            d.emit(Op::putCell).exit = {cellAfterIn(cell, id, columnEnd, lastRow),
                                        static_cast<uint16_t>(count), static_cast<uint8_t>(id)};
            break;
        default: d.emit(operationOf(k)); break;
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
    blockDrops++;
}

void forgetBlocks() {
    dropAllBlocks();
    std::memset(blockCover, 0, sizeof blockCover);
}

void dropBlocksForWrite(uint32_t cell) {
    blockCover[cell] |= kCellRewritten;
    dropAllBlocks();
}

void checkBlocksFit() {
    if (pools.iw == machine.iw && pools.ih == machine.ih && pools.kindsChanges == kindsChanges)
        return;
    dropAllBlocks();
    pools.iw = machine.iw;
    pools.ih = machine.ih;
    pools.kindsChanges = kindsChanges;
}

BlockCounts blockCounts() {
    return {pools.blockCount, pools.opCount, blockDrops, pools.decodes};
}

BlockStop runBlocks(const BlockRun& r, uint32_t columnEnd, uint32_t lastRow) {
    // In the order of Op; and each body as the last of its block, by Ending.
#define KV_CODE(name, ...) &&name,
#define KV_CODE_AS_END(name, ...) &&name##End,
#define KV_CODE_AS_SKIP(name, ...) &&name##Skip,
#define KV_CODE_AS_DUPLICATE_SKIP(name, ...) &&name##DuplicateSkip,
    // clang-format off
    static const void* const kCode[] = {
        KV_BLOCK_BODIES(KV_CODE)
        &&putCell, &&end, &&skipIfZeroEnd, &&duplicateSkipIfZeroEnd,
        &&tableCellStop, &&rewrittenCellStop,
    };
    // clang-format on
    static const void* const kLastCode[][kBodyOps] = {
        {KV_BLOCK_BODIES(KV_CODE_AS_END)},
        {KV_BLOCK_BODIES(KV_CODE_AS_SKIP)},
        {KV_BLOCK_BODIES(KV_CODE_AS_DUPLICATE_SKIP)},
    };
#undef KV_CODE
#undef KV_CODE_AS_END
#undef KV_CODE_AS_SKIP
#undef KV_CODE_AS_DUPLICATE_SKIP
    static_assert(sizeof kCode / sizeof kCode[0] == static_cast<size_t>(Op::rewrittenCell) + 1,
                  "an address for every operation");
    opCode = kCode;
    lastOpCode = kLastCode;
    tableCellOp.code = &&tableCellStop;
    rewrittenCellOp.code = &&rewrittenCellStop;
    shape = {columnEnd, lastRow, columnEnd / kGridSize, lastRow + 1};
    BlockStack s{r.sp, r.dc, 0.0, 0.0};
    s.load();
    uint32_t cell = r.cell, id = r.id, left = r.left, c = r.c, taken = 0;
    BlockStop stop = BlockStop::rewrittenCell;
    Block* block = nullptr;
    Block* next = blockAt(cell, id, shape.columnEnd, shape.lastRow);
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
        goto * op->code;                                                                           \
    } while (0)

    // A body operation; and the same as the last of its block, once for each ending.
#define KV_BODY_OP(name, ...)                                                                      \
    name : { __VA_ARGS__; }                                                                        \
    op++;                                                                                          \
    goto * op->code;                                                                               \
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

    KV_ENTER();
    KV_BLOCK_BODIES(KV_BODY_OP)
#undef KV_BODY_OP

putCell : {
    const uint32_t drops = blockDrops;
    body::putCell(s, shape.width, shape.height);
    op++; // to its exit
    if (__builtin_expect(drops == blockDrops, 1)) {
        op++;
        goto * op->code;
    }
    // The write dropped the blocks, this one included: it stops right after the Q.
    cell = op->exit.cell;
    id = op->exit.id;
    left -= op->exit.count;
    c = 'Q';
    s.dc = 1.0;
    ended = nullptr;
    next = blockAt(cell, id, shape.columnEnd, shape.lastRow);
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
        next = blockAt(cell, id, shape.columnEnd, shape.lastRow);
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
out:
    if (ended != nullptr) {
        cell = ended->next[taken];
        id = ended->id;
        c = ended->last;
    }
    s.store();
    r.cell = cell;
    r.id = id;
    r.left = left;
    r.c = c;
    r.sp = s.sp;
    r.dc = s.dc;
    return stop;
}
