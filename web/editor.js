// The program editor: CodeMirror's editor component (pinned in tests/web's lock file), which
// keeps the text in a tree of lines and lays out only the lines in view, so that a key costs
// the same in a program of a million characters as in a small one. Around it: the loader's
// marks (editor_marks.js), a line with the cursor's line, column and grid cell, the
// instruction under the mouse (or, with no mouse, under the caret), and the run's marks while
// it is paused. Text goes into the page only through the component and textContent.
//
// The grid's rules hold in it: lines never wrap, only "\n" ends a line (a "\r" stays a
// character, as the loader sees it), a tab takes one column, control characters are drawn,
// and Enter and Backspace insert and delete exactly one character.
import { EditorState, EditorSelection } from '@codemirror/state';
import { EditorView, keymap, highlightSpecialChars } from '@codemirror/view';
import { history, historyKeymap, standardKeymap, insertNewline } from '@codemirror/commands';
import { indentUnit } from '@codemirror/language';
import { layOut, layOutEdit, lineOf, placeAt } from './layout.js';
import { describeInstruction } from './help.js';
import { marksExtensions, marksChanged } from './editor_marks.js';

// The change callback (the page keeps the program) waits for typing to pause: storing a large
// program at every key would cost more than the key.
const kChangeDelay = 300;

let view, cursorLine, layoutLine, helpLine, tip, onChange;
let layout = null; // of the text as it was at the last layout; layout.doc is that text
let changeTimer = 0;
let paused = null; // {ix, iy, id, breakpoints: Set of x * 1024 + y} while a run is paused

// The whole text as one string, made once per version of the text.
let textCache = { doc: null, text: '' };

function wholeText(doc = view.state.doc) {
  if (textCache.doc !== doc) textCache = { doc, text: doc.toString() };
  return textCache.text;
}

const current = () => layout !== null && layout.doc === view.state.doc;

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
  layout = layOut(wholeText());
  layout.doc = view.state.doc;
  describeLayout();
  view.dispatch({ effects: marksChanged.of(null) });
  updateCursor();
}

// An edit within one line brings the layout along at once (the marks drawn with the key are
// then already right); any other change is laid out anew in the frame after it, so that the
// frame that shows the key costs only the component's own work and keys typed within one
// frame cost one layout.
function followEdit(update) {
  if (layout === null || layout.doc !== update.startState.doc) return;
  let edits = 0;
  let edit = null;
  update.changes.iterChanges((from, to, _from, _to, inserted) => {
    ++edits;
    edit = { from, to, inserted: inserted.toString() };
  });
  if (edits !== 1) return;
  const next = layOutEdit(layout, edit.from, edit.to, edit.inserted, wholeText(update.state.doc));
  if (next === null) return;
  layout = next;
  layout.doc = update.state.doc;
}

let relayOutAsked = false;

function relayOutSoon() {
  if (relayOutAsked) return;
  relayOutAsked = true;
  requestAnimationFrame(() => setTimeout(() => {
    relayOutAsked = false;
    if (!current()) relayOut();
  }));
}

function describePlace(p) {
  if (!p) return '';
  if (p.kind === 'cell') return `, cell (${p.x}, ${p.y})`;
  return `, ${p.kind === 'control' || p.kind === 'newline' ? 'control character' : p.kind}`;
}

// The cursor's line: its cell waits for the layout after a change.
function updateCursor() {
  if (!current()) return;
  const at = view.state.selection.main.head;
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

// The character under the mouse, or -1: the position nearest the pointer is the boundary
// before the character under it or after it.
function offsetUnderMouse(e) {
  const pos = view.posAtCoords({ x: e.clientX, y: e.clientY });
  if (pos === null) return -1;
  const line = view.state.doc.lineAt(pos);
  const after = pos < line.to ? view.coordsAtPos(pos, 1) : null;
  const offset = after && e.clientX >= after.left ? pos : pos - 1;
  if (offset < line.from || offset >= line.to) return -1;
  const box = view.coordsAtPos(offset, 1);
  return box && e.clientY >= box.top && e.clientY < box.bottom ? offset : -1;
}

function showHelp(e) {
  if (!current()) return;
  const offset = offsetUnderMouse(e);
  const place = offset >= 0 ? placeAt(layout, offset) : null;
  const text = place && place.kind === 'cell'
    ? describeInstruction(layout.text.charCodeAt(offset), place) : '';
  setText(helpLine, text);
  setText(tip, text);
  tip.hidden = text === '';
  if (text) {
    const box = tip.parentElement.getBoundingClientRect();
    tip.style.left = `${Math.min(e.clientX - box.left + 12, box.width - 40)}px`;
    tip.style.top = `${e.clientY - box.top + 18}px`;
  }
}

function hideHelp() {
  tip.hidden = true;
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
  onChange(wholeText());
}

// Scrolling to a caret at or past the view's edge puts it in the middle of the view rather
// than a line or column from the edge, so that typing or moving along a long line, or down a
// long program, scrolls and repaints the view once every few dozen keys instead of at each.
// It asks for no measure of the component here (none is allowed while it scrolls), so the
// caret is found from the text's own elements; the component then scrolls as it would, and
// finds the caret in view.
const scrollJumps = EditorView.scrollHandler.of((view, range) => {
  // Only the lines near the view are drawn, and so only there has the caret an element.
  if (range.head < view.viewport.from || range.head > view.viewport.to) return false;
  const { node, offset } = view.domAtPos(range.head);
  const place = document.createRange();
  place.setStart(node, offset);
  const caret = place.getClientRects()[0];
  if (!caret) return false;
  const box = view.scrollDOM.getBoundingClientRect();
  const { clientWidth: width, clientHeight: height } = view.scrollDOM;
  const margin = 2 * view.defaultCharacterWidth;
  if (caret.left < box.left + margin || caret.right > box.left + width - margin)
    view.scrollDOM.scrollLeft += caret.left - (box.left + width / 2);
  if (caret.top < box.top || caret.bottom > box.top + height)
    view.scrollDOM.scrollTop += caret.top - (box.top + height / 2);
  return false;
});

// Enter is a plain line end: the component's own copies the line's indentation, which would
// shift every cell after it.
const kKeys = [{ key: 'Enter', run: insertNewline }, ...historyKeymap, ...standardKeymap];

function editorState(text) {
  return EditorState.create({
    doc: text,
    extensions: [
      EditorState.lineSeparator.of('\n'),
      EditorState.tabSize.of(1),
      indentUnit.of(' '), // Backspace in leading blanks deletes one, not a unit of them
      history(),
      keymap.of(kKeys),
      highlightSpecialChars(),
      scrollJumps,
      marksExtensions(() => ({ layout, paused }), followEdit),
      EditorView.contentAttributes.of({
        id: 'code', 'aria-label': 'Program text', 'aria-describedby': 'help-line',
        spellcheck: 'false', autocorrect: 'off', autocapitalize: 'off',
      }),
      EditorView.domEventHandlers({ mousemove: showHelp, mouseleave: hideHelp }),
      EditorView.updateListener.of((update) => {
        if (update.docChanged) {
          if (current()) {
            describeLayout();
            updateCursor();
          } else {
            relayOutSoon();
          }
          changed();
        } else if (update.selectionSet) {
          updateCursor();
        }
      }),
    ],
  });
}

// `elements`: the box the editor goes in, and the cursor, layout and help lines and the tip.
export function setupEditor(elements, change) {
  ({ cursorLine, layoutLine, helpLine, tip } = elements);
  onChange = change;
  view = new EditorView({ state: editorState(''), parent: elements.box });
  window.addEventListener('pagehide', flushChange);
  document.addEventListener('visibilitychange', flushChange);
  relayOut();
  // For the tests and the console: the text, a change as a paste makes it, and the caret.
  window.korvaneEditor = {
    text: editorText,
    paste: (text, from = 0, to = view.state.doc.length) => view.dispatch({
      changes: { from, to, insert: text }, userEvent: 'input.paste',
      selection: EditorSelection.cursor(from + text.length),
    }),
    select: (from, to = from) => {
      view.focus();
      view.dispatch({ selection: EditorSelection.single(from, to), scrollIntoView: true });
    },
    caret: () => view.state.selection.main.head,
  };
}

export function editorText() {
  return wholeText();
}

// A program put in from outside (an example, a link, a kept program): a fresh text with its
// own undo history, the caret at the start.
export function setEditorText(text) {
  clearTimeout(changeTimer);
  changeTimer = 0;
  view.setState(editorState(text));
  view.scrollDOM.scrollTop = 0;
  view.scrollDOM.scrollLeft = 0;
  relayOut();
}

// The run's pointer, direction and breakpoints marked in the text while it is paused; null
// takes the marks away.
export function markPaused(state, breakpoints) {
  const next = state ? { ix: state.ix, iy: state.iy, id: state.id, breakpoints: new Set(breakpoints) } : null;
  const same = (a, b) => a === b || (a && b && a.ix === b.ix && a.iy === b.iy && a.id === b.id &&
    a.breakpoints.size === b.breakpoints.size && [...a.breakpoints].every((v) => b.breakpoints.has(v)));
  if (same(paused, next)) return;
  paused = next;
  view.dispatch({ effects: marksChanged.of(null) });
}
