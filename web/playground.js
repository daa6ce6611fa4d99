// The playground page: the editor, the program menu, Run, Stop, Reset, Share, the window with
// its caption, and the debugger panel. Everything that comes from a link, a paste or the
// browser's storage is data: it reaches the page through value and textContent only.
import { setupEditor, editorText, setEditorText, markPaused } from './editor.js';
import { encodeProgram, decodeProgram, holdsProgram } from './share.js';
import { startRun, stopRun, clearRun, currentRun, kLeaveKey } from './runner.js';
import { setupCapture, runReplaced } from './capture_controls.js';
import {
  setupDebugger, debuggerOptions, refreshDebugger, clearDebugger, clearBreakpoints, onPausedMarks,
} from './debugger.js';

const kStorageKey = 'korvane.program';
const kDefaultProgram = 'korvane.txt';
const $ = (id) => document.getElementById(id);

const params = new URLSearchParams(location.search);
let programNames = [];
const programFiles = new Map(); // path in the file system -> bytes
let idle = null;

function showMessage(text) {
  const box = $('message');
  box.textContent = text;
  box.hidden = text === '';
}

function setStatus(text) {
  $('status').textContent = text;
}

function remember(text) {
  try {
    localStorage.setItem(kStorageKey, text);
  } catch (e) {
    // Storage full or refused: the program simply is not kept.
  }
}

function stored() {
  try {
    return localStorage.getItem(kStorageKey);
  } catch (e) {
    return null;
  }
}

async function loadPrograms() {
  const names = await (await fetch('programs/index.json')).json();
  programNames = names.filter((n) => typeof n === 'string' && /^[A-Za-z0-9_./-]+\.txt$/.test(n));
  const menu = $('programs');
  await Promise.all(programNames.map(async (name) => {
    const bytes = new Uint8Array(await (await fetch('programs/' + name)).arrayBuffer());
    programFiles.set('/' + name, bytes);
  }));
  for (const name of programNames) {
    const option = document.createElement('option');
    option.value = name;
    option.textContent = name;
    menu.appendChild(option);
  }
}

function programText(name) {
  return new TextDecoder().decode(programFiles.get('/' + name) || new Uint8Array());
}

async function run() {
  const text = editorText();
  remember(text);
  showMessage('');
  clearDebugger();
  setStatus('running');
  runReplaced();
  const box = $('screen-box');
  const started = await startRun(box, new TextEncoder().encode(text), programFiles, {
    beforeMain: (module) => debuggerOptions(module, params),
    ended: (status) => setStatus(`ended with exit status ${status}`),
    leave: () => $('pause').focus(),
  });
  $('hint').textContent = `The window has the keyboard: ${kLeaveKey} gives it back to the page ` +
    '(Tab and every other key go to the program); Escape opens the program\'s menu.';
  if (started) window.korvaneRun = started; // for tests and the console
}

function stop() {
  const r = currentRun();
  if (!r || r.ended !== null) return;
  stopRun();
  setStatus('stopped');
}

function reset() {
  runReplaced();
  clearRun($('screen-box'), idle);
  clearDebugger();
  clearBreakpoints();
  $('caption').textContent = 'Korvane - Hit esc for menu';
  setStatus('');
}

async function share() {
  const link = new URL(location.href);
  link.search = '';
  link.hash = await encodeProgram(editorText());
  $('share-link').value = link.href;
  $('share-box').hidden = false;
  $('share-link').select();
}

// A link's program replaces the editor's and runs; one that does not decode leaves the editor
// as it was. Returns whether a program was taken from the link.
async function openFragment() {
  const fragment = location.hash.slice(1);
  if (fragment === '') return false;
  if (!holdsProgram(fragment)) {
    showMessage('This link holds no program: its part after "#" should begin with "program=".');
    return false;
  }
  try {
    const text = await decodeProgram(fragment);
    setEditorText(text);
    remember(text);
    showMessage('');
    return true;
  } catch (e) {
    showMessage('The program in this link could not be read: the link is damaged or cut ' +
                'short. The editor keeps the program it had.');
    return false;
  }
}

// The window at the largest whole-number scale that fits the pane, between 1 and 4, or scaled
// down to the pane's width when it is wider than the pane: never cut off.
function fitScreen(r) {
  if (!r || !r.canvas) return;
  const w = r.canvas.width;
  const h = r.canvas.height;
  const room = Math.max(64, $('screen-box').parentElement.clientWidth - 4);
  const scale = w > room ? room / w
    : Math.max(1, Math.min(4, Math.floor(room / w), Math.floor(720 / h)));
  const cw = `${w * scale}px`;
  const ch = `${h * scale}px`;
  if (r.canvas.style.width !== cw || r.canvas.style.height !== ch) {
    r.canvas.style.width = cw;
    r.canvas.style.height = ch;
    r.frame.style.width = cw;
    r.frame.style.height = ch;
  }
  r.scale = scale;
}

// The caption, the window's scale and the debugger follow the run on a timer rather than at
// every animation frame: a page that asks for every frame is laid out and painted at each
// hand-back of a busy program, time the program then does not get.
const kRefreshMs = 66;

function tick() {
  const r = currentRun();
  if (r && r.frame.contentDocument) {
    fitScreen(r);
    const title = r.frame.contentDocument.title;
    if (title && $('caption').textContent !== title) $('caption').textContent = title;
  }
  refreshDebugger(r);
  setTimeout(tick, kRefreshMs);
}

async function main() {
  idle = $('screen-idle');
  setupEditor({ area: $('code'), backdrop: $('backdrop'), cursorLine: $('cursor'),
                layoutLine: $('layout'), helpLine: $('help-line'), tip: $('help-tip') },
              (text) => remember(text));
  setupDebugger();
  onPausedMarks(markPaused);
  setupCapture(currentRun);
  $('run').addEventListener('click', run);
  $('stop').addEventListener('click', stop);
  $('reset').addEventListener('click', reset);
  $('share').addEventListener('click', share);
  $('share-copy').addEventListener('click', () => {
    $('share-link').select();
    navigator.clipboard?.writeText($('share-link').value).catch(() => {});
  });
  $('code').addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) {
      e.preventDefault();
      run();
    }
  });
  $('programs').addEventListener('change', () => {
    const name = $('programs').value;
    if (!name) return;
    setEditorText(programText(name));
    remember(editorText());
    $('programs').value = '';
    run();
  });
  await loadPrograms();
  const fromLink = await openFragment();
  if (!fromLink) {
    const kept = stored();
    if (kept === null || (params.has('program') && programFiles.has('/' + params.get('program'))))
      setEditorText(programText(params.get('program') || kDefaultProgram));
    else
      setEditorText(kept);
  }
  window.addEventListener('hashchange', async () => {
    if (await openFragment()) run();
  });
  setTimeout(tick, kRefreshMs);
  if (fromLink || params.has('run')) run();
  document.body.dataset.ready = 'true';
}

main();
