// The debugger from the browser's console, `korvane.debugger`: the panel's actions for tests
// and power users. Each action asks the running instance as the panel's buttons do and returns
// a promise of the state it lands on, once the run is paused there; state() answers at once.
import {
  debugAccess, hasControl, historyOf, machineState, runItem, setControl,
} from './debug_items.js';
import { previousRedraw } from './timeline.js';

// Long enough for a step back across a whole run on a loaded machine; a wait for a key never
// ends on its own, so the promise says so rather than hanging.
const kSettleMs = 30000;

function access() {
  const a = debugAccess();
  if (!a) throw new Error('korvane.debugger: no program is running (press Run first)');
  return a;
}

function needHistory(a, what) {
  if (!hasControl(a, what) || !historyOf(a))
    throw new Error(`korvane.debugger: ${what} needs the run's history, which is not kept`);
  return historyOf(a);
}

function wholeCount(n, what) {
  if (!Number.isSafeInteger(n) || n < 0)
    throw new Error(`korvane.debugger: ${what} takes a whole number of instructions, not ${n}`);
  return n;
}

// Resolves with the state once `done(count)` holds with the run paused, or, when `done` is
// null (a target the page cannot know), once the paused count has stayed put for a few polls.
async function settle(what, done) {
  const started = performance.now();
  let stable = 0;
  let last = NaN;
  for (;;) {
    const a = access();
    const count = runItem(a, 'executed');
    const paused = runItem(a, 'paused') !== 0;
    stable = paused && count === last ? stable + 1 : 0;
    last = count;
    if (paused && (done ? done(count) : stable >= 5)) return machineState(a);
    if (performance.now() - started > kSettleMs)
      throw new Error(`korvane.debugger: ${what} did not finish (${runStatusWord(a)})`);
    await new Promise((resolve) => setTimeout(resolve, 4));
  }
}

function runStatusWord(a) {
  if (runItem(a, 'atLimit') !== 0) return 'the run is at its step limit';
  const wait = a.waits[runItem(a, 'wait')];
  return wait && wait !== 'none' ? `the program waits: ${wait}` : 'the run did not pause';
}

async function pause() {
  const a = access();
  setControl(a, 'pause');
  return settle('pause', () => true);
}

// n single steps, each waited for; through the history's seek when the engine has one.
async function step(n = 1) {
  wholeCount(n, 'step');
  let a = access();
  const target = runItem(a, 'executed') + n;
  if (n > 1 && hasControl(a, 'seek') && historyOf(a)) {
    setControl(a, 'seek', target);
    return settle(`step(${n})`, (count) => count === target);
  }
  let state = machineState(a);
  for (let i = 0; i < n; ++i) {
    a = access();
    const before = runItem(a, 'executed');
    setControl(a, 'step');
    state = await settle('step', (count) => count > before);
  }
  return state;
}

async function back(n = 1) {
  wholeCount(n, 'back');
  const a = access();
  const h = needHistory(a, 'back');
  const target = Math.max(h.start, runItem(a, 'executed') - n);
  setControl(a, 'back', n);
  return settle(`back(${n})`, (count) => count === target);
}

async function seek(count) {
  wholeCount(count, 'seek');
  const a = access();
  const h = needHistory(a, 'seek');
  const target = Math.max(h.start, count);
  setControl(a, 'seek', target);
  return settle(`seek(${count})`, (now) => now === target);
}

async function backToRedraw() {
  const a = access();
  const h = needHistory(a, 'backToRedraw');
  const counts = [];
  for (let i = 0; i < h.redrawMarks; ++i) counts.push(a.k._browserRedrawMark(i));
  const target = previousRedraw(counts, runItem(a, 'executed'));
  setControl(a, 'backToRedraw');
  return settle('backToRedraw()', target === null ? null : (count) => count === target);
}

function state() {
  return machineState(access());
}

export function debuggerHandle() {
  return Object.freeze({ pause, step, back, backToRedraw, seek, state });
}
