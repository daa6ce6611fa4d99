// The page around the window, in Debian's Chromium, headless: the status line against what
// the program does, a speed change, the layout on a phone's screen and the key that leaves the
// window, the editor's hover help and paused marks, the captures against korvane-render, and
// the pass loop kept free of ASYNCIFY.
//
//   node page_test.mjs BUILD_WEB_DIR RENDERER [NAME ...]
//
// With names only the tests whose names contain one of them run.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import {
  root, openPage, machine, waitFor, waitForRun, typeIntoWindow, check, setEditor, testFile,
  expectCaretHelp, readPng, pictureDifference,
} from './browser.mjs';
import { readModule, callTree, instrumentedFunctions } from './wasm_calls.mjs';

const { GifReader, GifWriter } = createRequire(import.meta.url)('omggif');

const { build, renderer, test, run } = testFile('page_test.mjs');

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'korvane-page-'));

// korvane-render on `program`, with its options; returns its summary line.
function render(program, ...options) {
  const file = path.join(scratch, 'program.txt');
  fs.writeFileSync(file, program);
  return execFileSync(renderer, [file, ...options], { encoding: 'utf8' });
}

async function runProgram(page, program) {
  await setEditor(page, program);
  await page.locator('#run').click();
  await waitForRun(page);
}

const status = (page) => page.locator('#status').textContent();

async function expectStatus(page, pattern) {
  let last = '';
  try {
    await waitFor(`status ${pattern}`, async () => pattern.test(last = await status(page)), 10000);
  } catch (e) {
    throw new Error(`the status reads "${last}", not ${pattern}`);
  }
}

// What the status says while the program waits, as the program chose its wait.
test('status tells the wait', async (browser, url) => {
  const cases = [
    ['eE\n', /^waiting for a key$/],
    ['1IE\n', /^waiting for text$/],
    ['\nabc\n', /^showing a loader message$/],
    ['12+E\n', /^finished at E \(3, 0\) after 3 instructions in \d+ ms$/],
  ];
  for (const [program, pattern] of cases) {
    const page = await openPage(browser, url);
    await runProgram(page, program);
    await expectStatus(page, pattern);
    await page.context().close();
  }
});

// The end's count is the 64-bit total of a run at full speed, as the renderer counts it; a
// key ends the key wait and the status follows.
test('status at the end after a key wait', async (browser, url) => {
  // A key wait, then a countdown of 50000 turns (250000 instructions), then E.
  const source = "e50000v\n      '\n      w\n      ?\n      ;\n      E\n";
  const summary = render(source, '--keys', 'x');
  const expected = Number(/instructions: (\d+)/.exec(summary)[1]);
  const end = /at \((\d+),(\d+)\)/.exec(summary);
  const page = await openPage(browser, url);
  await runProgram(page, source);
  await expectStatus(page, /^waiting for a key$/);
  await typeIntoWindow(page, 'x');
  await expectStatus(page, new RegExp(`^finished at E \\(${end[1]}, ${end[2]}\\) after ${expected} ` +
                                      'instructions in \\d+ ms$'));
});

// The debugger's count is the 64-bit total: past 2^32 it still agrees with the loop's count of
// turns and the pointer (the machine's own 32-bit counter has wrapped by then).
test('instruction count passes 2^32', async (browser, url) => {
  const page = await openPage(browser, url);
  await runProgram(page, '>"v\n^ <\n');
  const snapshot = () => page.evaluate(() => window.korvaneDebugger.snapshot());
  await waitFor('2^32 instructions', async () => (await snapshot()).executed > 2 ** 32 + 6, 120000);
  await page.locator('#stop').click();
  await expectStatus(page, /^stopped$/);
  const s = await snapshot();
  // The cells in the order they run; the pointer is on the one to run next.
  const p = ['0,0', '1,0', '2,0', '2,1', '1,1', '0,1'].indexOf(`${s.ix},${s.iy}`);
  const expected = 6 * s.tops[0] - 4 + ((p + 4) % 6);
  check(s.executed === expected, `${s.executed} instructions, ${expected} for ${s.tops[0]} turns of the loop`);
  check(s.ticks < 2 ** 32 && s.ticks === s.executed % 2 ** 32, `ticks ${s.ticks}`);
});

// Pause, Stop and a speed change: each shows at once.
test('status of pause, stop and a speed change', async (browser, url) => {
  const page = await openPage(browser, `${url}?pause`);
  await runProgram(page, '>v\n^<\n');
  await expectStatus(page, /^paused at \(0, 0\)$/);
  await page.locator('#continue').click();
  await expectStatus(page, /^running$/);
  await page.locator('#speed').selectOption('1');
  await expectStatus(page, /^running$/);
  const counted = async () => page.evaluate(() => window.korvaneDebugger.snapshot().executed);
  const before = await counted();
  await page.waitForTimeout(500);
  const ran = (await counted()) - before;
  check(ran < 100, `${ran} instructions in half a second at 1 per frame`);
  await page.locator('#stop').click();
  await expectStatus(page, /^stopped$/);
});

// A phone's screen, 390 x 844 with touch: the panes stack, a program's 1600 x 1200 window is
// scaled down into its pane, the document is no wider than the screen, and every control
// can be touched.
test('phone screen fits', async (browser, url) => {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 },
                                             isMobile: true, hasTouch: true });
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.ready === 'true');
  await runProgram(page, '1600)u1200)lRE\n');
  await expectStatus(page, /^finished at E/);
  await waitFor('the debugger\'s grid', () => page.locator('#grid span.cell').count());
  await waitFor('the window scaled down', () => page.evaluate(() =>
    document.querySelector('iframe.screen-frame').getBoundingClientRect().width < 390));
  const layout = await page.evaluate(() => {
    const wide = [];
    for (const e of document.querySelectorAll('button, select, input, textarea, iframe, section')) {
      const r = e.getBoundingClientRect();
      if (r.width > 0 && (r.left < 0 || r.right > innerWidth)) wide.push(`${e.id || e.tagName} ${r.left}..${r.right}`);
    }
    const small = [...document.querySelectorAll('button, select, #grid span.cell')]
      .map((e) => [e.id, e.getBoundingClientRect()])
      .filter(([, r]) => r.width > 0 && (r.width < 40 || r.height < 39.5)).map(([id, r]) => `${id} ${r.width}x${r.height}`);
    const editor = document.getElementById('editor-box').getBoundingClientRect();
    const screen = document.getElementById('screen-box').getBoundingClientRect();
    return { width: document.documentElement.scrollWidth, wide, small,
             stacked: screen.top >= editor.bottom, canvas: window.korvaneRun.canvas.width };
  });
  check(layout.canvas === 1600, `the program's window is ${layout.canvas} wide`);
  check(layout.width <= 390, `the document is ${layout.width} px wide`);
  check(layout.wide.length === 0, `cut off: ${layout.wide.join(', ')}`);
  check(layout.small.length === 0, `under 40 px: ${layout.small.join(', ')}`);
  check(layout.stacked, 'the window is not below the editor');
});

// F6 gives the keyboard back to the page, visibly, and the program never sees it: its key
// wait goes on.
test('leave key leaves the window', async (browser, url) => {
  const page = await openPage(browser, url);
  await runProgram(page, 'eE\n');
  await expectStatus(page, /^waiting for a key$/);
  const hint = await page.locator('#hint').textContent();
  check(hint.includes('F6'), `Run's hint does not name the key: ${hint}`);
  const ringOf = (selector) => page.evaluate((s) => getComputedStyle(document.querySelector(s)).outlineStyle, selector);
  check(await page.evaluate(() => document.activeElement.tagName) === 'IFRAME', 'Run left the window without the keyboard');
  check(await ringOf('#screen-box') !== 'none', 'the window shows no focus');
  await page.keyboard.press('F6');
  await waitFor('the focus to leave', () => page.evaluate(() => document.activeElement.id === 'pause'));
  check(await ringOf('#pause') !== 'none', 'the control that took the focus shows none');
  await page.waitForTimeout(200);
  await expectStatus(page, /^waiting for a key$/);
});

// Pointing at a cell, in the editor or in the debugger's grid, names its instruction and its
// stack effect, as the rows give them.
test('hover help names the instruction', async (browser, url) => {
  const page = await openPage(browser, `${url}?pause`);
  await runProgram(page, '12+wE\n');
  const box = await page.locator('#code').boundingBox();
  const width = await page.evaluate(() => {
    const probe = document.createElement('span');
    probe.textContent = 'M'.repeat(100);
    document.getElementById('editor-box').appendChild(probe);
    const w = probe.getBoundingClientRect().width / 100;
    probe.remove();
    return w;
  });
  // The third character, '+', in the middle of its cell.
  await page.mouse.move(box.x + 8 + width * 2.5, box.y + 6 + 8);
  await waitFor('the help line', async () => /'\+' at \(2, 0\): add \( b a -- b\+a \)/.test(
    await page.locator('#help-line').textContent()));
  check(await page.locator('#help-tip').isVisible(), 'no tip by the mouse');
  // Without the mouse, as on a touch screen, the help follows the caret.
  await page.mouse.move(box.x + box.width + 200, box.y);
  await expectCaretHelp(page, 3, /'w' at \(3, 0\): duplicate/);
  await waitFor('the grid', () => page.locator('#grid [data-x="3"][data-y="0"]').count());
  await waitFor('the grid cell\'s help', async () => /duplicate/.test(
    await page.locator('#grid [data-x="3"][data-y="0"]').getAttribute('title')));
});

// While paused, the editor marks the pointer's cell with its direction, and the breakpoints;
// running on takes the marks away.
test('paused marks in the editor', async (browser, url) => {
  const page = await openPage(browser, `${url}?pause`);
  await runProgram(page, '1v\n2E\n');
  const marked = (cls) => page.evaluate((c) => [...document.querySelectorAll(`#editor-box .${c}`)]
    .map((e) => e.textContent).join(''), cls);
  await waitFor('the pointer mark', async () => (await marked('m-pc')) === '1');
  check(await marked('m-dir-1') === '1', 'the pointer does not show it goes right');
  await page.locator('#step').click();
  await page.locator('#step').click();
  await waitFor('the pointer to turn down', async () => (await marked('m-pc')) === 'E' &&
    (await marked('m-dir-2')) === 'E');
  await waitFor('the grid', () => page.locator('#grid [data-x="0"][data-y="1"]').count());
  await page.locator('#grid [data-x="0"][data-y="1"]').click();
  await waitFor('the breakpoint mark', async () => (await marked('m-bp')) === '2');
  await page.locator('#continue').click();
  await waitFor('the marks to go', async () => (await marked('m-pc')) === '' && (await marked('m-bp')) === '');
});

// A download the page makes when `button` is clicked, as bytes.
async function downloaded(page, button) {
  const [file] = await Promise.all([page.waitForEvent('download'), page.locator(button).click()]);
  return fs.readFileSync(await file.path());
}

// A paste of megabytes lands where the caret is, at once (the browser's own editing of a text
// area took minutes over that much), and the layout follows it.
test('large paste lands at the caret', async (browser, url) => {
  const page = await openPage(browser, url);
  await setEditor(page, 'ab\ncd\n');
  const pasted = ('>1+w:v' + ' '.repeat(1018) + '\n').repeat(1024);
  const result = await page.evaluate((text) => {
    const area = document.getElementById('code');
    window.korvaneEditor.select(4);
    const data = new DataTransfer();
    data.setData('text/plain', text);
    area.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    return { value: window.korvaneEditor.text(), caret: window.korvaneEditor.caret() };
  }, pasted);
  check(result.value === 'ab\nc' + pasted + 'd\n', 'the paste is not where the caret was');
  check(result.caret === 4 + pasted.length, `the caret is at ${result.caret}`);
  await waitFor('the layout line', async () => /^grid 2 × 524290 \(cut to 1024 × 1024\)/.test(await page.locator('#layout').textContent()));
});

// Save PNG gives what the window shows, pixel for pixel as korvane-render --out saves it, and
// at 3 x every pixel as a 3 x 3 square.
test('save png equals the renderer', async (browser, url) => {
  const program = fs.readFileSync(path.join(root, 'examples', 'hello.txt'), 'utf8');
  const out = path.join(scratch, 'hello.png');
  render(program, '--out', out);
  const page = await openPage(browser, url);
  await runProgram(page, program);
  await expectStatus(page, /^finished at E/);
  fs.writeFileSync(path.join(scratch, 'page.png'), await downloaded(page, '#save-png'));
  const saved = readPng(path.join(scratch, 'page.png'));
  const difference = pictureDifference(saved, readPng(out));
  check(difference === null, difference);
  await page.locator('#png-scale').selectOption('3');
  fs.writeFileSync(path.join(scratch, 'page3.png'), await downloaded(page, '#save-png'));
  const big = readPng(path.join(scratch, 'page3.png'));
  check(big.width === 3 * saved.width && big.height === 3 * saved.height,
        `the 3 x picture is ${big.width} x ${big.height}`);
  for (let y = 0; y < big.height; ++y)
    for (let x = 0; x < big.width; ++x)
      for (let k = 0; k < 3; ++k)
        if (big.rgb[(y * big.width + x) * 3 + k] !== saved.rgb[(Math.floor(y / 3) * saved.width + Math.floor(x / 3)) * 3 + k])
          throw new Error(`the 3 x picture differs at (${x}, ${y})`);
});

// The frames of a GIF as whole pictures (24-bit colours), with their delays.
function gifFrames(bytes) {
  const gif = new GifReader(new Uint8Array(bytes));
  const rgba = new Uint8Array(gif.width * gif.height * 4);
  const frames = [];
  for (let i = 0; i < gif.numFrames(); ++i) {
    gif.decodeAndBlitFrameRGBA(i, rgba);
    const picture = new Int32Array(gif.width * gif.height);
    for (let p = 0; p < picture.length; ++p)
      picture[p] = (rgba[4 * p] << 16) | (rgba[4 * p + 1] << 8) | rgba[4 * p + 2];
    frames.push({ picture, delay: gif.frameInfo(i).delay });
  }
  return { width: gif.width, height: gif.height, frames };
}

// The recorder's rules on pictures given by hand (no browser): a picture within 2 hundredths
// of the next gives way to it from its start, one that shows nothing new lengthens the frame
// before it, the last lasts until the end and at least as long as the one before, only the
// changed rectangle is kept with its unchanged pixels transparent, and more than 256 colours
// are cut to 256.
test('recorder rules', async () => {
  globalThis.window = { GifWriter };
  const { startRecording } = await import('../../web/capture.js');
  const picture = (w, h, colour) => {
    const rgba = new Uint8ClampedArray(w * h * 4);
    for (let i = 0; i < w * h; ++i) {
      const c = colour(i);
      rgba.set([c >> 16, (c >> 8) & 255, c & 255, 255], 4 * i);
    }
    return rgba;
  };
  const cases = [
    // [pictures as [colour, ms], end ms, the frames' colours and delays]
    [[[1, 0], [2, 10], [3, 15]], 100, [[2, 2], [3, 8]]],
    [[[1, 0], [1, 50], [2, 100]], 150, [[1, 10], [2, 10]]],
    [[[1, 0], [2, 40]], 45, [[1, 4], [2, 4]]],
  ];
  for (const [pictures, end, expected] of cases) {
    const r = startRecording();
    for (const [colour, ms] of pictures) r.picture(picture(1, 1, () => colour), 1, 1, ms);
    const gif = gifFrames(r.finish(end));
    const got = gif.frames.map((f) => [f.picture[0], f.delay]);
    check(JSON.stringify(got) === JSON.stringify(expected), `${JSON.stringify(pictures)}: ${JSON.stringify(got)}`);
  }
  const r = startRecording();
  r.picture(picture(20, 20, () => 5), 20, 20, 0);
  r.picture(picture(20, 20, (i) => (i === 42 || i === 65 ? 0xffffff : 5)), 20, 20, 100);
  r.picture(picture(20, 20, (i) => i * 40000), 20, 20, 200);
  r.finish(300);
  const [first, second, third] = r.frames;
  check(first.w === 20 && first.transparent === null, 'the first frame is not the whole picture');
  check(third.palette.length === 256 && third.w * third.h === 400, `400 colours in ${third.palette.length}`);
  check(second.x === 2 && second.y === 2 && second.w === 4 && second.h === 2,
        `changed rectangle ${second.x},${second.y} ${second.w}x${second.h}`);
  check(second.transparent !== null && second.pixels.filter((p) => p !== second.transparent).length === 2,
        'the unchanged pixels of the rectangle are not transparent');
});

// A program paced by its own frame waits (50 ms), recorded from its start to its end by the
// page and by korvane-render --record: the same pictures, and the same delays to within a
// hundredth (the page's clock is real, the renderer's virtual), every one at least 2; the last
// frame's delay depends on when the recording was stopped, so only its minimum counts.
test('page gif matches --record', async (browser, url) => {
  const program = '50Xjj10)PRj20)PRj30)PRj3)u40)PRjE\n';
  const native = path.join(scratch, 'native.gif');
  render(program, '--record', native);
  const page = await openPage(browser, `${url}?pause`);
  await runProgram(page, program);
  await page.locator('#record-gif').click();
  await page.locator('#continue').click();
  await expectStatus(page, /^finished at E/);
  const bytes = await downloaded(page, '#record-gif');
  const ours = gifFrames(bytes);
  const theirs = gifFrames(fs.readFileSync(native));
  // The page's first frame is the window as the recording started, before the first picture.
  const pictures = ours.frames.filter((f) => f.picture.some((c) => c !== 0));
  const shift = ours.frames.length - pictures.length;
  check(ours.width === theirs.width && ours.height === theirs.height,
        `the page's GIF is ${ours.width} x ${ours.height}, the renderer's ${theirs.width} x ${theirs.height}`);
  check(pictures.length === theirs.frames.length,
        `${pictures.length} pictures in the page's GIF, ${theirs.frames.length} in the renderer's`);
  for (let i = 0; i < theirs.frames.length; ++i) {
    const a = pictures[i];
    const b = theirs.frames[i];
    check(a.picture.every((c, p) => c === b.picture[p]), `frame ${i} differs`);
    check(a.delay >= 2, `frame ${i} lasts ${a.delay} hundredths`);
    if (i + 1 < theirs.frames.length)
      check(Math.abs(a.delay - b.delay) <= 1, `frame ${i} lasts ${a.delay} hundredths, ${b.delay} in the renderer's`);
  }
  for (let i = 0; i < shift; ++i) check(ours.frames[i].delay >= 2, `frame ${i} lasts ${ours.frames[i].delay}`);
});

// ASYNCIFY slows down every function it instruments, and instruments every one that can reach
// the pause, through a call by pointer too: the passes between polls must reach none.
test('pass loop free of ASYNCIFY', async () => {
  const module = readModule(path.join(build, 'korvane.wasm'), path.join(build, 'korvane.js.symbols'));
  const loop = module.byName.get('runPassesInPlace(unsigned int)');
  const instrumented = instrumentedFunctions(module);
  check(loop !== undefined && instrumented !== null, 'no runPassesInPlace, or no ASYNCIFY in the build');
  const slowed = [...callTree(module, loop)].filter((f) => instrumented.has(f)).map((f) => module.names.get(f));
  check(slowed.length === 0, `instrumented beneath the pass loop: ${slowed.join(', ')}`);
});

run();
