// Where the interpreter's loader puts each character of a program text, for the editor's
// marks. The text is stored as UTF-8, as a saved file would be, so a character beyond ASCII
// takes one cell per byte. The rule: the bytes up to the first control byte (below 32) form
// row 0 and fix the width; every later byte of 32 or more fills the next cell by count and
// control bytes take none. Columns and rows beyond 1024 are cut, and a last row left
// unfinished is not part of the program.

export const kGridLimit = 1024;

const encoder = new TextEncoder();

export function utf8Length(ch) {
  const c = ch.codePointAt(0);
  return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// Per character of `text`: {x, y, kind} with kind one of 'cell', 'control', 'cut',
// 'unfinished', plus the width, the height and the start cell of the program.
export function layOut(text) {
  const chars = Array.from(text);
  const places = new Array(chars.length);
  let width = 0;
  let i = 0;
  for (; i < chars.length; ++i) {
    const c = chars[i].codePointAt(0);
    if (c < 32) break;
    const n = utf8Length(chars[i]);
    places[i] = { x: width, y: 0, kind: width + n > kGridLimit ? 'cut' : 'cell', bytes: n };
    width += n;
  }
  let start = null;
  for (let k = 0; k < i; ++k) if (chars[k] === '@' && places[k].kind === 'cell') start = { x: places[k].x, y: 0 };
  let x = 0;
  let y = width > 0 ? 1 : 0;
  for (; i < chars.length; ++i) {
    const c = chars[i].codePointAt(0);
    if (c < 32) {
      places[i] = { x, y, kind: 'control', bytes: 1 };
      continue;
    }
    const n = utf8Length(chars[i]);
    places[i] = { x, y, kind: x >= kGridLimit || y >= kGridLimit ? 'cut' : 'cell', bytes: n };
    if (chars[i] === '@' && places[i].kind === 'cell') start = { x, y };
    for (let b = 0; b < n && width > 0; ++b) {
      if (++x >= width) {
        x = 0;
        ++y;
      }
    }
  }
  const height = y;
  for (const p of places) if (p && p.kind === 'cell' && p.y >= height && p.y > 0) p.kind = 'unfinished';
  return { chars, places, width, height, start: start || { x: 0, y: 0 } };
}

export function toBytes(text) {
  return encoder.encode(text);
}
