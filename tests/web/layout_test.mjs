// The editor's layout of a program text (web/layout.js), in node: an edit brought along by
// layOutEdit gives the layout of the edited text laid out anew, and the edits it cannot bring
// along are left to layOut; a plain line's runs by rows are the places walkLine gives.
//
//   node tests/web/layout_test.mjs
import { layOut, layOutEdit, lineEnd, plainLineRuns, walkLine } from '../../web/layout.js';

let failed = 0;

function check(condition, message) {
  if (condition) return;
  ++failed;
  console.log(`FAIL ${message}`);
}

const fields = ['text', 'lineStarts', 'cellsBefore', 'rowEnd', 'width', 'height', 'start', 'startOffset'];
const same = (a, b) => fields.every((f) => JSON.stringify(a[f]) === JSON.stringify(b[f]));

const grid = '>12@v\n^ 3 <\n  @ x\nab\tc\rd\n';
// [name, text, from, to, inserted, brought along]
const cases = [
  ['a character typed in row 1', grid, 8, 8, 'q', true],
  ['a character deleted in row 2', grid, 13, 14, '', true],
  ['a character typed before the last @', grid, 12, 12, 'zz', true],
  ['a character typed after the last @', grid, 16, 16, 'z', true],
  ['a control character typed', grid, 20, 20, '\t', true],
  ['a character of two bytes typed', grid, 7, 7, 'é', true],
  ['a line that fills a row exactly', grid, 6, 11, '^ 3 <!', true],
  ['the last line, unfinished', grid + 'xy', 27, 27, 'w', true],
  ['a line past 1024 rows', '12\n' + 'ab\n'.repeat(1100), 3000, 3000, 'c', true],
  ['row 0 edited', grid, 2, 2, 'q', false],
  ['the end of row 0 deleted', grid, 5, 6, '', false],
  ['a character typed at the end of row 0', grid, 5, 5, 'q', false],
  ['a line end typed', grid, 8, 8, '\n', false],
  ['a line end deleted', grid, 11, 12, '', false],
  ['an @ typed', grid, 8, 8, '@', false],
  ['the last @ deleted', grid, 14, 15, '', false],
  ['beside half a character', '12\na\u{1F600}b\n', 4, 4, 'x', true],
  ['between the halves of a character', '12\na\u{1F600}b\n', 5, 5, 'x', false],
  ['a character of four bytes typed', grid, 7, 7, '\u{1F600}', false],
];

for (const [name, text, from, to, inserted, along] of cases) {
  const edited = text.slice(0, from) + inserted + text.slice(to);
  const next = layOutEdit(layOut(text), from, to, inserted, edited);
  check((next !== null) === along, `${name}: ${next ? 'brought along' : 'laid out anew'}`);
  if (next) check(same(next, layOut(edited)), `${name}: differs from the layout made anew`);
}

// A run of edits, each from the last one's result, ends where one layout of the end text does.
let text = grid.repeat(40);
let layout = layOut(text);
for (let i = 0; i < 200; ++i) {
  const at = 30 + ((i * 7919) % (text.length - 40));
  const inserted = i % 3 === 0 ? '' : 'k'.repeat(i % 5);
  const edited = text.slice(0, at) + inserted + text.slice(at + (i % 2));
  layout = layOutEdit(layout, at, at + (i % 2), inserted, edited) || layOut(edited);
  text = edited;
}
check(same(layout, layOut(text)), 'a run of edits differs from the layout made anew');

// Each line's runs by plainLineRuns against walkLine's places, run together by row and kind;
// lines plainLineRuns does not take are the row 0 and those with anything but printable ASCII.
const runTexts = [
  ['rows of another width', '12345\nabcdefgh\nxy\n' + 'q'.repeat(23) + '\nlast'],
  ['a grid cut by columns', '1'.repeat(1030) + '\n' + '2'.repeat(2100) + '\n'],
  ['a grid cut by rows', 'ab\n' + 'cdef\n'.repeat(1030)],
  ['lines it does not take', 'ab\tc\nd@e\nf\u00e9g\nh\ti\nplain\n'],
  ['a first line that is empty', '\nabc\n'],
];
for (const [name, text] of runTexts) {
  const layout = layOut(text);
  for (let line = 0; line < layout.lineStarts.length; ++line) {
    const expected = [];
    let plain = line > 0 || layout.rowEnd < layout.lineStarts[line];
    walkLine(layout, line, lineEnd(layout, line), (offset, place) => {
      if (place.kind === 'control' || place.bytes !== 1) plain = false;
      const last = expected[expected.length - 1];
      if (last && last[1] === offset && last[2] === place.kind && last[3] === place.y) last[1] = offset + 1;
      else expected.push([offset, offset + 1, place.kind, place.y]);
    });
    const runs = [];
    const taken = plainLineRuns(layout, line, (from, to, kind, y) => runs.push([from, to, kind, y]));
    check(taken === (plain && layout.width > 0), `${name}, line ${line}: ${taken ? 'taken' : 'not taken'}`);
    if (taken) check(JSON.stringify(runs) === JSON.stringify(expected),
                     `${name}, line ${line}: runs ${JSON.stringify(runs)}, places ${JSON.stringify(expected)}`);
  }
}

console.log(failed ? `${failed} failed` : 'layout: all passed');
process.exit(failed ? 1 : 0);
