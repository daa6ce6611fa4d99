// The playground page: the editor, the program menu and the kept programs, Run, Stop, Reset,
// Share, Export page, Save PNG and Record GIF, the window with its caption, and the debugger
// panel. Everything that comes from a link, a paste or the browser's storage is data: it
// reaches the page through value and textContent only.
import { setupEditor, editorText, setEditorText, markPaused } from './editor.js';
import { decodeProgram, holdsProgram, shareLink, kProgramLimit, kLinkLimit } from './share.js';
import { startRun, stopRun, clearRun, currentRun, kLeaveKey } from './runner.js';
import { setupCapture, runReplaced } from './capture_controls.js';
import {
  setupDebugger, debuggerOptions, refreshDebugger, clearDebugger, clearBreakpoints, onPausedMarks,
} from './debugger.js';
import { loadProgramFiles, startProgram, inOneFile, kNoVectorsMessage } from './assets.js';
import { ownParts, assemblePage, download } from './export.js';
import {
  setupStorage, storedProgram, storedText, keepCurrent, dropStored, keptPrograms, keepReplaced,
  keptLabel,
} from './storage.js';

const kDefaultProgram = 'korvane.txt';
const $ = (id) => document.getElementById(id);

const params = new URLSearchParams(location.search);
let programFiles = new Map(); // path in the file system -> bytes
let idle = null;

function showMessage(text) {
  const box = $('message');
  box.textContent = text;
  box.hidden = text === '';
}

// A storage fault joins what the line already says instead of replacing it, so that a second
// message never hides the first; the same message again is not repeated.
function addMessage(text) {
  const box = $('message');
  const shown = box.hidden ? '' : box.textContent;
  if (shown.includes(text)) return;
  showMessage(shown ? `${shown} ${text}` : text);
}

// A fault nobody caught still reaches the user, not only the console.
function showFault(e) {
  const reason = e && e.message ? e.message : String(e);
  showMessage(`Something went wrong in the page: ${reason}`);
}

// A line about the kept programs, with buttons: `actions` are [label, procedure] pairs.
function showNotice(text, actions = []) {
  const buttons = actions.map(([label, act]) => {
    const button = document.createElement('button');
    button.textContent = label;
    button.addEventListener('click', () => {
      $('notice').hidden = true;
      act();
    });
    return button;
  });
  $('notice-text').textContent = text;
  $('notice-actions').replaceChildren(...buttons);
  $('notice').hidden = text === '';
}

function refreshKept() {
  const menu = $('kept');
  const options = keptPrograms().map((entry, i) => {
    const option = document.createElement('option');
    option.value = String(i);
    option.textContent = keptLabel(entry);
    return option;
  });
  menu.replaceChildren(menu.options[0], ...options);
  menu.disabled = options.length === 0;
}

function putProgram(text) {
  setEditorText(text);
  keepCurrent(text);
  followShare();
}

// Another program takes the editor's place: the one there goes to the kept list, and Undo
// brings it back. `what` names the new one for the notice.
function replaceProgram(text, what) {
  const previous = editorText();
  if (previous === text) return;
  const kept = previous.trim() !== '' && keepReplaced(previous);
  putProgram(text);
  refreshKept();
  const where = kept ? `Your previous program ("${keptLabel(keptPrograms()[0])}") is kept ` +
                       'in the kept programs.' : '';
  showNotice(`Opened ${what}. ${where}`, [['Undo', () => {
    putProgram(previous);
    showNotice('Undone: the editor holds your previous program again.');
  }]]);
}

function setStatus(text) {
  $('status').textContent = text;
}

// The example programs for the menu and the file system; without them the page still works.
async function loadPrograms() {
  try {
    const { files, failed } = await loadProgramFiles();
    programFiles = files;
    if (failed.length)
      showMessage(`Some example programs could not be loaded: ${failed.join(', ')}.`);
  } catch (e) {
    showMessage(`The example programs could not be loaded (${e.message}); the editor and Run ` +
                'work without them.');
  }
  const menu = $('programs');
  for (const path of programFiles.keys()) {
    const option = document.createElement('option');
    option.value = path.slice(1);
    option.textContent = path.slice(1);
    menu.appendChild(option);
  }
}

function programText(name) {
  return new TextDecoder().decode(programFiles.get('/' + name) || new Uint8Array());
}

async function run() {
  const text = editorText();
  showMessage('');
  keepCurrent(text);
  clearDebugger();
  setStatus('running');
  runReplaced();
  const box = $('screen-box');
  const started = await startRun(box, new TextEncoder().encode(text), programFiles, {
    beforeMain: (module) => debuggerOptions(module, params),
    ended: (status) => setStatus(`ended with exit status ${status}`),
    failed: (e) => {
      showMessage(`The interpreter could not start: ${e.message}`);
      setStatus('');
    },
    leave: () => $('pause').focus(),
  }).catch((e) => {
    // Trying again helps a failed fetch, never a browser without the vectors.
    showMessage(e.message === kNoVectorsMessage ? e.message : `${e.message}. Press Run to try again.`);
    setStatus('');
    return null;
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

function downloadProgram() {
  download('program.txt', new Blob([editorText()], { type: 'text/plain;charset=utf-8' }));
}

// Share's box shows the link for the editor's program, or, for one whose link would be too
// long to open, says so and offers the file. While open it follows later edits.
let shareMade = 0;

async function share() {
  const made = ++shareMade;
  const link = await shareLink(editorText(), location.href);
  if (made !== shareMade) return; // a later edit made a newer link
  const tooLong = link.length > kLinkLimit;
  $('share-link').value = tooLong ? '' : link;
  $('share-link').hidden = tooLong;
  $('share-copy').hidden = tooLong;
  $('share-copy').textContent = 'Copy';
  $('share-warning').hidden = !tooLong;
  $('share-warning').textContent = tooLong
    ? `A link to this program would be ${(link.length / 1048576).toFixed(1)} MiB, more than ` +
      'the 2 MiB browsers open: send the program as a file instead.' : '';
  $('share-download').hidden = !tooLong;
  const opening = $('share-box').hidden;
  $('share-box').hidden = false;
  if (opening && !tooLong) $('share-link').select();
}

let shareTimer = 0;

function followShare() {
  if ($('share-box').hidden) return;
  clearTimeout(shareTimer);
  shareTimer = setTimeout(() => share().catch(showFault), 250);
}

async function copyLink() {
  $('share-link').select();
  try {
    await navigator.clipboard.writeText($('share-link').value);
    $('share-copy').textContent = 'Copied';
  } catch (e) {
    $('share-copy').textContent = 'Copy failed: press Ctrl+C';
  }
}

const kRefusals = {
  'too-large': 'The program in this link is larger than 4 MiB, more than the 1024 × 1024 grid ' +
               'can hold, so it was not opened.',
  'empty': 'The program in this link is empty, so it was not opened.',
  'not-text': 'The program in this link is not UTF-8 text, which the editor cannot hold, so it ' +
              'was not opened.',
  'damaged': 'The program in this link could not be read: the link is damaged or cut short.',
};

// A link's program replaces the editor's (the old one kept, with Undo) and runs; one that is
// refused leaves the editor and the kept programs as they were. Returns whether a program was
// taken from the link.
async function openFragment() {
  const fragment = window.korvaneLinkFragment ?? location.hash.slice(1);
  delete window.korvaneLinkFragment;
  if (fragment === '') return false;
  if (!holdsProgram(fragment)) {
    showMessage('This link holds no program: its part after "#" should begin with "program=".');
    return false;
  }
  try {
    const text = await decodeProgram(fragment, kProgramLimit);
    showMessage('');
    replaceProgram(text, 'the program in the link');
    return true;
  } catch (e) {
    showMessage(`${kRefusals[e.kind] || kRefusals.damaged} The editor and the kept programs ` +
                'are unchanged.');
    return false;
  }
}

async function exportPage() {
  const button = $('export');
  button.disabled = true;
  try {
    const html = assemblePage(await ownParts(), editorText());
    download('korvane-page.html', new Blob([html], { type: 'text/html;charset=utf-8' }));
  } catch (e) {
    showMessage(`The page could not be exported: ${e.message}`);
  } finally {
    button.disabled = false;
  }
}

// The program the page opens with: the stored one unless it is over the cap, which is only
// offered to be dropped or downloaded.
function openStored() {
  const stored = storedProgram(kProgramLimit);
  if (stored && stored.unavailable)
    addMessage('This browser keeps nothing for this page (its storage is turned off): ' +
                'download your program to keep it.');
  if (stored && stored.tooLarge) {
    const size = (stored.tooLarge / 1048576).toFixed(1);
    showNotice(`The program kept in this browser is ${size} MiB, more than the 4 MiB a ` +
               'program can use, so it was not opened. Edits are not kept until you choose.',
               [['Download it', () => {
                 download('kept-program.txt', new Blob([storedText()], { type: 'text/plain' }));
                 openStored();
               }], ['Drop it', () => {
                 dropStored();
                 keepCurrent(editorText());
               }]]);
  }
  return stored && typeof stored.text === 'string' ? stored.text : null;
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
  setupEditor({ box: $('editor-box'), cursorLine: $('cursor'),
                layoutLine: $('layout'), helpLine: $('help-line'), tip: $('help-tip') },
              (text) => {
                keepCurrent(text);
                followShare();
              });
  // Storage faults go to the message line, so that they never take the place of an Undo. Set up
  // after the editor, so that as the page goes the editor hands over its last change first and
  // the storage then writes it.
  setupStorage(addMessage);
  setupDebugger();
  onPausedMarks(markPaused);
  setupCapture(currentRun);
  const act = (procedure) => () => procedure().catch(showFault);
  $('run').addEventListener('click', act(run));
  $('stop').addEventListener('click', stop);
  $('reset').addEventListener('click', reset);
  $('share').addEventListener('click', act(share));
  $('share-copy').addEventListener('click', act(copyLink));
  $('share-download').addEventListener('click', downloadProgram);
  $('export').addEventListener('click', act(exportPage));
  $('code').addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) {
      e.preventDefault();
      run().catch(showFault);
    }
  });
  $('programs').addEventListener('change', () => {
    const name = $('programs').value;
    if (!name) return;
    replaceProgram(programText(name), `the example ${name}`);
    $('programs').value = '';
    run().catch(showFault);
  });
  $('kept').addEventListener('change', () => {
    const entry = keptPrograms()[Number($('kept').value)];
    $('kept').value = '';
    if (entry) replaceProgram(entry.text, `the kept program "${keptLabel(entry)}"`);
  });
  await loadPrograms();
  refreshKept();
  // Only the user's own program is kept when something else opens: a fresh page's default
  // program is simply replaced.
  const own = openStored();
  const requested = params.get('program');
  const asked = startProgram() ?? (programFiles.has('/' + requested) ? programText(requested) : null);
  setEditorText(own ?? programText(kDefaultProgram));
  if (asked !== null) {
    if (own === null) putProgram(asked);
    else replaceProgram(asked, inOneFile ? 'the program of this page' : `the example ${requested}`);
  }
  const fromLink = await openFragment();
  window.addEventListener('hashchange', () => {
    openFragment().then((opened) => opened && run()).catch(showFault);
  });
  setTimeout(tick, kRefreshMs);
  if (fromLink || asked !== null && inOneFile || params.has('run')) run().catch(showFault);
  document.body.dataset.ready = 'true';
  performance.mark('korvane-ready'); // for the tests' and benchmarks' figures
}

window.addEventListener('unhandledrejection', (e) => showFault(e.reason));
window.addEventListener('error', (e) => showFault(e.error || e.message));
main().catch((e) => {
  showFault(e);
  document.body.dataset.ready = 'true';
});
