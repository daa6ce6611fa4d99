// The playground in a real browser: Debian's Chromium, headless, on the page served from
// 127.0.0.1. Every example of tests/examples/examples.list gives its reference picture in the
// page's canvas; the Escape menu, a prompt and the mouse take real events; paste and run, a
// share link and a broken link; the debugger against korvane-render --trace; a busy loop
// stops.
//
//   node playground_test.mjs BUILD_WEB_DIR RENDERER [NAME ...]
//
// With names only the tests whose names contain one of them run. Prints one line per test and
// "N passed, M failed" at the end; the exit status is 1 when any failed.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {
  root, openPage, readPng, machine, waitFor, waitForRun, waitForEnd, waitUntilWaiting,
  screenPixels, pictureDifference, typeIntoWindow, testFile, check, setEditor, editorText,
} from './browser.mjs';

const { renderer, test, run } = testFile('playground_test.mjs');

function examples() {
  const lines = fs.readFileSync(path.join(root, 'tests', 'examples', 'examples.list'), 'utf8');
  return lines.split('\n').filter((l) => /^[a-z]/.test(l)).map((l) => {
    const [name, steps, stop, keys] = l.trim().split(/\s+/, 4);
    return { name, steps: Number(steps), stop, keys: keys === '-' ? null : keys.replace(/\\n/g, '\n') };
  });
}

async function expectPicture(page, reference) {
  const difference = pictureDifference(await screenPixels(page), readPng(reference));
  check(difference === null, difference);
}

const reference = (name) => path.join(root, 'tests', 'examples', 'reference', name + '.png');
const example = (name) => fs.readFileSync(path.join(root, 'examples', name + '.txt'), 'utf8');

// Every example with its keys: the window's pixels equal the renderer's reference picture.
// A program that ends is compared at its end instruction; one still running at its limit is
// stopped there by the page's steps parameter, which shows the canvas as the renderer saves it.
for (const e of examples()) {
  test(`example ${e.name}`, async (browser, url) => {
    const limit = e.stop === 'steps' ? `&steps=${e.steps}` : '';
    const page = await openPage(browser, `${url}?program=examples/${e.name}.txt&run${limit}`);
    await waitForRun(page);
    if (e.keys !== null) {
      // One line per prompt, typed once the program waits for it.
      for (const line of e.keys.split(/(?<=\n)/)) {
        await waitUntilWaiting(page);
        await typeIntoWindow(page, line);
      }
    }
    if (e.stop === 'steps') {
      await waitFor('the step limit', async () => (await machine(page)).ticks >= e.steps);
      await waitFor('the limit to show', () => page.evaluate(
        () => document.getElementById('status').textContent.includes('instructions')));
      check((await machine(page)).ticks === e.steps, 'the page did not stop at the limit');
    } else {
      await waitForEnd(page);
    }
    await expectPicture(page, reference(e.name));
  });
}

// The Escape menu by real key presses, then Load Code File's prompt, typed: the program named
// there runs and draws its picture.
test('escape menu and a prompt', async (browser, url) => {
  const page = await openPage(browser, `${url}?program=korvane.txt&run`);
  await waitForRun(page);
  await waitForEnd(page);
  await typeIntoWindow(page, '');
  await page.keyboard.press('Escape');
  await waitFor('the menu', async () => {
    const p = await screenPixels(page);
    // The title "Korvane Programming Language" is red on black at the top left.
    let red = 0;
    for (let y = 0; y < 8; ++y)
      for (let x = 0; x < 200; ++x) {
        const i = (y * p.width + x) * 3;
        if (p.rgb[i] === 255 && p.rgb[i + 1] === 0 && p.rgb[i + 2] === 0) ++red;
      }
    return red > 50;
  });
  await typeIntoWindow(page, '3');
  await waitUntilWaiting(page);
  await typeIntoWindow(page, 'examples/hello.txt\n');
  await waitFor('hello to load', async () => (await machine(page)).iw !== 1);
  await waitForEnd(page);
  await expectPicture(page, reference('hello'));
});

// The memory editor through the menu with real keys: Modify Register sets the register that
// the debugger then reads in the running machine.
test('memory editor sets a register', async (browser, url) => {
  const page = await openPage(browser, url);
  await setEditor(page, kSmallProgram);
  await page.locator('#run').click();
  await waitForRun(page);
  await typeIntoWindow(page, '');
  await page.keyboard.press('Escape');
  await waitUntilWaiting(page, 200);
  for (const keys of ['4', '2', '5\n', '77\n', '0']) {
    await typeIntoWindow(page, keys);
    await page.waitForTimeout(150);
  }
  await waitFor('the program to go on', async () => {
    const before = (await machine(page)).ticks;
    await page.waitForTimeout(100);
    return (await machine(page)).ticks > before;
  });
  const value = await page.evaluate(() => window.korvaneRun.config._browserRegister(5));
  check(value === 77, `register 5 holds ${value}`);
});

// The menu's Exit ends the program with status 1, as on the desktop, and the page says so.
test('menu exit ends the run', async (browser, url) => {
  const page = await openPage(browser, `${url}?program=examples/hello.txt&run`);
  await waitForRun(page);
  await waitForEnd(page);
  await typeIntoWindow(page, '');
  await page.keyboard.press('Escape');
  await waitUntilWaiting(page, 200);
  await typeIntoWindow(page, '2');
  await waitFor('the end', async () => (await machine(page)).ended === 1);
  await waitFor('the status', async () =>
    (await page.locator('#status').textContent()).includes('status 1'));
  check(page.errors.length === 0, `page errors: ${page.errors.join('; ')}`);
});

// The paint example draws where the left button is held: a real drag across the window.
test('mouse paint with a drag', async (browser, url) => {
  const page = await openPage(browser, `${url}?program=examples/paint.txt&run`);
  await waitForRun(page);
  await waitFor('the program to run a while', async () => (await machine(page)).ticks > 200000);
  const before = await screenPixels(page);
  const box = await page.locator('iframe.screen-frame').boundingBox();
  const scale = box.width / before.width;
  const at = (x, y) => [box.x + x * scale, box.y + y * scale];
  await page.mouse.move(...at(60, 128));
  await page.mouse.down();
  for (let x = 60; x <= 200; x += 2) {
    await page.mouse.move(...at(x, 128));
    await page.waitForTimeout(20);
  }
  await page.mouse.up();
  await page.waitForTimeout(300);
  const after = await screenPixels(page);
  let changed = 0;
  for (let x = 70; x <= 190; ++x) {
    const i = (128 * after.width + x) * 3;
    if (after.rgb[i] !== before.rgb[i] || after.rgb[i + 1] !== before.rgb[i + 1] ||
        after.rgb[i + 2] !== before.rgb[i + 2]) ++changed;
  }
  // Discs at the positions the program sampled: a slow machine samples fewer of them.
  check(changed > 60, `the drag painted ${changed} of 121 pixels along its path`);
});

// A program pasted into the editor runs with Run.
test('paste and run', async (browser, url) => {
  const page = await openPage(browser, url);
  await page.locator('#code').fill('');
  await page.locator('#code').focus();
  await page.keyboard.insertText(example('hello'));
  await page.locator('#run').click();
  await waitForRun(page);
  await waitForEnd(page);
  await expectPicture(page, reference('hello'));
});

// The last program run or typed comes back with the page.
test('storage keeps the last program', async (browser, url) => {
  const page = await openPage(browser, url);
  await setEditor(page, 'kept across a reload\n');
  await page.reload();
  await page.waitForFunction(() => document.body.dataset.ready === 'true');
  const text = await editorText(page);
  check(text === 'kept across a reload\n', `after a reload the editor holds ${JSON.stringify(text)}`);
});

// A program wider than the grid gets the desktop's message and its key wait, then runs cut.
test('program over 1024 x 1024', async (browser, url) => {
  const page = await openPage(browser, url);
  await setEditor(page, '1'.repeat(1100) + '\n');
  await page.locator('#run').click();
  await waitForRun(page);
  await waitUntilWaiting(page);
  const shown = await screenPixels(page);
  let white = 0;
  for (let i = 0; i < shown.width * 48 * 3; i += 3)
    if (shown.rgb[i] === 255 && shown.rgb[i + 1] === 255 && shown.rgb[i + 2] === 255) ++white;
  check(white > 500, `the message shows ${white} white pixels`);
  check((await machine(page)).ticks === 0, 'the program ran before the key');
  await typeIntoWindow(page, ' ');
  await waitFor('the cut program to run', async () => (await machine(page)).ticks > 1000);
  const m = await machine(page);
  check(m.iw === 1024 && m.ih === 1, `the grid is ${m.iw} x ${m.ih}`);
});

// Share makes a link; opening it elsewhere shows the same text and runs it.
test('share link round trip', async (browser, url) => {
  const page = await openPage(browser, url);
  const text = example('wheel') + '\ttab and ünïcode kept\n';
  await setEditor(page, text);
  await page.locator('#share').click();
  const link = await waitFor('the link', () => page.locator('#share-link').inputValue());
  check(link.includes('#program='), `the link holds no program: ${link}`);
  check(/^[A-Za-z0-9_-]+$/.test(link.split('#program=')[1]), 'the fragment is not URL-safe');
  const other = await openPage(browser, link);
  check(await editorText(other) === text, 'the editor shows another text');
  await waitForRun(other);
  await waitForEnd(other);
  await expectPicture(other, reference('wheel'));
});

// A fragment that does not decode: a clear message, and the editor keeps what it had.
test('broken share link', async (browser, url) => {
  const page = await openPage(browser, url);
  await setEditor(page, 'kept program\n');
  for (const fragment of ['#program=AAAA-not-deflate', '#program=***', '#program=' + 'q'.repeat(9)]) {
    await page.evaluate((f) => { location.hash = f; }, fragment);
    await waitFor('the message', () => page.locator('#message').isVisible());
    const message = await page.locator('#message').textContent();
    check(/could not be read/.test(message), `message for ${fragment}: ${message}`);
    check(await editorText(page) === 'kept program\n',
          `the editor changed for ${fragment}`);
  }
  // Text from a link is data: markup in it stays text.
  check(await page.locator('#message').evaluate((e) => e.children.length) === 0,
        'the message holds elements');
});

// A busy loop stops at once: the page never wakes the program again after Stop.
test('busy loop stops', async (browser, url) => {
  const page = await openPage(browser, url);
  await setEditor(page, '>1+v\n^  <\n');
  await page.locator('#run').click();
  await waitForRun(page);
  await waitFor('the loop to run', async () => (await machine(page)).ticks > 1000000);
  await page.locator('#stop').click();
  const stopped = await waitFor('the stop', () => page.evaluate(() => {
    const r = window.korvaneRun;
    return r.stoppedAt ? r.stoppedAt - r.stopAskedAt : 0;
  }));
  const ticks = (await machine(page)).ticks;
  await page.waitForTimeout(300);
  check((await machine(page)).ticks === ticks, 'the program ran on after Stop');
  console.log(`    stop took effect after ${stopped.toFixed(1)} ms`);
  check(stopped < 100, `Stop took ${stopped} ms`);
});

function traceOf(program, steps) {
  const file = path.join(fs.mkdtempSync('/tmp/korvane-trace-'), 'program.txt');
  fs.writeFileSync(file, program);
  const out = execFileSync(renderer, [file, '--steps', String(steps), '--trace'], {
    encoding: 'utf8', env: { ...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' },
  });
  return out.split('\n').filter((l) => /^\s*\d+/.test(l));
}

// Round a loop: a literal, arithmetic, turns.
const kSmallProgram = '12+v    \n   >3*v \n   ^1-< \n';

// Stepping shows, before each instruction, the position the renderer's trace gives for it,
// and after it the four stack values on top that the trace line shows.
test('debugger steps as the trace', async (browser, url) => {
  const steps = 24;
  const trace = traceOf(kSmallProgram, steps);
  check(trace.length === steps, `the trace has ${trace.length} lines`);
  const page = await openPage(browser, `${url}?pause`);
  await setEditor(page, kSmallProgram);
  await page.locator('#run').click();
  await waitForRun(page);
  for (let i = 0; i < steps; ++i) {
    const shown = await page.evaluate(() => window.korvaneDebugger.snapshot());
    const line = trace[i];
    const pos = line.match(/^\d+ \((\d+),(\d+)\)/);
    check(pos && Number(pos[1]) === shown.ix && Number(pos[2]) === shown.iy,
          `step ${i}: the page is at (${shown.ix}, ${shown.iy}), the trace says ${line}`);
    const before = (await machine(page)).ticks;
    await page.locator('#step').click();
    await waitFor('the step', async () => (await machine(page)).ticks === before + 1 &&
      await page.evaluate(() => window.korvaneDebugger.snapshot().paused));
    const after = await page.evaluate(() => window.korvaneDebugger.snapshot());
    const tops = after.tops.slice(0, 4).reverse().join(' ');
    check(line.includes(`| stack: ${tops} |`), `step ${i}: the page's stack ${tops}, the trace ${line}`);
  }
});

// A breakpoint set by clicking its cell stops the run there.
test('breakpoint stops on its cell', async (browser, url) => {
  const page = await openPage(browser, `${url}?pause`);
  await setEditor(page, kSmallProgram);
  await page.locator('#run').click();
  await waitForRun(page);
  await waitFor('the grid', () => page.locator('#grid [data-x="5"][data-y="2"]').count());
  await page.locator('#grid [data-x="5"][data-y="2"]').click();
  await page.locator('#continue').click();
  await waitFor('the breakpoint', () => page.evaluate(() => window.korvaneDebugger.snapshot().paused));
  const m = await machine(page);
  check(m.ix === 5 && m.iy === 2, `stopped at (${m.ix}, ${m.iy})`);
  const ticks = m.ticks;
  await page.locator('#continue').click();
  await waitFor('the next stop there', async () => (await machine(page)).ticks > ticks &&
    await page.evaluate(() => window.korvaneDebugger.snapshot().paused));
  const again = await machine(page);
  check(again.ix === 5 && again.iy === 2, `stopped again at (${again.ix}, ${again.iy})`);
});

// Step to R runs up to and including the next R, then pauses after it.
test('debugger steps to the next R', async (browser, url) => {
  const page = await openPage(browser, `${url}?pause`);
  await setEditor(page, '1R2R\n');
  await page.locator('#run').click();
  await waitForRun(page);
  for (const [top, x] of [[1, 2], [2, 0]]) {
    const before = (await machine(page)).ticks;
    await page.locator('#step-r').click();
    await waitFor('the pause after R', async () => (await machine(page)).ticks > before &&
      await page.evaluate(() => window.korvaneDebugger.snapshot().paused));
    const m = await machine(page);
    const shown = await page.evaluate(() => window.korvaneDebugger.snapshot());
    check(m.instr === 82 && m.ix === x && shown.tops[0] === top,
          `paused at (${m.ix}, ${m.iy}) after ${m.instr} with ${shown.tops[0]} on top`);
  }
});

run();
