// The run's timeline and the steps back: Step back, Back to R, Back to breakpoint, and a bar
// over the instructions the history can reach, with the R frames marked, to scrub to any of
// them. The engine does the going back (it restores a checkpoint and replays the inputs it
// logged); the page only asks for a count and shows the moment it lands on. A resume from the
// past forks the run, dropping the later history: the page says so when the fork count grows.
import {
  debugAccess, learnItems, hasControl, historyOf, setControl, keepHistory,
} from './debug_items.js';

const $ = (id) => document.getElementById(id);

// The R frames' counts, read from the instance only as far as they grew, and read whole
// again when a fork or the thinning of old history changed them.
const marks = { counts: [], forks: -1, start: -1 };
let forksSeen = null;
let pastAt = null; // the count of the last moment shown before the history's end
let dragging = false;
// The count the bar last asked for and when: the bar keeps showing it until the run lands
// there, so a key pressed meanwhile moves on from it rather than from where the run was.
let asked = null;
const kAskPatienceMs = 2000;

function readMarks(a, h) {
  const known = Math.max(0, Math.floor(h.redrawMarks));
  if (h.forks !== marks.forks || h.start !== marks.start || known < marks.counts.length) {
    marks.counts = [];
    marks.forks = h.forks;
    marks.start = h.start;
  }
  for (let i = marks.counts.length; i < known; ++i) marks.counts.push(a.k._browserRedrawMark(i));
  return marks.counts;
}

// The last R frame before `count`, or null.
export function previousRedraw(counts, count) {
  let lo = 0;
  let hi = counts.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (counts[mid] < count) lo = mid + 1;
    else hi = mid;
  }
  return lo > 0 ? counts[lo - 1] : null;
}

function drawMarks(counts, h) {
  const canvas = $('timeline-marks');
  const width = Math.max(1, Math.round(canvas.clientWidth * (window.devicePixelRatio || 1)));
  if (canvas.width !== width) canvas.width = width;
  const g = canvas.getContext('2d');
  g.clearRect(0, 0, canvas.width, canvas.height);
  g.fillStyle = '#f0b429';
  const span = Math.max(1, h.end - h.start);
  let last = -1;
  for (const c of counts) {
    const x = Math.min(width - 1, Math.floor(((c - h.start) / span) * (width - 1)));
    if (x === last) continue;
    g.fillRect(x, 0, 1, canvas.height);
    last = x;
  }
}

function setText(node, text) {
  if (node.textContent !== text) node.textContent = text;
}

// A paused moment before the history's end, the one a resume would fork from.
export function notePaused(a) {
  const h = historyOf(a);
  const count = a.k._browserControl(a.run.executed);
  if (h) pastAt = count < h.end ? count : null;
}

function tellFork(h, count, paused) {
  if (forksSeen !== null && h.forks > forksSeen) {
    $('fork-notice').textContent = pastAt !== null
      ? `Resumed from instruction ${pastAt}: the run forked there, and its later history was ` +
        'dropped.'
      : 'Resumed from an earlier moment: the run forked there, and its later history was dropped.';
    $('fork-notice').hidden = false;
  }
  forksSeen = h.forks;
  if (paused) pastAt = count < h.end ? count : null;
}

function disable(said) {
  for (const id of ['back-step', 'back-r', 'back-bp', 'timeline-range']) $(id).disabled = true;
  setText($('timeline-info'), said);
}

// Follows the run: called at each refresh of the panel.
export function renderTimeline(paused) {
  const a = debugAccess();
  const h = historyOf(a);
  const box = $('timeline');
  // Shown before a run too, so the history can be turned off before a program starts.
  box.hidden = a !== null && !hasControl(a, 'history');
  if (!h || box.hidden) {
    disable(a === null || box.hidden ? '' : 'no history kept');
    return;
  }
  const count = a.k._browserControl(a.run.executed);
  const counts = readMarks(a, h);
  const range = $('timeline-range');
  range.disabled = false;
  range.min = String(h.start);
  range.max = String(h.end);
  if (asked && (count === asked.count || performance.now() - asked.at > kAskPatienceMs)) asked = null;
  if (!dragging && !asked) range.value = String(count);
  const spoken = `instruction ${range.value}`;
  if (range.getAttribute('aria-valuetext') !== spoken) range.setAttribute('aria-valuetext', spoken);
  drawMarks(counts, h);
  $('back-step').disabled = count <= h.start;
  $('back-r').disabled = previousRedraw(counts, count) === null;
  $('back-bp').disabled = count <= h.start;
  const past = count < h.end ? `, ${h.end - count} before the latest (going on forks the run)` : '';
  setText($('timeline-info'), `instruction ${count} of ${h.start} to ${h.end}${past}; ` +
    `${counts.length} R frame${counts.length === 1 ? '' : 's'}`);
  tellFork(h, count, paused);
}

export function clearTimeline() {
  marks.counts = [];
  marks.forks = -1;
  forksSeen = null;
  pastAt = null;
  asked = null;
  $('fork-notice').hidden = true;
  disable('');
  $('timeline').hidden = false;
}

// Before the program loads: the history is kept when asked for.
export function timelineOptions(config) {
  const a = { k: config, ...learnItems(config) };
  keepHistory(a, $('keep-history').checked);
}

function ask(name, value = 0) {
  const a = debugAccess();
  $('fork-notice').hidden = true;
  setControl(a, name, value);
}

export function setupTimeline() {
  $('back-step').addEventListener('click', () => ask('back', 1));
  $('back-r').addEventListener('click', () => ask('backToRedraw'));
  $('back-bp').addEventListener('click', () => ask('backToBreakpoint'));
  $('keep-history').addEventListener('change', () => {
    $('fork-notice').hidden = true;
    keepHistory(debugAccess(), $('keep-history').checked);
  });
  const range = $('timeline-range');
  range.addEventListener('pointerdown', () => { dragging = true; });
  range.addEventListener('pointerup', () => { dragging = false; });
  range.addEventListener('input', () => {
    asked = { count: Number(range.value), at: performance.now() };
    ask('seek', asked.count);
  });
}
