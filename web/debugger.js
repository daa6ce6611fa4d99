// The debugger panel: it reads the machine that runs, in the instance's memory, through the
// accessors of src/shell/browser_debug.cpp, and steers the run through its controls (pause,
// continue, one step, up to the next R, instructions per frame, breakpoints). The page
// refreshes it about 15 times a second.

import { runStatus, showStatus } from './status.js';
import { describeInstruction, describeExtended, helpReady } from './help.js';
import {
  itemNumbers, learnItems, debugAccess, kDirections, kStackShown,
} from './debug_items.js';
import { setupTimeline, renderTimeline, clearTimeline, timelineOptions } from './timeline.js';
import { debuggerHandle } from './debug_handle.js';

// The item numbers of browserMachine (M), browserSetControl (C), browserControl (R) and the
// waits (W), by name, as the instance gives them.
let M = {};
let C = {};
let R = {};
let W = [];

function learnNumbers(k) {
  ({ machine: M, control: C, run: R, waits: W } = learnItems(k));
}

const kGridColumns = 64;
const kGridRows = 16;
const kArrows = ['↑', '→', '↓', '←'];
const kModes = ['normal', 'extended (X pending)', 'string', 'string escape'];
const kRegisterMeaning = [
  'x, text cursor x', 'y, text cursor y', 'red', 'green', 'blue', 'circle radius',
  'second point x', 'second point y', 'second red', 'second green', 'second blue',
  'transparency', 'drawing mode',
];

const $ = (id) => document.getElementById(id);
const breakpoints = new Set(); // x * 1024 + y
let run = null;

function api() {
  const a = run ? debugAccess() : null;
  if (a) learnNumbers(a.k);
  return a ? a.k : null;
}

export function formatValue(v) {
  if (Number.isNaN(v)) return 'nan';
  if (!Number.isFinite(v)) return v > 0 ? 'inf' : '-inf';
  if (Number.isInteger(v)) return String(v);
  return String(Number(v.toPrecision(12)));
}

function control(what, value = 0) {
  const k = api();
  if (k) k._browserSetControl(what, value);
}

function cellChar(code) {
  if (code < 32 || code === 127) return '·';
  if (code < 127) return String.fromCharCode(code);
  return '▫';
}

// The panel's tables and grid keep their elements from one refresh to the next and change
// only the texts that changed: a rebuilt panel made the browser lay out and paint the page
// again at every refresh, time taken from the running program.
function setText(node, text) {
  if (node.textContent !== text) node.textContent = text;
}

// Row `i` of `table` as name, value and title, made on first use.
function row(table, i, name, value, title = '') {
  let tr = table.rows[i];
  if (!tr) {
    tr = table.insertRow();
    tr.insertCell().className = 'name';
    tr.insertCell();
  }
  setText(tr.cells[0], name);
  setText(tr.cells[1], value);
  if (tr.title !== title) tr.title = title;
}

// The cells shown: their window on the grid, their codes, and the marked pointer and breakpoints.
let gridView = null;

// The cell the keyboard points at, in grid coordinates; null until the grid first has focus.
let focusCell = null;

function cellTitle(x, y, code) {
  const extended = describeExtended(code);
  return `${describeInstruction(code, { x, y })}${extended ? `; ${extended}` : ''} (code ${code})`;
}

function buildGrid(view) {
  const grid = $('grid');
  grid.replaceChildren();
  view.spans = [];
  for (let y = view.y0; y < view.y0 + view.rows; ++y) {
    for (let x = view.x0; x < view.x0 + view.cols; ++x) {
      const span = document.createElement('span');
      span.className = 'cell';
      span.dataset.x = String(x);
      span.dataset.y = String(y);
      if (breakpoints.has(x * 1024 + y)) span.classList.add('bp');
      view.spans.push(span);
      grid.appendChild(span);
    }
    grid.appendChild(document.createTextNode('\n'));
  }
  view.codes = new Array(view.spans.length).fill(-1);
  view.pc = -1;
  view.focus = -1;
}

// Span `at` of the view carries `name`, and the one that carried it before loses it.
function moveMark(view, key, name, at) {
  if (at === view[key]) return;
  if (view[key] >= 0) view.spans[view[key]].classList.remove(name);
  if (at >= 0) view.spans[at].classList.add(name);
  view[key] = at;
}

function viewIndex(view, x, y) {
  const inside = x >= view.x0 && x < view.x0 + view.cols && y >= view.y0 && y < view.y0 + view.rows;
  return inside ? (y - view.y0) * view.cols + (x - view.x0) : -1;
}

// The part of the grid around the pointer, or around the keyboard's cell while the grid has
// the keyboard: all of it when it fits.
function renderGrid(k, ix, iy, iw, ih) {
  const cols = Math.min(iw, kGridColumns);
  const rows = Math.min(ih, kGridRows);
  const keyboard = focusCell !== null && document.activeElement === $('grid');
  if (focusCell !== null) {
    focusCell.x = Math.max(0, Math.min(focusCell.x, iw - 1));
    focusCell.y = Math.max(0, Math.min(focusCell.y, ih - 1));
  }
  const cx = keyboard ? focusCell.x : ix;
  const cy = keyboard ? focusCell.y : iy;
  let x0 = Math.max(0, Math.min(cx - (cols >> 1), iw - cols));
  let y0 = Math.max(0, Math.min(cy - (rows >> 1), ih - rows));
  const marks = [...breakpoints].join(',');
  const v = gridView;
  // The keyboard's cell moves the view only when it leaves it, so the cells stay put under it.
  if (keyboard && v && v.cols === cols && v.rows === rows && viewIndex(v, cx, cy) >= 0) {
    x0 = v.x0;
    y0 = v.y0;
  }
  if (!v || v.x0 !== x0 || v.y0 !== y0 || v.cols !== cols || v.rows !== rows || v.marks !== marks) {
    gridView = { x0, y0, cols, rows, marks };
    buildGrid(gridView);
  }
  setText($('grid-info'), `${iw} × ${ih}, showing (${x0}, ${y0}) to ` +
    `(${x0 + cols - 1}, ${y0 + rows - 1})`);
  const view = gridView;
  let i = 0;
  for (let y = y0; y < y0 + rows; ++y) {
    for (let x = x0; x < x0 + cols; ++x, ++i) {
      const code = k._browserGridCell(x, y);
      if (view.codes[i] === code) continue;
      view.codes[i] = code;
      view.spans[i].textContent = cellChar(code);
      view.spans[i].title = cellTitle(x, y, code);
    }
  }
  moveMark(view, 'pc', 'pc', viewIndex(view, ix, iy));
  moveMark(view, 'focus', 'focus', focusCell ? viewIndex(view, focusCell.x, focusCell.y) : -1);
  const said = focusCell && keyboard
    ? `cell (${focusCell.x}, ${focusCell.y}) '${cellChar(k._browserGridCell(focusCell.x, focusCell.y))}'` +
      `${breakpoints.has(focusCell.x * 1024 + focusCell.y) ? ', breakpoint' : ''}` : '';
  setText($('grid-focus'), said);
}

function toggleBreakpoint(x, y) {
  const b = x * 1024 + y;
  if (breakpoints.has(b)) breakpoints.delete(b);
  else breakpoints.add(b);
  control(C.breakpoint, b);
  render();
}

const kFocusMoves = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };

// Arrows move the keyboard's cell (a whole view's width or height with Shift), Enter or Space
// toggles its breakpoint.
function gridKey(e) {
  if (!api() || e.ctrlKey || e.altKey || e.metaKey) return;
  const move = kFocusMoves[e.key];
  if (move && focusCell) {
    const far = e.shiftKey && gridView ? [gridView.cols, gridView.rows] : [1, 1];
    focusCell.x += move[0] * far[0];
    focusCell.y += move[1] * far[1];
  } else if ((e.key === 'Enter' || e.key === ' ') && focusCell) {
    toggleBreakpoint(focusCell.x, focusCell.y);
  } else {
    return;
  }
  e.preventDefault();
  render();
}

// The keyboard's cell starts at the pointer.
function gridFocused() {
  const k = api();
  if (!k) return;
  if (focusCell === null) focusCell = { x: k._browserMachine(M.ix), y: k._browserMachine(M.iy) };
  render();
}

export function snapshot() {
  const k = api();
  if (!k) return null;
  const tops = [];
  for (let i = 0; i < kStackShown; ++i) tops.push(k._browserStackValue(i));
  return { ix: k._browserMachine(M.ix), iy: k._browserMachine(M.iy), id: k._browserMachine(M.id),
           sp: k._browserMachine(M.sp), ticks: k._browserMachine(M.ticks), tops,
           paused: k._browserControl(R.paused) !== 0, atLimit: k._browserControl(R.atLimit) !== 0,
           executed: k._browserControl(R.instructions), wait: W[k._browserControl(R.wait)],
           atEnd: k._browserControl(R.atEnd) !== 0, endX: k._browserControl(R.endX),
           endY: k._browserControl(R.endY), endInstructions: k._browserControl(R.endInstructions),
           endMs: k._browserControl(R.endMs) };
}

function render() {
  const k = api();
  if (!k) return;
  const s = snapshot();
  const iw = k._browserMachine(M.iw);
  const ih = k._browserMachine(M.ih);
  const instr = k._browserMachine(M.instr);
  renderGrid(k, s.ix, s.iy, iw, ih);

  const machine = $('machine');
  row(machine, 0, 'pointer', `(${s.ix}, ${s.iy}) ${kArrows[s.id] || ''} ${kDirections[s.id] || s.id}`);
  row(machine, 1, 'next', `'${cellChar(k._browserGridCell(s.ix, s.iy))}'`, 'the cell under the pointer');
  row(machine, 2, 'last', instr >= 32 && instr < 127 ? `'${String.fromCharCode(instr)}'` : String(instr),
      'the instruction run last (instr)');
  row(machine, 3, 'mode', kModes[k._browserMachine(M.im)] || String(k._browserMachine(M.im)));
  row(machine, 4, 'literal', k._browserMachine(M.dc) === 1 ? 'none' : 'in progress');
  row(machine, 5, 'ticks', String(s.ticks), 'instructions counted by the machine');
  row(machine, 6, 'run', String(s.executed), 'instructions run since Run (64-bit, never wraps)');
  row(machine, 7, 'debug mode', String(k._browserMachine(M.debugMode)));

  const stack = $('stack');
  for (let i = 0; i < kStackShown; ++i)
    row(stack, i, i === 0 ? 'top' : `-${i}`, formatValue(s.tops[i]),
        `slot ${(s.sp - i + 1048576) % 1048576}`);
  setText($('stack-info'), `sp ${s.sp}`);

  const registers = $('registers');
  for (let r = 0; r <= 12; ++r)
    row(registers, r, `${r}`, `${formatValue(k._browserRegister(r))}  ${kRegisterMeaning[r]}`);
  const rp = k._browserMachine(M.rp);
  row(registers, 13, 'rp', `${rp} → ${formatValue(k._browserRegister(rp))}`, 'the current register');

  // A speed change at full speed reaches the runner through a pause, continued here.
  if (resumeWhenPaused && s.paused) {
    resumeWhenPaused = false;
    control(C.resume);
    s.paused = false;
  }
  const status = runStatus(s, run);
  setText($('debug-state'), status.text);
  showStatus($('status'), status);
  if (pausedMarks) pausedMarks(s.paused && !s.atLimit ? s : null, [...breakpoints]);
  renderTimeline(s.paused);
}

// Asked for when the speed changes while the runner runs unlimited: it takes a new speed only
// between two of its runs, so the change pauses it, and the next refresh continues it.
let resumeWhenPaused = false;

function changeSpeed() {
  const perFrame = Number($('speed').value);
  const k = api();
  if (!k) return;
  const wasFull = k.korvaneSpeed === undefined || k.korvaneSpeed === 0;
  k.korvaneSpeed = perFrame;
  control(C.perFrame, perFrame);
  if (wasFull && perFrame > 0 && k._browserControl(R.paused) === 0) {
    control(C.pause);
    resumeWhenPaused = true;
  }
}

// Told of the pointer, its direction and the breakpoints while paused (null otherwise), for the
// editor's marks.
let pausedMarks = null;

export function onPausedMarks(show) {
  pausedMarks = show;
}

export function refreshDebugger(current) {
  run = current;
  render();
}

export function clearDebugger() {
  run = null;
  if (pausedMarks) pausedMarks(null, []);
  gridView = null;
  focusCell = null;
  for (const id of ['grid', 'machine', 'stack', 'registers']) $(id).replaceChildren();
  for (const id of ['grid-info', 'grid-focus', 'stack-info', 'debug-state']) $(id).textContent = '';
  clearTimeline();
}

export function clearBreakpoints() {
  breakpoints.clear();
}

// Settings the run starts with, before the program loads: the page's own (breakpoints,
// speed) and the address's (?pause starts paused, ?steps=N stops at N instructions).
export function debuggerOptions(config, params) {
  learnNumbers(config);
  config.korvaneSpeed = Number($('speed').value);
  const set = (what, value) => config._browserSetControl(what, value);
  for (const b of breakpoints) set(C.breakpoint, b);
  set(C.perFrame, Number($('speed').value));
  timelineOptions(config);
  if (params.has('pause')) set(C.pause);
  const steps = Number(params.get('steps'));
  if (Number.isSafeInteger(steps) && steps > 0) set(C.stopAt, steps);
}

export function setupDebugger() {
  $('pause').addEventListener('click', () => {
    resumeWhenPaused = false;
    control(C.pause);
  });
  $('continue').addEventListener('click', () => control(C.resume));
  $('step').addEventListener('click', () => control(C.step));
  $('step-r').addEventListener('click', () => control(C.stepToR));
  $('speed').addEventListener('change', changeSpeed);
  $('grid').addEventListener('click', (e) => {
    const cell = e.target.closest('span.cell');
    if (!cell) return;
    focusCell = { x: Number(cell.dataset.x), y: Number(cell.dataset.y) };
    toggleBreakpoint(focusCell.x, focusCell.y);
  });
  $('grid').addEventListener('keydown', gridKey);
  $('grid').addEventListener('focus', gridFocused);
  $('grid').addEventListener('blur', () => render());
  setupTimeline();
  window.korvaneDebugger = { snapshot, itemNumbers };
  window.korvane = { debugger: debuggerHandle() };
  // Titles made before the help arrived are made again.
  helpReady.then(() => {
    gridView = null;
  });
}
