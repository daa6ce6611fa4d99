// The run's machine and controls as the debugger's parts reach them: the item numbers the
// instance gives by name (browserItemNames, one list in src/shell/browser_debug.cpp), the
// controls, and the machine's state at this moment. The panel, the timeline and the console
// handle all read through here, so they agree on what a name means.
import { currentRun } from './runner.js';

export function itemNumbers(k) {
  const heap = k.HEAPU8;
  let end = k._browserItemNames();
  const start = end;
  while (heap[end] !== 0) ++end;
  const lists = {};
  for (const part of new TextDecoder().decode(heap.subarray(start, end)).split(';')) {
    const [kind, names] = part.split(':');
    if (names !== undefined) lists[kind] = names.split(',').filter((n) => n !== '');
  }
  const numbered = (names) => Object.fromEntries((names || []).map((n, i) => [n, i]));
  return { machine: numbered(lists.machine), control: numbered(lists.control),
           run: numbered(lists.run), waits: lists.wait || [] };
}

// The instance's items, learnt once per instance.
export function learnItems(k) {
  if (!k.korvaneItems) k.korvaneItems = itemNumbers(k);
  return k.korvaneItems;
}

// The running instance with its item numbers, or null before it is up.
export function debugAccess() {
  const r = currentRun();
  const k = r && r.config && r.config._browserMachine ? r.config : null;
  return k ? { k, ...learnItems(k) } : null;
}

// Whether the instance has the control or run item `name` (an older engine lacks some).
export function hasControl(a, name) {
  return a !== null && a.control[name] !== undefined;
}

export function hasRunItem(a, name) {
  return a !== null && a.run[name] !== undefined;
}

export function setControl(a, name, value = 0) {
  if (hasControl(a, name)) a.k._browserSetControl(a.control[name], value);
}

export function runItem(a, name) {
  return hasRunItem(a, name) ? a.k._browserControl(a.run[name]) : 0;
}

export const kDirections = ['up', 'right', 'down', 'left'];
export const kStackShown = 16;
export const kRegistersShown = 13;

// Whether the page asked the instance to keep a history: once detached, its figures are those
// of a history it no longer has.
let historyKept = true;

export function keepHistory(a, kept) {
  historyKept = kept;
  setControl(a, 'history', kept ? 1 : 0);
}

// The history the instance keeps of this run, or null when it keeps none: the counts it can
// go back to, the R frames it knows (their counts, oldest first) and how often a resume from
// the past has dropped later history.
export function historyOf(a) {
  if (!historyKept || !hasRunItem(a, 'historyEnd') || !hasRunItem(a, 'historyStart')) return null;
  const start = runItem(a, 'historyStart');
  const end = runItem(a, 'historyEnd');
  if (end < start) return null;
  return { start, end, redrawMarks: runItem(a, 'redrawMarks'), forks: runItem(a, 'forks') };
}

// The machine at this moment, in the count of the history (the run item `executed`).
export function machineState(a) {
  const m = (name) => a.k._browserMachine(a.machine[name]);
  const stack = [];
  for (let i = 0; i < kStackShown; ++i) stack.push(a.k._browserStackValue(i));
  const registers = [];
  for (let r = 0; r < kRegistersShown; ++r) registers.push(a.k._browserRegister(r));
  const id = m('id');
  return { x: m('ix'), y: m('iy'), direction: kDirections[id] || String(id),
           count: runItem(a, 'executed'), sp: m('sp'), rp: m('rp'), stack, registers,
           paused: runItem(a, 'paused') !== 0 };
}
