// The playground's speed and size figures, side by side with the desktop build:
//   node bench.mjs BUILD_WEB_DIR RENDERER [RUNS [OTHER_BUILD_WEB_DIR]]
// countdown, shuffle and gridrw (bench/programs) in the page against korvane-render, in
// instructions per second, with their ratio. Each side also runs the same loop with a counter
// of 1, and that is taken away as its start-up: the renderer's process and load, timed from
// its launch to its end; in the page everything before the program's clock starts (the frame,
// the instance) is left out by timing the loop on that clock, at the first end instruction
// (1 ms steps, where the page's own turns would add up to a frame to each run). A round runs
// all four once, the two sides in turn and in alternating order, after a warm-up round; the
// figures are the medians of RUNS rounds (5 by default) and the spread is the lowest and
// highest ratio of a round, whose two sides ran close together in time. Then the time Stop
// takes during a busy loop, the gzipped size of what the page loads for the interpreter,
// whether the passes between polls run free of ASYNCIFY's instrumentation, as they should
// (src/shell/browser.cmake), and the redraw in the page against a plain copy of the same
// pixels (bench/draw_bench.cpp built for the browser, when the build has it). With a second
// browser build, its page runs the loops in the same rounds too, for a change measured before
// and after side by side, with the lowest and highest of the two pages' ratio in a round: on a
// shared machine a round's two pages run close together, so that spread says what is noise.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { root, startServer, startBrowser, openPage } from './browser.mjs';
import { readModule, callTree, instrumentedFunctions } from './wasm_calls.mjs';

const [build, renderer, runsText = '5', otherBuild] = process.argv.slice(2);
const runs = Number(runsText);
const loopsDir = path.join(root, 'bench', 'programs');
const median = (v) => [...v].sort((a, b) => a - b)[v.length >> 1];

// A loop of bench/programs with its row of the README's table (iterations N, instructions per
// iteration, top and count at the first E), and the same loop with a counter of 1: its literal
// keeps its number of digits, so the grid and the count's other terms stay as they are.
function loopProgram(name) {
  const table = fs.readFileSync(path.join(loopsDir, 'README.md'), 'utf8');
  const row = table.split('\n').find((line) => line.startsWith(`| ${name}.txt |`));
  if (!row) throw new Error(`no row for ${name}.txt in bench/programs/README.md`);
  const cells = row.split('|').map((c) => c.trim());
  const number = (text) => Number(text.replace(/[^0-9]/g, ''));
  const iterations = number(cells[2]);
  const perIteration = Number(cells[3].split(':')[0]);
  const text = fs.readFileSync(path.join(loopsDir, `${name}.txt`), 'utf8');
  const digits = text.match(/^[0-9]+/)[0];
  if (Number(digits) !== iterations) throw new Error(`${name}.txt does not count ${iterations}`);
  const count = number(cells[5]);
  return {
    name,
    full: { text, count, top: cells[4] },
    start: { text: '1'.padStart(digits.length, '0') + text.slice(digits.length),
             count: count - perIteration * (iterations - 1), top: '0' },
  };
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'korvane-bench-'));

// Seconds from the renderer's launch to its end, its summary checked.
function nativeSeconds(name, run) {
  const file = path.join(work, `${name}.txt`);
  fs.writeFileSync(file, run.text);
  const started = process.hrtime.bigint();
  const out = execFileSync(renderer, [file], {
    encoding: 'utf8', env: { ...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' },
  });
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  if (!out.includes(`instructions: ${run.count}; top: ${run.top}`)) {
    throw new Error(`renderer on ${name}: ${out.trim()}, not ${run.count} instructions, top ${run.top}`);
  }
  return seconds;
}

// Seconds from Run until the run has counted its instructions, read at the page's turns, and
// the program's clock at its first end instruction, in seconds; the top of the stack checked.
async function pageSeconds(page, name, run) {
  const [seconds, clock, top] = await page.evaluate(async ([text, total]) => {
    window.korvaneEditor.paste(text);
    window.korvaneRun = null;
    const started = performance.now();
    document.getElementById('run').click();
    const tick = () => new Promise((r) => setTimeout(r, 0));
    while (!window.korvaneRun || !window.korvaneRun.config._browserMachine) await tick();
    const k = window.korvaneRun.config;
    const items = window.korvaneDebugger.itemNumbers(k);
    while (k._browserMachine(items.machine.ticks) < total || !k._browserControl(items.run.atEnd))
      await tick();
    return [(performance.now() - started) / 1000, k._browserControl(items.run.endMs) / 1000,
            k._browserStackValue(0)];
  }, [run.text, run.count]);
  if (String(top) !== run.top) throw new Error(`page on ${name}: top ${top}, not ${run.top}`);
  return { seconds, clock };
}

async function stopDelay(page) {
  return page.evaluate(async () => {
    window.korvaneEditor.paste('>1+v\n^  <\n');
    window.korvaneRun = null;
    document.getElementById('run').click();
    const wait = (ms) => new Promise((r) => setTimeout(r, ms));
    while (!window.korvaneRun || !window.korvaneRun.config._browserMachine) await wait(1);
    await wait(500);
    document.getElementById('stop').click();
    while (!window.korvaneRun.stoppedAt) await wait(1);
    return window.korvaneRun.stoppedAt - window.korvaneRun.stopAskedAt;
  });
}

// The pass loop and everything it calls, and which of them ASYNCIFY instrumented.
function passLoopInstrumentation() {
  const symbols = path.join(build, 'korvane.js.symbols');
  if (!fs.existsSync(symbols)) return 'unknown (no korvane.js.symbols)';
  const module = readModule(path.join(build, 'korvane.wasm'), symbols);
  const loop = module.byName.get('runPassesInPlace(unsigned int)');
  const instrumented = instrumentedFunctions(module);
  if (loop === undefined || instrumented === null) return 'unknown (no runPassesInPlace or no ASYNCIFY)';
  const tree = [...callTree(module, loop)];
  const slowed = tree.filter((f) => instrumented.has(f)).map((f) => module.names.get(f));
  const functions = `runPassesInPlace and ${tree.length - 1} functions beneath it`;
  if (slowed.length === 0) return `${functions}, none instrumented`;
  return `${functions}; instrumented, and slowed down: ${slowed.join(', ')}`;
}

// The redraw figures of bench/draw_bench.cpp built for the browser, run in a page of its own
// on the runner's canvas: the lines it prints, or null when this build has no such benchmark.
async function redrawFigures(browser, url) {
  if (!fs.existsSync(path.join(build, 'draw_bench.js'))) return null;
  const page = await browser.newPage();
  try {
    await page.goto(url + 'runner.html');
    return await page.evaluate(() => new Promise((resolve, reject) => {
      const lines = [];
      window.Module = {
        canvas: document.getElementById('screen'),
        arguments: ['redraw'],
        print: (text) => {
          // Its figures are indented; SDL's notes as it ends are not.
          if (text.startsWith('checksum')) resolve(lines);
          else if (text.startsWith(' ')) lines.push(text.trim());
        },
        printErr: () => {}, // SDL's notes as the benchmark ends
      };
      const script = document.createElement('script');
      script.src = 'draw_bench.js';
      script.onerror = () => reject(new Error('draw_bench.js did not load'));
      document.body.appendChild(script);
    }));
  } finally {
    await page.close();
  }
}

const server = await startServer(build);
const browser = await startBrowser();
let otherServer = null;
try {
  const page = await openPage(browser, server.url);
  if (otherBuild) otherServer = await startServer(otherBuild);
  const otherPage = otherServer ? await openPage(browser, otherServer.url) : null;
  const stops = [];
  const range = (v) => `${Math.min(...v).toFixed(2)}-${Math.max(...v).toFixed(2)}`;
  for (const name of ['countdown', 'shuffle', 'gridrw']) {
    const loop = loopProgram(name);
    const counted = loop.full.count - loop.start.count;
    const native = [], inPage = [], ratios = [], nativeStart = [], pageStart = [];
    const inOther = [], otherRatios = [], pageRatios = [];
    for (let i = 0; i <= runs; ++i) {
      const nativeRound = () => {
        const full = nativeSeconds(name, loop.full);
        const start = nativeSeconds(`${name}-start`, loop.start);
        nativeStart.push(start);
        return full - start;
      };
      const pageRound = async (p, starts) => {
        const full = await pageSeconds(p, name, loop.full);
        const start = await pageSeconds(p, `${name}-start`, loop.start);
        starts.push(start.seconds);
        return full.clock - start.clock;
      };
      let n, w, o = 0;
      if (i % 2 === 0) {
        n = nativeRound();
        w = await pageRound(page, pageStart);
        if (otherPage) o = await pageRound(otherPage, []);
      } else {
        if (otherPage) o = await pageRound(otherPage, []);
        w = await pageRound(page, pageStart);
        n = nativeRound();
      }
      if (i === 0) continue; // the warm-up
      native.push(counted / n);
      inPage.push(counted / w);
      ratios.push(n / w);
      if (otherPage) {
        inOther.push(counted / o);
        otherRatios.push(n / o);
        pageRatios.push(o / w);
      }
    }
    const n = median(native), w = median(inPage);
    console.log(`${name.padEnd(10)} korvane-render ${(n / 1e6).toFixed(1).padStart(7)} M instructions/s, ` +
                `the page ${(w / 1e6).toFixed(1).padStart(7)}, page / korvane-render ${(w / n).toFixed(2)} ` +
                `(rounds ${range(ratios)}, median ${median(ratios).toFixed(2)})`);
    console.log(`${''.padEnd(10)} (spread of the rates: korvane-render ${range(native.map((r) => r / 1e6))}, ` +
                `the page ${range(inPage.map((r) => r / 1e6))} M/s; start-up taken away: ` +
                `korvane-render ${(median(nativeStart) * 1000).toFixed(1)} ms, ` +
                `the page from Run ${(median(pageStart) * 1000).toFixed(1)} ms)`);
    if (otherPage) {
      const o = median(inOther);
      console.log(`${''.padEnd(10)} the page of ${otherBuild} ${(o / 1e6).toFixed(1)} M instructions/s, ` +
                  `/ korvane-render ${(o / n).toFixed(2)} (rounds ${range(otherRatios)}); ` +
                  `this page / that page ${(w / o).toFixed(2)} (rounds ${range(pageRatios)})`);
    }
  }
  for (let i = 0; i < runs; ++i) stops.push(await stopDelay(page));
  console.log(`Stop during a busy loop: ${median(stops).toFixed(1)} ms (worst ${Math.max(...stops).toFixed(1)} ms)`);
  let total = 0;
  for (const file of ['korvane.wasm', 'korvane.js']) {
    const size = zlib.gzipSync(fs.readFileSync(path.join(build, file)), { level: 9 }).length;
    total += size;
    console.log(`${file}: ${(size / 1024).toFixed(1)} KB gzipped`);
  }
  let programs = 0;
  const walk = (dir) => {
    for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
      const p = path.join(dir, e.name);
      if (e.isDirectory()) walk(p);
      else programs += zlib.gzipSync(fs.readFileSync(p), { level: 9 }).length;
    }
  };
  walk(path.join(build, 'programs'));
  total += programs;
  console.log(`programs (data): ${(programs / 1024).toFixed(1)} KB gzipped`);
  console.log(`total: ${(total / 1024).toFixed(1)} KB gzipped (target 300 KB)`);
  console.log(`ASYNCIFY in the pass loop: ${passLoopInstrumentation()}`);
  const redraw = await redrawFigures(browser, server.url);
  if (redraw) for (const line of redraw) console.log(`in the page: ${line}`);
  else console.log('in the page: no draw_bench.js in this build (scripts/bench.sh browser builds it)');
} finally {
  await browser.close();
  server.stop();
  if (otherServer) otherServer.stop();
  fs.rmSync(work, { recursive: true, force: true });
}
