// The debugger from the browser's console, `korvane.debugger`: the panel's actions for tests
// and power users. Each action asks the running instance as the panel's buttons do and returns
// a promise of the state it lands on, once the run is paused there; state() answers at once.
import {
  debugAccess, hasControl, historyOf, machineState, runItem, setControl,
} from './debug_items.js';
import { previousRedraw, notePaused } from './timeline.js';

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
    if (paused && (done ? done(count) : stable >= 5)) {
      notePaused(a);
      return machineState(a);
    }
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

async function singleSteps(n) {
  let state = machineState(access());
  for (let i = 0; i < n; ++i) {
    const a = access();
    const before = runItem(a, 'executed');
    setControl(a, 'step');
    state = await settle('step', (count) => count > before);
  }
  return state;
}

// n instructions on: through the history as far as it has recorded (a replay, quicker than
// steps), then at full speed to the count, passing over breakpoints as steps do (a single step
// at a time where the instance cannot run to a count).
async function step(n = 1) {
  wholeCount(n, 'step');
  const a = access();
  const h = historyOf(a);
  const count = runItem(a, 'executed');
  const target = count + n;
  const replayed = h && hasControl(a, 'seek') ? Math.min(target, h.end) : count;
  if (replayed > count + 1) {
    setControl(a, 'seek', replayed);
    await settle(`step(${n})`, (now) => now === replayed);
  }
  const left = target - Math.max(replayed, count);
  if (left <= 1 || !hasControl(a, 'runTo')) return singleSteps(left);
  setControl(a, 'runTo', target);
  return settle(`step(${n})`, (now) => now === target);
}

async function back(n = 1) {
  wholeCount(n, 'back');
  const a = access();
  const h = needHistory(a, 'back');
  const target = Math.max(h.start, runItem(a, 'executed') - n);
  setControl(a, 'back', n);
  return settle(`back(${n})`, (count) => count === target);
}

// Anywhere the history reaches, back or forward.
async function seek(count) {
  wholeCount(count, 'seek');
  const a = access();
  const h = needHistory(a, 'seek');
  if (count < h.start || count > h.end)
    throw new Error(`korvane.debugger: seek(${count}) is outside the history, which reaches ` +
                    `${h.start} to ${h.end} (step(n) runs on past its end)`);
  setControl(a, 'seek', count);
  return settle(`seek(${count})`, (now) => now === count);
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
