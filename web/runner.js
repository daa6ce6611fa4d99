// Running a program: each run gets a frame of its own (runner.html) with a fresh instance of
// the interpreter, so a stopped program and everything its instance holds go when the next
// run replaces the frame. The program and the bundled files are written into the instance's
// file system before main, which loads /program.txt as the menu's Load Code File would.
import { compiledInterpreter, loadRunner } from './assets.js';

let current = null;

function writeFiles(fs, program, files) {
  for (const [path, bytes] of files) {
    const dir = path.slice(0, path.lastIndexOf('/'));
    if (dir) {
      try { fs.mkdirTree(dir); } catch (e) { /* already there */ }
    }
    fs.writeFile(path, bytes);
  }
  fs.writeFile('/program.txt', program);
}

// The key that gives the keyboard back to the page. A program reads typed characters, Escape
// and, in a key wait, any key; F6 types nothing, and it is taken before the interpreter's
// own listeners see it, so no program can read it.
export const kLeaveKey = 'F6';

function takeLeaveKey(win, leave) {
  const take = (e) => {
    if (e.key !== kLeaveKey) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    if (e.type === 'keydown' && leave) leave();
  };
  for (const type of ['keydown', 'keypress', 'keyup']) win.addEventListener(type, take, true);
}

// Every picture the interpreter puts onto its canvas (a whole one, as SDL's update does) goes
// to run.onPicture(imageData) when it is set, for a recording.
function watchPictures(win, run) {
  const proto = win.CanvasRenderingContext2D.prototype;
  const put = proto.putImageData;
  proto.putImageData = function putAndTell(image, dx, dy, ...rest) {
    put.call(this, image, dx, dy, ...rest);
    if (run.onPicture && this.canvas === run.canvas && dx === 0 && dy === 0 && rest.length === 0 &&
        image.width === this.canvas.width && image.height === this.canvas.height)
      run.onPicture(image);
  };
}

// Starts `program` (bytes) in a new frame inside `box`. `hooks.beforeMain(module)` runs once
// the instance is up and before the program loads; `hooks.ended(status)` when it exits;
// `hooks.failed(error)` when the interpreter cannot start; `hooks.leave()` when the leave key
// is pressed in the window. Rejects when the interpreter cannot be had.
export async function startRun(box, program, files, hooks) {
  stopRun();
  const frame = document.createElement('iframe');
  frame.className = 'screen-frame';
  frame.title = 'Korvane window';
  box.replaceChildren(frame);
  const run = { frame, canvas: null, module: null, config: null, ended: null,
                stopAskedAt: 0, stoppedAt: 0, onPicture: null };
  current = run;
  await loadRunner(frame);
  const interpreter = await compiledInterpreter();
  if (current !== run) return null;
  const win = frame.contentWindow;
  takeLeaveKey(win, hooks.leave);
  watchPictures(win, run);
  run.canvas = win.document.getElementById('screen');
  // The page's styles cannot see focus inside the frame: the box around it is marked instead.
  run.canvas.addEventListener('focus', () => box.classList.add('has-keyboard'));
  run.canvas.addEventListener('blur', () => box.classList.remove('has-keyboard'));
  run.config = {
    canvas: run.canvas,
    arguments: ['/program.txt'],
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    preRun: [(module) => writeFiles(module.FS, program, files)],
    onRuntimeInitialized() {
      if (hooks.beforeMain) hooks.beforeMain(run.config);
    },
    onExit(status) {
      run.ended = status;
      if (hooks.ended) hooks.ended(status);
    },
    onStopped() {
      if (!run.stoppedAt) run.stoppedAt = performance.now();
    },
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(interpreter, imports).then((instance) => receive(instance))
        .catch((e) => hooks.failed && hooks.failed(e));
      return {};
    },
  };
  run.module = run.config;
  await win.createKorvane(run.config);
  run.canvas.focus();
  return run;
}

// The program stays where it is: the instance is never woken again.
export function stopRun() {
  if (!current || !current.config || current.config.korvaneStopped) return;
  current.stopAskedAt = performance.now();
  current.config.korvaneStopped = true;
}

export function clearRun(box, idle) {
  stopRun();
  current = null;
  box.replaceChildren(idle);
}

export function currentRun() {
  return current;
}
