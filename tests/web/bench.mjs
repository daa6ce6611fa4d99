// The playground's speed and size figures, side by side with the desktop build:
//   node bench.mjs BUILD_WEB_DIR RENDERER [RUNS]
// countdown (bench/programs) in the page against korvane-render, in instructions per second
// (medians of RUNS, 5 by default) with their ratio; the time Stop takes during a busy loop;
// the gzipped size of what the page loads for the interpreter; and whether the passes between
// polls run free of ASYNCIFY's instrumentation, as they should (src/shell/browser.cmake).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { root, startServer, startBrowser, openPage } from './browser.mjs';
import { readModule, callTree, instrumentedFunctions } from './wasm_calls.mjs';

const [build, renderer, runsText = '5'] = process.argv.slice(2);
const runs = Number(runsText);
const countdown = fs.readFileSync(path.join(root, 'bench', 'programs', 'countdown.txt'), 'utf8');
const kInstructions = 400000007; // before its E (bench/programs/README.md)
const median = (v) => [...v].sort((a, b) => a - b)[v.length >> 1];

function nativeRate() {
  const started = process.hrtime.bigint();
  const out = execFileSync(renderer, [path.join(root, 'bench', 'programs', 'countdown.txt')], {
    encoding: 'utf8', env: { ...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' },
  });
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  if (!out.includes(`instructions: ${kInstructions}`)) throw new Error(`renderer: ${out}`);
  return kInstructions / seconds;
}

// From the first instruction counted to the first E, read at the page's turns.
async function pageRate(page) {
  return page.evaluate(async ([text, total]) => {
    const area = document.getElementById('code');
    area.value = text;
    area.dispatchEvent(new Event('input'));
    window.korvaneRun = null;
    document.getElementById('run').click();
    const tick = () => new Promise((r) => setTimeout(r, 0));
    while (!window.korvaneRun || !window.korvaneRun.config._browserMachine) await tick();
    const k = window.korvaneRun.config;
    const ticksItem = window.korvaneDebugger.itemNumbers(k).machine.ticks;
    const m = () => k._browserMachine(ticksItem);
    let start = 0;
    let startTicks = 0;
    for (;;) {
      const ticks = m();
      const now = performance.now();
      if (ticks > 0 && !start) {
        start = now;
        startTicks = ticks;
      }
      if (ticks >= total) return (total - startTicks) / ((now - start) / 1000);
      await tick();
    }
  }, [countdown, kInstructions]);
}

async function stopDelay(page) {
  return page.evaluate(async () => {
    const area = document.getElementById('code');
    area.value = '>1+v\n^  <\n';
    area.dispatchEvent(new Event('input'));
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

const server = await startServer(build);
const browser = await startBrowser();
try {
  const page = await openPage(browser, server.url);
  const native = [];
  const web = [];
  const stops = [];
  nativeRate();
  await pageRate(page);
  for (let i = 0; i < runs; ++i) {
    native.push(nativeRate());
    web.push(await pageRate(page));
    stops.push(await stopDelay(page));
  }
  const n = median(native);
  const w = median(web);
  console.log(`countdown, korvane-render: ${(n / 1e6).toFixed(1)} M instructions/s`);
  console.log(`countdown, the page:       ${(w / 1e6).toFixed(1)} M instructions/s`);
  console.log(`ratio page / korvane-render: ${(w / n).toFixed(2)}`);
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
} finally {
  await browser.close();
  server.stop();
}
