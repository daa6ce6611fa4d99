// The program editor: a plain text area over a backdrop that marks each character as the
// loader will treat it (rows shaded by the grid row they land in, control characters shown,
// cut and unfinished cells marked, the start cell), and a line with the cursor's line, column
// and grid cell. Text goes into the page only through textContent and value.
import { layOut } from './layout.js';

const kMarkLimit = 300000; // characters; beyond this the marks would slow typing down

let area, backdrop, cursorLine, layoutLine, onChange;
let layout = null;

function kindOf(place) {
  if (place.kind !== 'cell') return place.kind;
  return place.y % 2 === 0 ? 'even' : 'odd';
}

function renderMarks() {
  const text = area.value;
  layout = layOut(text);
  backdrop.replaceChildren();
  if (text.length > kMarkLimit) {
    describeLayout();
    return;
  }
  const { chars, places, start } = layout;
  let run = '';
  let runClass = null;
  const flush = () => {
    if (run === '') return;
    const span = document.createElement('span');
    span.className = 'm-' + runClass;
    span.textContent = run;
    backdrop.appendChild(span);
    run = '';
  };
  for (let i = 0; i < chars.length; ++i) {
    const ch = chars[i];
    const p = places[i];
    let cls;
    if (ch === '\n') {
      cls = 'newline';
    } else if (p.kind === 'control') {
      cls = 'control'; // kept as it is, so the columns stay those of the text area
    } else if (p.kind === 'cell' && ch === '@' && p.x === start.x && p.y === start.y) {
      cls = 'start';
    } else {
      cls = kindOf(p);
      if (p.bytes > 1 && p.kind === 'cell') cls = 'wide';
    }
    if (cls !== runClass) {
      flush();
      runClass = cls;
    }
    run += ch;
  }
  flush();
  // A final line end needs a character after it, or the backdrop is a line short.
  backdrop.appendChild(document.createTextNode(' '));
  describeLayout();
}

function describeLayout() {
  const { width, height } = layout;
  if (area.value === '') {
    layoutLine.textContent = 'empty program';
  } else if (width === 0) {
    layoutLine.textContent = 'the first line is empty: the loader refuses the program';
  } else {
    const cut = width > 1024 || height > 1024 ? ' (cut to 1024 × 1024)' : '';
    layoutLine.textContent = `grid ${width} × ${height}${cut}, start (${layout.start.x}, ${layout.start.y})`;
  }
}

function updateCursor() {
  const before = area.value.slice(0, area.selectionStart);
  const lines = before.split('\n');
  const line = lines.length;
  const column = Array.from(lines[lines.length - 1]).length + 1;
  let cell = '';
  if (layout) {
    const index = Array.from(before).length;
    const p = layout.places[index];
    if (p && p.kind === 'cell') cell = `, cell (${p.x}, ${p.y})`;
    else if (p) cell = `, ${p.kind === 'control' ? 'control character' : p.kind}`;
  }
  cursorLine.textContent = `line ${line}, column ${column}${cell}`;
}

function syncScroll() {
  backdrop.scrollTop = area.scrollTop;
  backdrop.scrollLeft = area.scrollLeft;
}

export function setupEditor(elements, changed) {
  ({ area, backdrop, cursorLine, layoutLine } = elements);
  onChange = changed;
  area.addEventListener('input', () => {
    renderMarks();
    updateCursor();
    syncScroll();
    onChange(area.value);
  });
  area.addEventListener('scroll', syncScroll);
  for (const e of ['keyup', 'click', 'select', 'focus']) area.addEventListener(e, updateCursor);
  document.addEventListener('selectionchange', () => {
    if (document.activeElement === area) updateCursor();
  });
  renderMarks();
  updateCursor();
}

export function editorText() {
  return area.value;
}

export function setEditorText(text) {
  area.value = text;
  area.setSelectionRange(0, 0);
  area.scrollTop = 0;
  area.scrollLeft = 0;
  renderMarks();
  updateCursor();
  syncScroll();
}
