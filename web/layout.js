// Where the interpreter's loader puts each character of a program text, for the editor's
// marks. The text is stored as UTF-8, as a saved file would be, so a character beyond ASCII
// takes one cell per byte. The rule: the bytes up to the first control byte (below 32) form
// row 0 and fix the width; every later byte of 32 or more fills the next cell by count and
// control bytes take none. Columns and rows beyond 1024 are cut, and a last row left
// unfinished is not part of the program.
//
// The whole text is scanned once per change into a count per line (the cells laid out before
// it), with no object per character, so that a program of a million characters costs a few
// milliseconds; the places of the characters of one line are then worked out from its count
// when the editor draws or asks about that line.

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
// start cell.
export function layOut(text) {
  const lineStarts = [0];
  const cellsBefore = [0];
  let rowEnd = -1;
  let width = 0;
  let cells = 0;
  let start = null;
  const n = text.length;
  let i = 0;
  for (; i < n; ++i) {
    const c = text.charCodeAt(i);
    if (c < 32) break;
    const bytes = bytesAt(text, i);
    if (c === kAt && width < kGridLimit) start = { x: width, y: 0 };
    width += bytes;
    if (bytes === 4) ++i;
  }
  rowEnd = i;
  let lastAt = -1;
  for (; i < n; ++i) {
    const c = text.charCodeAt(i);
    if (c < 32) {
      if (c === kLineEnd) {
        lineStarts.push(i + 1);
        cellsBefore.push(cells);
      }
      continue;
    }
    if (c === kAt) lastAt = cells;
    if (c < 0x80) {
      ++cells;
    } else {
      const bytes = bytesAt(text, i);
      cells += bytes;
      if (bytes === 4) ++i;
    }
  }
  if (lastAt >= 0 && width > 0) {
    const x = lastAt % width;
    const y = 1 + Math.floor(lastAt / width);
    if (x < kGridLimit && y < kGridLimit) start = { x, y };
  }
  const height = width > 0 ? 1 + Math.floor(cells / width) : 0;
  return { text, lineStarts, cellsBefore, rowEnd, width, height, start: start || { x: 0, y: 0 } };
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
