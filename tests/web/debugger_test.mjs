// The debugger beyond the steps forward, in Debian's Chromium, headless: the grid's keyboard
// breakpoints, the console handle `korvane.debugger` against korvane-render's trace, and going
// back in the run (Step back, Back to R, the timeline, the fork) against runs stopped earlier.
//
//   node debugger_test.mjs BUILD_WEB_DIR RENDERER [NAME ...]
//
// The tests of going back need an interpreter that keeps the run's history; with one that
// keeps none they say so and check only that the page offers nothing it cannot do.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  openPage, machine, waitFor, waitForRun, check, setEditor, testFile, readPng,
  pictureDifference, screenPixels,
} from './browser.mjs';

const { renderer, test, run } = testFile('debugger_test.mjs');

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'korvane-debugger-'));

function renderTo(program, ...options) {
  const file = path.join(scratch, 'program.txt');
  fs.writeFileSync(file, program);
  return execFileSync(renderer, [file, ...options], {
    encoding: 'utf8', env: { ...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' },
  });
}

// The trace lines of the first `steps` instructions: position, stack top four and rp.
function traceOf(program, steps) {
  return renderTo(program, '--steps', String(steps), '--trace').split('\n')
    .filter((l) => /^\s*\d+/.test(l));
}

// The picture korvane-render saves after `steps` instructions.
function renderedPicture(program, steps) {
  const out = path.join(scratch, `at-${steps}.png`);
  renderTo(program, '--steps', String(steps), '--out', out);
  return readPng(out);
}

async function runPaused(browser, url, program, query = '?pause') {
  const page = await openPage(browser, `${url}${query}`);
  await setEditor(page, program);
  await page.locator('#run').click();
  await waitForRun(page);
  await waitFor('the grid', () => page.locator('#grid span.cell').count());
  return page;
}

const handle = (page, call, ...args) =>
  page.evaluate(([c, a]) => window.korvane.debugger[c](...a), [call, args]);

const isPaused = (page) => page.evaluate(() => window.korvaneDebugger.snapshot().paused);

// A run of `program` stopped at the limit of `steps` instructions (?steps), where the window
// shows the canvas as korvane-render saves it; going back from there lifts the limit.
async function runTo(browser, url, program, steps) {
  const page = await runPaused(browser, url, program, `?steps=${steps}`);
  await waitFor('the limit', () => page.evaluate(() => window.korvaneDebugger.snapshot().atLimit));
  return page;
}

// Round a loop: a literal, arithmetic, turns.
const kSmallProgram = '12+v    \n   >3*v \n   ^1-< \n';

// The arrows move the keyboard's cell from the pointer, which the grid shows while it has the
// keyboard; Enter sets the breakpoint the run then stops at, Space clears it again.
test('grid breakpoints from the keyboard', async (browser, url) => {
  const page = await runPaused(browser, url, kSmallProgram);
  await page.locator('#grid').focus();
  const focused = page.locator('#grid span.focus');
  await waitFor('the keyboard cell', () => focused.count());
  check(await focused.getAttribute('data-x') === '0' && await focused.getAttribute('data-y') === '0',
        'the keyboard cell does not start at the pointer');
  // Down four times from row 0 of three rows: the cell stops at the last row.
  for (const key of ['ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowRight',
                     'ArrowRight', 'ArrowLeft', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown'])
    await page.keyboard.press(key);
  await page.keyboard.press('Enter');
  const cell = page.locator('#grid [data-x="5"][data-y="2"]');
  await waitFor('the breakpoint mark', async () => /\bbp\b/.test(await cell.getAttribute('class')));
  check(/\bfocus\b/.test(await cell.getAttribute('class')), 'the keyboard cell is not where it went');
  const outline = await cell.evaluate((n) => getComputedStyle(n).outlineStyle);
  check(outline !== 'none', 'the keyboard cell is not visible');
  check(/cell \(5, 2\) '-', breakpoint/.test(await page.locator('#grid-focus').textContent()),
        'the grid does not say which cell the keyboard is on');
  // Space in the grid toggles, and the page does not scroll.
  await page.keyboard.press('Space');
  await page.keyboard.press('Space');
  await page.locator('#continue').click();
  await waitFor('the breakpoint', () => isPaused(page));
  const m = await machine(page);
  check(m.ix === 5 && m.iy === 2, `stopped at (${m.ix}, ${m.iy})`);

  await page.locator('#grid').focus();
  await page.keyboard.press('Space');
  await waitFor('the mark to go', async () => !/\bbp\b/.test(await cell.getAttribute('class')));
  await page.locator('#continue').click();
  await page.waitForTimeout(300);
  check(!(await isPaused(page)), 'the cleared breakpoint still stops the run');
  // Once the grid loses the keyboard its cell is no longer drawn.
  await page.locator('#pause').focus();
  const hidden = await cell.evaluate((n) => getComputedStyle(n).outlineStyle);
  check(hidden !== 'solid' || /\bbp\b/.test(await cell.getAttribute('class')),
        'the keyboard cell is drawn without the keyboard');
});

// In a program wider and taller than the view, the keyboard's cell takes the view with it.
test('grid keyboard reaches beyond the view', async (browser, url) => {
  const wide = `${'>'.repeat(199)}v\n${`${'#'.repeat(200)}\n`.repeat(39)}`;
  const page = await runPaused(browser, url, wide);
  await page.locator('#grid').focus();
  await waitFor('the keyboard cell', () => page.locator('#grid span.focus').count());
  for (let i = 0; i < 3; ++i) await page.keyboard.press('Shift+ArrowRight');
  for (let i = 0; i < 30; ++i) await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  const far = page.locator('#grid [data-x="192"][data-y="30"]');
  await waitFor('the far cell', () => far.count());
  check(/\bbp\b/.test(await far.getAttribute('class')), 'the far cell has no breakpoint');
});

// The handle's state after each step is the machine the renderer's trace shows at that count.
test('console handle steps as the trace', async (browser, url) => {
  const steps = 12;
  const trace = traceOf(kSmallProgram, steps + 1);
  const page = await runPaused(browser, url, kSmallProgram);
  const start = await handle(page, 'state');
  check(start.count === 0 && start.x === 0 && start.y === 0 && start.direction === 'right' &&
        start.stack.length === 16 && start.registers.length === 13, `state at the start: ${
        JSON.stringify(start)}`);
  const checkAgainst = (s, n) => {
    const pos = trace[n].match(/^\d+ \((\d+),(\d+)\)/);
    check(Number(pos[1]) === s.x && Number(pos[2]) === s.y,
          `after ${n}: at (${s.x}, ${s.y}), the trace says ${trace[n]}`);
    const tops = s.stack.slice(0, 4).reverse().join(' ');
    check(trace[n - 1].includes(`| stack: ${tops} |`), `after ${n}: stack ${tops}, trace ${trace[n - 1]}`);
    check(s.count === n && s.paused, `after ${n}: count ${s.count}, paused ${s.paused}`);
  };
  const one = await handle(page, 'step');
  checkAgainst(one, 1);
  const more = await handle(page, 'step', steps - 1);
  checkAgainst(more, steps);
  const m = await machine(page);
  check(more.sp === m.sp && more.rp === m.rp, 'sp or rp differ from the machine');

  // Many steps past the end of the history run at full speed, over a breakpoint on the loop,
  // and land where a run stopped at that count does.
  const far = steps + 200000;
  const mark = page.locator('#grid [data-x="5"][data-y="2"]');
  await mark.click();
  const ran = await handle(page, 'step', far - steps);
  const stopped = await runTo(browser, url, kSmallProgram, far);
  const there = await handle(stopped, 'state');
  check(JSON.stringify(ran) === JSON.stringify(there),
        `step(${far - steps}): ${JSON.stringify(ran)}, the run to ${far}: ${JSON.stringify(there)}`);
  await stopped.context().close();
  await mark.click();

  // pause() on a running program resolves paused, where the count then stays.
  await page.locator('#continue').click();
  await waitFor('the run', async () => (await machine(page)).ticks > steps + 1000);
  const paused = await handle(page, 'pause');
  await page.waitForTimeout(200);
  check(paused.paused && (await handle(page, 'state')).count === paused.count,
        'pause() did not leave the run paused');

  // Wrong arguments are refused with a reason, not run.
  for (const [call, args] of [['step', [-1]], ['step', [1.5]], ['seek', ['x']], ['back', [-3]]]) {
    const said = await page.evaluate(([c, a]) => window.korvane.debugger[c](...a).then(
      () => 'resolved', (e) => e.message), [call, args]);
    check(/korvane\.debugger: /.test(said), `${call}(${args}) ${said}`);
  }
  check((await handle(page, 'state')).count === paused.count, 'a refused call moved the run');
});

// Whether the page's interpreter keeps a history; a test of going back stops here without one,
// after checking that the page offers no back controls.
async function keepsHistory(page) {
  const has = await page.evaluate(() => window.korvaneDebugger.itemNumbers(
    window.korvaneRun.config).control.history !== undefined);
  if (!has) {
    check(await page.locator('#timeline').isHidden(), 'the timeline shows without a history');
    console.log('    (this interpreter keeps no history: only the page side was checked)');
  }
  return has;
}

// A drawing that changes at every instruction pair, with a random colour and an R in each
// lap, so going back must restore the canvas, the registers and the random numbers.
const kDrawing = '>0]Ky*)1]Kh*)2]Kn*)3]Kn*)4]Kn*)PRv\n^                                <\n';

// Going back K from N shows what a run stopped at N - K shows: the handle's state against a
// second page stopped there by ?steps, and the window's pixels against korvane-render.
test('back K equals the run to N - K', async (browser, url) => {
  const n = 400;
  for (const k of [1, 7, 150, n]) {
    const page = await runTo(browser, url, kDrawing, n);
    if (!(await keepsHistory(page))) return;
    const back = await handle(page, 'back', k);
    const other = k < n ? await runTo(browser, url, kDrawing, n - k)
      : await runPaused(browser, url, kDrawing);
    const want = await handle(other, 'state');
    check(JSON.stringify(back) === JSON.stringify(want),
          `back ${k} from ${n}: ${JSON.stringify(back)}, the run to ${n - k}: ${JSON.stringify(want)}`);
    const difference = pictureDifference(await screenPixels(page), await screenPixels(other));
    check(difference === null, `back ${k} from ${n}, the window against the run's: ${difference}`);
    // Forward again through the history reaches N with the same state.
    const again = await handle(page, 'seek', n);
    const there = await runTo(browser, url, kDrawing, n);
    check(JSON.stringify(again) === JSON.stringify(await handle(there, 'state')),
          `back ${k} and forward again: ${JSON.stringify(again)}`);
    await page.context().close();
  }
  // Step back in the page is back(1).
  const page = await runTo(browser, url, kDrawing, 50);
  await waitFor('Step back', async () => !(await page.locator('#back-step').isDisabled()));
  await page.locator('#back-step').click();
  await waitFor('the step back', async () => (await handle(page, 'state')).count === 49);
});

// Back to breakpoint lands before the last pass at a marked cell: the machine of a run stopped
// at that count, with the pointer on the cell.
test('back to breakpoint', async (browser, url) => {
  const page = await runTo(browser, url, kSmallProgram, 300);
  if (!(await keepsHistory(page))) return;
  await page.locator('#grid [data-x="5"][data-y="2"]').click();
  await waitFor('Back to breakpoint', async () => !(await page.locator('#back-bp').isDisabled()));
  await page.locator('#back-bp').click();
  await waitFor('the breakpoint', async () => (await handle(page, 'state')).count < 300);
  const landed = await handle(page, 'state');
  check(landed.x === 5 && landed.y === 2 && landed.count > 280, `landed at ${JSON.stringify(landed)}`);
  const other = await runTo(browser, url, kSmallProgram, landed.count);
  check(JSON.stringify(landed) === JSON.stringify(await handle(other, 'state')),
        `back to breakpoint: ${JSON.stringify(landed)}`);
});

// A drawing of a frame per lap: the whole canvas in a random colour, then R.
const kFrames = '>0]0)1]0)6]y)7]h)2]Kn*)3]Kn*)4]Kn*)BRv\n^                                    <\n';

// Back to R lands on the frame before: its picture is the renderer's at that frame's count.
test('back to R shows the previous frame', async (browser, url) => {
  const page = await runTo(browser, url, kFrames, 400);
  if (!(await keepsHistory(page))) return;
  const frames = await page.evaluate(() => {
    const k = window.korvaneRun.config;
    const n = window.korvaneDebugger.itemNumbers(k).run;
    return Array.from({ length: k._browserControl(n.redrawMarks) }, (_, i) => k._browserRedrawMark(i));
  });
  check(frames.length >= 3, `${frames.length} R frames known`);
  const landed = await handle(page, 'backToRedraw');
  check(landed.count === frames[frames.length - 1], `back to R landed at ${landed.count}, ` +
        `the frames are at ${frames}`);
  const difference = pictureDifference(await screenPixels(page),
                                       renderedPicture(kFrames, landed.count));
  check(difference === null, `the previous frame against korvane-render: ${difference}`);
  const again = await handle(page, 'backToRedraw');
  check(again.count === frames[frames.length - 2], `the frame before that: ${again.count}`);
});

// The timeline's bar spans the history: Home goes to its start, the arrows a step each way,
// and the marks and the text follow.
test('timeline scrubs', async (browser, url) => {
  const page = await runTo(browser, url, kFrames, 2000);
  if (!(await keepsHistory(page))) return;
  const range = page.locator('#timeline-range');
  await waitFor('the timeline', async () => Number(await range.getAttribute('max')) >= 2000);
  await range.focus();
  await page.keyboard.press('Home');
  const start = Number(await range.getAttribute('min'));
  await waitFor('the start', async () => (await handle(page, 'state')).count === start);
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  await waitFor('two steps on', async () => (await handle(page, 'state')).count === start + 2);
  await range.evaluate((r) => {
    r.value = '1234';
    r.dispatchEvent(new Event('input'));
  });
  await waitFor('the scrub', async () => (await handle(page, 'state')).count === 1234);
  const info = page.locator('#timeline-info');
  await waitFor('the timeline\'s text', async () =>
    /^instruction 1234 of 0 to 2000, 766 before the latest .*; \d+ R frames$/.test(await info.textContent()));
  // The R frames are marked on the bar: its amber columns are as many as the frames it spans.
  const columns = await page.evaluate(() => {
    const c = document.getElementById('timeline-marks');
    const row = c.getContext('2d').getImageData(0, 0, c.width, 1).data;
    let marked = 0;
    for (let i = 0; i < row.length; i += 4) if (row[i + 3] !== 0) ++marked;
    return marked;
  });
  const frames = Number((await info.textContent()).match(/(\d+) R frames/)[1]);
  check(frames > 10 && columns === frames, `${columns} marks on the bar for ${frames} R frames`);
});

// Going on from a past moment drops the later history, and the page says so.
test('resume from the past forks', async (browser, url) => {
  const page = await runTo(browser, url, kFrames, 800);
  if (!(await keepsHistory(page))) return;
  await handle(page, 'back', 300);
  check(await page.locator('#fork-notice').isHidden(), 'a fork is told before any resume');
  await page.locator('#continue').click();
  const notice = page.locator('#fork-notice');
  await waitFor('the fork notice', () => notice.isVisible());
  check(/Resumed from instruction 500: the run forked there/.test(await notice.textContent()),
        `the notice says ${await notice.textContent()}`);
});

// Keep history off detaches it: nothing offers to go back, and the handle says why; on again,
// the history starts from where the run is. Off before Run, the run keeps none.
test('keep history off and on', async (browser, url) => {
  const page = await runTo(browser, url, kFrames, 300);
  if (!(await keepsHistory(page))) return;
  const before = await openPage(browser, `${url}?steps=300`);
  await before.locator('#keep-history').uncheck();
  await setEditor(before, kFrames);
  await before.locator('#run').click();
  await waitForRun(before);
  await waitFor('no history', async () =>
    await before.locator('#timeline-info').textContent() === 'no history kept');

  await page.locator('#keep-history').uncheck();
  await waitFor('the timeline to empty', async () =>
    await page.locator('#timeline-info').textContent() === 'no history kept');
  check(await page.locator('#back-step').isDisabled() && await page.locator('#back-r').isDisabled(),
        'the back buttons stay on without a history');
  const said = await page.evaluate(() => window.korvane.debugger.back(5).then(() => 'resolved',
                                                                               (e) => e.message));
  check(/needs the run's history, which is not kept/.test(said), `back without a history: ${said}`);
  await page.locator('#keep-history').check();
  await waitFor('the new history', async () =>
    /^instruction 300 of 300 to 300; 0 R frames$/.test(await page.locator('#timeline-info').textContent()));
});

run();
