// Where the interpreter's loader puts each character of a program text, for the editor's
// marks. The text is stored as UTF-8, as a saved file would be, so a character beyond ASCII
// takes one cell per byte. The rule: the bytes up to the first control byte (below 32) form
// row 0 and fix the width; every later byte of 32 or more fills the next cell by count and
// control bytes take none. Columns and rows beyond 1024 are cut, and a last row left
// unfinished is not part of the program.
//
// The whole text is scanned into a count per line (the cells laid out before it), with no
// object per character, so that a program of a million characters costs a few milliseconds;
// an edit within one line only moves the counts of the lines after it. The places of the
// characters of one line are then worked out from its count when the editor draws or asks
// about that line.

export const kGridLimit = 1024;

const kLineEnd = 10;
const kAt = 64;

// The UTF-8 length of the character at `i` of `text` (a surrogate pair counts once, at its
// first half, as 4; a lone surrogate is encoded as U+FFFD, 3 bytes).
function bytesAt(text, i) {
  const c = text.charCodeAt(i);
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  if (c >= 0xd800 && c < 0xdc00) {
    const d = text.charCodeAt(i + 1);
    if (d >= 0xdc00 && d < 0xe000) return 4;
  }
  return 3;
}

function isSecondHalf(text, i) {
  const c = text.charCodeAt(i);
  if (c < 0xdc00 || c >= 0xe000 || i === 0) return false;
  const b = text.charCodeAt(i - 1);
  return b >= 0xd800 && b < 0xdc00;
}

// The layout of `text`: lineStarts (the offset of each line's first character), cellsBefore
// (per line, the cells of rows 1 and on laid out before it), rowEnd (the offset where row 0
// ends, text.length when no control byte ends it), width, height (the finished rows) and the
// start cell; and what an edit needs to bring it along (layOutEdit): the cells of rows 1 and
// on, the start cell of row 0 and the last '@' after it, as a cell count and an offset.
export function layOut(text) {
  const lineStarts = [0];
  const cellsBefore = [0];
  let width = 0;
  let cells = 0;
  let rowStart = null;
  const n = text.length;
  let i = 0;
  for (; i < n; ++i) {
    const c = text.charCodeAt(i);
    if (c < 32) break;
    const bytes = bytesAt(text, i);
    if (c === kAt && width < kGridLimit) rowStart = { x: width, y: 0, offset: i };
    width += bytes;
    if (bytes === 4) ++i;
  }
  const rowEnd = i;
  let lastAt = -1;
  let lastAtOffset = -1;
  for (; i < n; ++i) {
    const c = text.charCodeAt(i);
    if (c < 32) {
      if (c === kLineEnd) {
        lineStarts.push(i + 1);
        cellsBefore.push(cells);
      }
      continue;
    }
    if (c === kAt) {
      lastAt = cells;
      lastAtOffset = i;
    }
    if (c < 0x80) {
      ++cells;
    } else {
      const bytes = bytesAt(text, i);
      cells += bytes;
      if (bytes === 4) ++i;
    }
  }
  return finish({ text, lineStarts, cellsBefore, rowEnd, width, cells, rowStart, lastAt, lastAtOffset });
}

// The height and the start cell, from the rest.
function finish(layout) {
  const { width, cells, lastAt } = layout;
  let start = layout.rowStart;
  if (lastAt >= 0 && width > 0) {
    const x = lastAt % width;
    const y = 1 + Math.floor(lastAt / width);
    if (x < kGridLimit && y < kGridLimit) start = { x, y, offset: layout.lastAtOffset };
  }
  layout.height = width > 0 ? 1 + Math.floor(cells / width) : 0;
  layout.start = start ? { x: start.x, y: start.y } : { x: 0, y: 0 };
  layout.startOffset = start ? start.offset : -1; // the '@' of the start cell, if any
  return layout;
}

// The cells the characters of `text` take after row 0.
function cellsOf(text) {
  let cells = 0;
  for (let i = 0; i < text.length; ++i) if (text.charCodeAt(i) >= 32) cells += bytesAt(text, i);
  return cells;
}

const isFirstHalf = (text, i) => (text.charCodeAt(i) & 0xfc00) === 0xd800;
const isLastHalf = (text, i) => (text.charCodeAt(i) & 0xfc00) === 0xdc00;

// The layout of `text`, made from `layout` after one edit that replaced its characters
// `from` to `to` by `inserted`, when the edit stays within one line after row 0 and adds or
// removes no '@': then the lines after it only move by the characters and cells it added,
// which costs a step per line instead of one per character. Null when the text has to be
// laid out anew (layOut), as for an edit of row 0, a line end or a start cell, or one beside
// half a character.
export function layOutEdit(layout, from, to, inserted, text) {
  const before = layout.text;
  const removed = before.slice(from, to);
  if (from <= layout.rowEnd || /[\n@\ud800-\udfff]/.test(removed + inserted) ||
      isFirstHalf(before, from - 1) || isLastHalf(before, to))
    return null;
  const chars = inserted.length - removed.length;
  const cells = cellsOf(inserted) - cellsOf(removed);
  const lineStarts = layout.lineStarts.slice();
  const cellsBefore = layout.cellsBefore.slice();
  for (let line = lineOf(layout, from) + 1; line < lineStarts.length; ++line) {
    lineStarts[line] += chars;
    cellsBefore[line] += cells;
  }
  const moved = layout.lastAtOffset >= to;
  return finish({
    text, lineStarts, cellsBefore, rowEnd: layout.rowEnd, width: layout.width,
    cells: layout.cells + cells, rowStart: layout.rowStart,
    lastAt: layout.lastAt + (moved ? cells : 0),
    lastAtOffset: layout.lastAtOffset + (moved ? chars : 0),
  });
}

// The line that holds offset `i`.
export function lineOf(layout, i) {
  const starts = layout.lineStarts;
  let lo = 0;
  let hi = starts.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (starts[mid] <= i) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

export function lineEnd(layout, line) {
  const starts = layout.lineStarts;
  return line + 1 < starts.length ? starts[line + 1] - 1 : layout.text.length;
}

// Calls visit(offset, place) for the characters of `line` from its start up to offset `to`
// (exclusive), where place is {x, y, kind, bytes} with kind one of 'cell', 'control', 'cut',
// 'unfinished' ('newline' for the line's end); the second half of a surrogate pair is
// skipped, since its first half holds the character's place.
export function walkLine(layout, line, to, visit) {
  const { text, rowEnd, width, height } = layout;
  const end = Math.min(to, lineEnd(layout, line) + 1, text.length);
  let i = layout.lineStarts[line];
  let cell = layout.cellsBefore[line];
  let x0 = 0; // the byte offset in row 0
  for (; i < end; ++i) {
    const c = text.charCodeAt(i);
    if (isSecondHalf(text, i)) continue;
    if (c === kLineEnd) {
      visit(i, { x: 0, y: 0, kind: 'newline', bytes: 1 });
      continue;
    }
    if (c < 32) {
      visit(i, { x: 0, y: 0, kind: 'control', bytes: 1 });
      continue;
    }
    const bytes = bytesAt(text, i);
    if (i < rowEnd) {
      visit(i, { x: x0, y: 0, kind: x0 + bytes > kGridLimit ? 'cut' : 'cell', bytes });
      x0 += bytes;
      continue;
    }
    if (width === 0) {
      visit(i, { x: 0, y: 0, kind: 'cut', bytes });
      continue;
    }
    const x = cell % width;
    const y = 1 + Math.floor(cell / width);
    let kind = 'cell';
    if (x >= kGridLimit || y >= kGridLimit) kind = 'cut';
    else if (y >= height) kind = 'unfinished';
    visit(i, { x, y, kind, bytes });
    cell += bytes;
  }
}

// The place of the character at offset `i`, or null past the text.
export function placeAt(layout, i) {
  if (i >= layout.text.length) return null;
  let found = null;
  walkLine(layout, lineOf(layout, i), i + 1, (offset, place) => {
    if (offset <= i) found = place;
  });
  return found;
}

// Printable ASCII: a line of these after row 0 lays out by arithmetic alone.
const kPlainLine = /^[\x20-\x7e]*$/;

// For a line after row 0 of printable ASCII, calls visit(from, to, kind, y) for each run of
// its characters in one grid row and of one kind ('cell', 'cut' or 'unfinished'), as walkLine
// would place them, at a step per row instead of one per character, and returns true;
// returns false, visiting nothing, for any other line.
export function plainLineRuns(layout, line, visit) {
  const { text, width, height } = layout;
  const from = layout.lineStarts[line];
  const to = lineEnd(layout, line);
  if (width === 0 || from <= layout.rowEnd || !kPlainLine.test(text.slice(from, to))) return false;
  let cell = layout.cellsBefore[line];
  for (let i = from; i < to;) {
    const x = cell % width;
    const y = 1 + Math.floor(cell / width);
    const inRow = Math.min(to - i, width - x);
    const kind = y >= kGridLimit ? 'cut' : y >= height ? 'unfinished' : 'cell';
    const inGrid = kind === 'cut' ? 0 : Math.max(0, Math.min(inRow, kGridLimit - x));
    if (inGrid > 0) visit(i, i + inGrid, kind, y);
    if (inRow > inGrid) visit(i + inGrid, i + inRow, 'cut', y);
    i += inRow;
    cell += inRow;
  }
  return true;
}
