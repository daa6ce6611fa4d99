// The time the page takes to go back, deep into a busy run: the Mandelbrot example runs to
// its end (about 10^8 instructions) with the history kept, then Step back is pressed RUNS
// times (9 by default) and timed from the press to the panel showing the new count; then
// korvane.debugger.seek to points spread over the whole run. Medians and the slowest, in ms.
//
//   node back_bench.mjs BUILD_WEB_DIR [RUNS]
import { startServer, startBrowser, openPage, waitForRun, waitForEnd } from './browser.mjs';

const [build, runsText = '9'] = process.argv.slice(2);
if (!build) {
  console.error('usage: node back_bench.mjs BUILD_WEB_DIR [RUNS]');
  process.exit(2);
}
const runs = Number(runsText);
const median = (v) => [...v].sort((a, b) => a - b)[v.length >> 1];
const figures = (v) => `median ${median(v).toFixed(1)} ms, slowest ${Math.max(...v).toFixed(1)} ms ` +
  `(${v.length} runs)`;

const server = await startServer(build);
const browser = await startBrowser();
try {
  const page = await openPage(browser, `${server.url}?program=examples/mandelbrot.txt&run`);
  await waitForRun(page);
  const history = await page.evaluate(() => window.korvaneDebugger.itemNumbers(
    window.korvaneRun.config).control.history !== undefined);
  if (!history) {
    console.log('step back: this interpreter keeps no history; nothing to measure');
  } else {
    await waitForEnd(page);
    const end = (await page.evaluate(() => window.korvane.debugger.pause())).count;
    console.log(`mandelbrot ran ${end} instructions`);
    await page.waitForTimeout(300); // the panel's refresh enables Step back
    // Step back in the page: the button, then the panel's refresh showing the count.
    const steps = [];
    for (let i = 0; i < runs; ++i) {
      steps.push(await page.evaluate(() => new Promise((resolve) => {
        const before = window.korvane.debugger.state().count;
        const started = performance.now();
        document.getElementById('back-step').click();
        const look = () => {
          if (window.korvane.debugger.state().count === before - 1) resolve(performance.now() - started);
          else setTimeout(look, 1);
        };
        look();
      })));
    }
    console.log(`step back near the end (button): ${figures(steps)}`);
    const seeks = [];
    for (let i = 0; i < runs; ++i) {
      const target = Math.floor((end * (i + 1)) / (runs + 1));
      seeks.push(await page.evaluate(async (t) => {
        const started = performance.now();
        await window.korvane.debugger.seek(t);
        return performance.now() - started;
      }, target));
    }
    console.log(`seek anywhere in the run (korvane.debugger.seek): ${figures(seeks)}`);
  }
} finally {
  await browser.close();
  server.stop();
}
