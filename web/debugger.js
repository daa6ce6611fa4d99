// The debugger panel: it reads the machine that runs, in the instance's memory, through the
// accessors of src/shell/browser_debug.cpp, and steers the run through its controls (pause,
// continue, one step, up to the next R, instructions per frame, breakpoints). It refreshes
// about 15 times a second.

// Item numbers of browserMachine and browserSetControl / browserControl.
const M = { ix: 0, iy: 1, id: 2, sp: 3, rp: 4, ticks: 5, iw: 6, ih: 7, im: 8, dc: 9, instr: 10,
            debugMode: 11 };
const C = { pause: 0, resume: 1, step: 2, stepToR: 3, perFrame: 4, stopAt: 5, breakpoint: 6,
            paused: 7, atLimit: 8, executed: 9 };

const kRefreshMs = 66;
const kGridColumns = 64;
const kGridRows = 16;
const kStackShown = 16;
const kDirections = ['up', 'right', 'down', 'left'];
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
let lastRefresh = 0;
let gridKey = '';

function api() {
  return run && run.config && run.config._browserMachine ? run.config : null;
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

function row(table, name, value, title) {
  const tr = document.createElement('tr');
  const a = document.createElement('td');
  a.className = 'name';
  a.textContent = name;
  const b = document.createElement('td');
  b.textContent = value;
  if (title) tr.title = title;
  tr.append(a, b);
  table.appendChild(tr);
}

// The part of the grid around the pointer: all of it when it fits.
function renderGrid(k, ix, iy, iw, ih) {
  const cols = Math.min(iw, kGridColumns);
  const rows = Math.min(ih, kGridRows);
  const x0 = Math.max(0, Math.min(ix - (cols >> 1), iw - cols));
  const y0 = Math.max(0, Math.min(iy - (rows >> 1), ih - rows));
  const cells = [];
  for (let y = y0; y < y0 + rows; ++y)
    for (let x = x0; x < x0 + cols; ++x) cells.push(k._browserGridCell(x, y));
  const key = [ix, iy, iw, ih, x0, y0, cells.join(','), [...breakpoints].join(',')].join('|');
  if (key === gridKey) return;
  gridKey = key;
  const grid = $('grid');
  grid.replaceChildren();
  let i = 0;
  for (let y = y0; y < y0 + rows; ++y) {
    for (let x = x0; x < x0 + cols; ++x) {
      const span = document.createElement('span');
      span.className = 'cell';
      span.dataset.x = String(x);
      span.dataset.y = String(y);
      const code = cells[i++];
      span.textContent = cellChar(code);
      span.title = `(${x}, ${y}) code ${code}`;
      if (breakpoints.has(x * 1024 + y)) span.classList.add('bp');
      if (x === ix && y === iy) span.classList.add('pc');
      grid.appendChild(span);
    }
    grid.appendChild(document.createTextNode('\n'));
  }
  $('grid-info').textContent = `${iw} × ${ih}, showing (${x0}, ${y0}) to ` +
    `(${x0 + cols - 1}, ${y0 + rows - 1})`;
}

export function snapshot() {
  const k = api();
  if (!k) return null;
  const tops = [];
  for (let i = 0; i < kStackShown; ++i) tops.push(k._browserStackValue(i));
  return { ix: k._browserMachine(M.ix), iy: k._browserMachine(M.iy), id: k._browserMachine(M.id),
           sp: k._browserMachine(M.sp), ticks: k._browserMachine(M.ticks), tops,
           paused: k._browserControl(C.paused) !== 0, atLimit: k._browserControl(C.atLimit) !== 0,
           executed: k._browserControl(C.executed) };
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
  machine.replaceChildren();
  row(machine, 'pointer', `(${s.ix}, ${s.iy}) ${kArrows[s.id] || ''} ${kDirections[s.id] || s.id}`);
  row(machine, 'next', `'${cellChar(k._browserGridCell(s.ix, s.iy))}'`, 'the cell under the pointer');
  row(machine, 'last', instr >= 32 && instr < 127 ? `'${String.fromCharCode(instr)}'` : String(instr),
      'the instruction run last (instr)');
  row(machine, 'mode', kModes[k._browserMachine(M.im)] || String(k._browserMachine(M.im)));
  row(machine, 'literal', k._browserMachine(M.dc) === 1 ? 'none' : 'in progress');
  row(machine, 'ticks', String(s.ticks), 'instructions counted by the machine');
  row(machine, 'run', String(s.executed), 'instructions run since Run');
  row(machine, 'debug mode', String(k._browserMachine(M.debugMode)));

  const stack = $('stack');
  stack.replaceChildren();
  for (let i = 0; i < kStackShown; ++i)
    row(stack, i === 0 ? 'top' : `-${i}`, formatValue(s.tops[i]),
        `slot ${(s.sp - i + 1048576) % 1048576}`);
  $('stack-info').textContent = `sp ${s.sp}`;

  const registers = $('registers');
  registers.replaceChildren();
  for (let r = 0; r <= 12; ++r)
    row(registers, `${r}`, `${formatValue(k._browserRegister(r))}  ${kRegisterMeaning[r]}`);
  const rp = k._browserMachine(M.rp);
  row(registers, 'rp', `${rp} → ${formatValue(k._browserRegister(rp))}`, 'the current register');

  let state = 'running';
  if (run.ended !== null) state = `ended (status ${run.ended})`;
  else if (run.stoppedAt || run.config.korvaneStopped) state = 'stopped';
  else if (s.atLimit) state = `stopped at the limit of ${s.executed} instructions`;
  else if (s.paused) state = 'paused';
  $('debug-state').textContent = state;
  $('status').textContent = s.atLimit ? `stopped at ${s.executed} instructions` : state;
}

export function refreshDebugger(current) {
  run = current;
  const now = performance.now();
  if (now - lastRefresh < kRefreshMs) return;
  lastRefresh = now;
  render();
}

export function clearDebugger() {
  run = null;
  gridKey = '';
  for (const id of ['grid', 'machine', 'stack', 'registers']) $(id).replaceChildren();
  for (const id of ['grid-info', 'stack-info', 'debug-state']) $(id).textContent = '';
}

export function clearBreakpoints() {
  breakpoints.clear();
}

// Settings the run starts with, before the program loads: the page's own (breakpoints,
// speed) and the address's (?pause starts paused, ?steps=N stops at N instructions).
export function debuggerOptions(config, params) {
  const set = (what, value) => config._browserSetControl(what, value);
  for (const b of breakpoints) set(C.breakpoint, b);
  set(C.perFrame, Number($('speed').value));
  if (params.has('pause')) set(C.pause);
  const steps = Number(params.get('steps'));
  if (Number.isSafeInteger(steps) && steps > 0) set(C.stopAt, steps);
}

export function setupDebugger() {
  $('pause').addEventListener('click', () => control(C.pause));
  $('continue').addEventListener('click', () => control(C.resume));
  $('step').addEventListener('click', () => control(C.step));
  $('step-r').addEventListener('click', () => control(C.stepToR));
  $('speed').addEventListener('change', () => control(C.perFrame, Number($('speed').value)));
  $('grid').addEventListener('click', (e) => {
    const cell = e.target.closest('span.cell');
    if (!cell) return;
    const b = Number(cell.dataset.x) * 1024 + Number(cell.dataset.y);
    if (breakpoints.has(b)) breakpoints.delete(b);
    else breakpoints.add(b);
    control(C.breakpoint, b);
    gridKey = '';
    render();
  });
  window.korvaneDebugger = { snapshot };
}
