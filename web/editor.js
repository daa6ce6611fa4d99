// The program editor: a plain text area over a backdrop that marks each character as the
// loader will treat it (rows shaded by the grid row they land in, control characters shown,
// cut and unfinished cells marked, the start cell), a line with the cursor's line, column and
// grid cell, the instruction under the mouse, and while the run is paused its pointer, the
// pointer's direction and the breakpoints. Text goes into the page only through textContent
// and value.
//
// The text area keeps the text, the caret and the selection; the backdrop draws only the
// lines and columns in view, so a key costs the same in a program of a million characters as
// in a small one. The loader's layout is scanned once per change (layout.js).
import { layOut, lineOf, lineEnd, walkLine, placeAt } from './layout.js';
import { describeInstruction } from './help.js';

const kLineHeight = 17; // px, as style.css sets the editor's font
const kPadTop = 6;
const kPadLeft = 8;
const kMargin = 8;
const kPlainColumns = /^[\x20-\x7e]*$/; // lines and columns drawn beyond the view, for a smooth scroll
// The change callback (the page keeps the program) waits for typing to pause: storing a large
// program at every key would cost more than the key.
const kChangeDelay = 300;

let area, backdrop, cursorLine, layoutLine, helpLine, tip, onChange;
let layout = null;
let charWidth = 0;
let changeTimer = 0;
let paused = null; // {ix, iy, id, breakpoints: Set of x * 1024 + y} while a run is paused

function measureCharWidth() {
  const probe = document.createElement('span');
  probe.textContent = 'M'.repeat(64);
  probe.style.visibility = 'hidden';
  backdrop.appendChild(probe);
  const width = probe.getBoundingClientRect().width / 64;
  probe.remove();
  return width > 0 ? width : 8;
}

function classOf(text, offset, place) {
  if (place.kind === 'newline') return 'newline';
  if (place.kind !== 'cell') return place.kind;
  if (paused) {
    if (place.x === paused.ix && place.y === paused.iy) return `pc dir-${paused.id}`;
    if (paused.breakpoints.has(place.x * 1024 + place.y)) return 'bp';
  }
  const { start } = layout;
  if (text.charCodeAt(offset) === 64 && place.x === start.x && place.y === start.y) return 'start';
  if (place.bytes > 1) return 'wide';
  return place.y % 2 === 0 ? 'even' : 'odd';
}

// One line of the backdrop: the part left of the view as plain text (it only has to take the
// same room), then the part in view as runs of marked characters.
function drawLine(line, fromColumn, toColumn) {
  const div = document.createElement('div');
  const text = layout.text;
  const first = layout.lineStarts[line];
  const last = lineEnd(layout, line);
  const from = Math.min(first + fromColumn, last);
  const to = Math.min(first + toColumn, last);
  if (from > first) {
    // Printable ASCII takes one column a character: a blank of that width is far cheaper to
    // lay out than the text itself. Anything else keeps the text, which takes its own room.
    const before = text.slice(first, from);
    if (kPlainColumns.test(before)) {
      const blank = document.createElement('span');
      blank.className = 'blank';
      blank.style.width = `${(from - first) * charWidth}px`;
      div.appendChild(blank);
    } else {
      div.appendChild(document.createTextNode(before));
    }
  }
  let run = '';
  let runClass = null;
  const flush = () => {
    if (run === '') return;
    const span = document.createElement('span');
    span.className = runClass.split(' ').map((c) => 'm-' + c).join(' ');
    span.textContent = run;
    div.appendChild(span);
    run = '';
  };
  walkLine(layout, line, to, (offset, place) => {
    if (offset < from) return;
    const cls = classOf(text, offset, place);
    if (cls !== runClass) {
      flush();
      runClass = cls;
    }
    run += place.bytes === 4 ? text.slice(offset, offset + 2) : text[offset];
  });
  flush();
  // An empty line still takes its height.
  if (!div.firstChild) div.appendChild(document.createTextNode(' '));
  return div;
}

// What the backdrop shows: its lines and columns, drawn for which layout and marks.
let drawn = null;

// Draws the lines in view again when the text, the marks or the part in view changed; a
// scroll within what is drawn only moves it.
function drawView(force = false) {
  if (!layout) return;
  if (!charWidth) charWidth = measureCharWidth();
  const lines = layout.lineStarts.length;
  const firstInView = Math.floor((area.scrollTop - kPadTop) / kLineHeight);
  const lastInView = Math.ceil((area.scrollTop + area.clientHeight) / kLineHeight);
  const leftInView = Math.floor((area.scrollLeft - kPadLeft) / charWidth);
  const rightInView = Math.ceil((area.scrollLeft + area.clientWidth) / charWidth);
  const d = drawn;
  const stillDrawn = d && !force && d.layout === layout && d.paused === paused &&
    firstInView >= d.top && Math.min(lastInView, lines) <= d.bottom &&
    Math.max(0, leftInView) >= d.left && rightInView <= d.right;
  if (!stillDrawn) {
    const top = Math.max(0, firstInView - kMargin);
    const bottom = Math.min(lines, lastInView + kMargin);
    const left = Math.max(0, leftInView - kMargin);
    const right = rightInView + kMargin;
    const view = document.createElement('div');
    view.className = 'editor-view';
    for (let line = top; line < bottom; ++line) view.appendChild(drawLine(line, left, right));
    backdrop.replaceChildren(view);
    drawn = { layout, paused, top, bottom, left, right, view };
  }
  drawn.view.style.transform = `translate(${kPadLeft - area.scrollLeft}px, ` +
    `${kPadTop + drawn.top * kLineHeight - area.scrollTop}px)`;
}

// Texts change only when they differ: each change lays the page out again.
function setText(node, text) {
  if (node.textContent !== text) node.textContent = text;
}

function describeLayout() {
  const { width, height } = layout;
  let text;
  if (layout.text === '') {
    text = 'empty program';
  } else if (width === 0) {
    text = 'the first line is empty: the loader refuses the program';
  } else {
    const cut = width > 1024 || height > 1024 ? ' (cut to 1024 × 1024)' : '';
    text = `grid ${width} × ${height}${cut}, start (${layout.start.x}, ${layout.start.y})`;
  }
  setText(layoutLine, text);
}

function relayOut() {
  layout = layOut(area.value);
  describeLayout();
  drawView();
}

// The marks follow a change in the frame after it: the frame that shows the key then costs only
// the text area's own work, and keys typed within one frame cost one layout.
let relayOutAsked = false;

function relayOutSoon() {
  if (relayOutAsked) return;
  relayOutAsked = true;
  requestAnimationFrame(() => setTimeout(() => {
    relayOutAsked = false;
    relayOut();
    updateCursor();
  }));
}

function describePlace(p) {
  if (!p) return '';
  if (p.kind === 'cell') return `, cell (${p.x}, ${p.y})`;
  return `, ${p.kind === 'control' || p.kind === 'newline' ? 'control character' : p.kind}`;
}

function updateCursor() {
  if (!layout) return;
  const at = area.selectionStart;
  const line = lineOf(layout, at);
  const lineStart = layout.lineStarts[line];
  const column = Array.from(layout.text.slice(lineStart, at)).length + 1;
  const place = placeAt(layout, at);
  setText(cursorLine, `line ${line + 1}, column ${column}${describePlace(place)}`);
  // Where there is no mouse to point with, the help follows the caret.
  if (tip.hidden) {
    setText(helpLine, place && place.kind === 'cell'
      ? describeInstruction(layout.text.charCodeAt(at), place) : '');
  }
}

// The character under the mouse in the text area, from its position: the font is monospaced
// and the lines never wrap.
function offsetUnderMouse(e) {
  const rect = area.getBoundingClientRect();
  const y = e.clientY - rect.top - area.clientTop - kPadTop + area.scrollTop;
  const x = e.clientX - rect.left - area.clientLeft - kPadLeft + area.scrollLeft;
  if (x < 0 || y < 0) return -1;
  const line = Math.floor(y / kLineHeight);
  if (line >= layout.lineStarts.length) return -1;
  const offset = layout.lineStarts[line] + Math.floor(x / charWidth);
  return offset < lineEnd(layout, line) ? offset : -1;
}

function showHelp(e) {
  if (!layout || !charWidth) return;
  const offset = offsetUnderMouse(e);
  const place = offset >= 0 ? placeAt(layout, offset) : null;
  const text = place && place.kind === 'cell'
    ? describeInstruction(layout.text.charCodeAt(offset), place) : '';
  setText(helpLine, text);
  setText(tip, text);
  tip.hidden = text === '';
  if (text) {
    const box = area.parentElement.getBoundingClientRect();
    tip.style.left = `${Math.min(e.clientX - box.left + 12, box.width - 40)}px`;
    tip.style.top = `${e.clientY - box.top + 18}px`;
  }
}

function hideHelp() {
  tip.hidden = true;
}

// Chrome's own editing takes minutes to insert megabytes into a text area (a 5 MB paste froze
// the tab), so a large paste is put in with setRangeText, which replaces the selection at once.
// The price: the text area's own undo does not know that paste.
const kLargePaste = 100000;

function paste(e) {
  const text = e.clipboardData ? e.clipboardData.getData('text/plain') : '';
  if (text.length < kLargePaste) return;
  e.preventDefault();
  area.setRangeText(text, area.selectionStart, area.selectionEnd, 'end');
  area.dispatchEvent(new Event('input'));
}

function changed() {
  clearTimeout(changeTimer);
  changeTimer = setTimeout(flushChange, kChangeDelay);
}

// Hands a change still waiting to the page at once (before a run, or as the page goes).
export function flushChange() {
  if (!changeTimer) return;
  clearTimeout(changeTimer);
  changeTimer = 0;
  onChange(area.value);
}

export function setupEditor(elements, change) {
  ({ area, backdrop, cursorLine, layoutLine, helpLine, tip } = elements);
  onChange = change;
  area.addEventListener('input', () => {
    relayOutSoon();
    changed();
  });
  area.addEventListener('scroll', () => drawView());
  area.addEventListener('paste', paste);
  area.addEventListener('mousemove', showHelp);
  area.addEventListener('mouseleave', hideHelp);
  for (const e of ['keyup', 'click', 'select', 'focus']) area.addEventListener(e, updateCursor);
  document.addEventListener('selectionchange', () => {
    if (document.activeElement === area) updateCursor();
  });
  window.addEventListener('pagehide', flushChange);
  document.addEventListener('visibilitychange', flushChange);
  new ResizeObserver(() => drawView(true)).observe(area);
  relayOut();
  updateCursor();
}

export function editorText() {
  return area.value;
}

export function setEditorText(text) {
  clearTimeout(changeTimer);
  changeTimer = 0;
  area.value = text;
  area.setSelectionRange(0, 0);
  area.scrollTop = 0;
  area.scrollLeft = 0;
  relayOut();
  updateCursor();
}

// The run's pointer, direction and breakpoints marked in the text while it is paused; null
// takes the marks away.
export function markPaused(state, breakpoints) {
  const next = state ? { ix: state.ix, iy: state.iy, id: state.id, breakpoints: new Set(breakpoints) } : null;
  const same = (a, b) => a === b || (a && b && a.ix === b.ix && a.iy === b.iy && a.id === b.id &&
    a.breakpoints.size === b.breakpoints.size && [...a.breakpoints].every((v) => b.breakpoints.has(v)));
  if (same(paused, next)) return;
  paused = next;
  drawView();
}
