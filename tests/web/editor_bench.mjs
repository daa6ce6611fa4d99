// The editor's speed in Debian's Chromium, headless: the time from a key to the frame that
// shows it (median and worst, for typing, arrows and a growing selection) in a 1024 x 1024
// program, and the longest the page stays frozen when 5 MB are pasted. Prints figures; never
// part of the tests.
//
//   node editor_bench.mjs BUILD_WEB_DIR
import { startServer, startBrowser, openPage, setEditor } from './browser.mjs';

const [build] = process.argv.slice(2);
if (!build) {
  console.error('usage: node editor_bench.mjs BUILD_WEB_DIR');
  process.exit(2);
}

const kKeys = 60;

function bigProgram() {
  const pattern = '>12+w:v"#@ 9*<^_!=;?';
  const line = pattern.repeat(Math.ceil(1024 / pattern.length)).slice(0, 1024);
  return (line + '\n').repeat(1024);
}

// From each key's event to the end of the frame after it, in ms.
async function keyLatencies(page, key, count) {
  await page.evaluate(() => {
    window.keyTimes = [];
    document.getElementById('code').addEventListener('keydown', (e) => {
      const t0 = e.timeStamp;
      requestAnimationFrame(() => setTimeout(() => window.keyTimes.push(performance.now() - t0)));
    });
  });
  for (let i = 0; i < count; ++i) {
    await page.keyboard.press(key);
    await page.waitForFunction((n) => window.keyTimes.length > n, i);
  }
  return page.evaluate(() => window.keyTimes);
}

function summary(times) {
  const sorted = [...times].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  return `median ${median.toFixed(1)} ms, worst ${sorted[sorted.length - 1].toFixed(1)} ms`;
}

// The longest gap between the page's turns while `text` is inserted as a paste inserts it.
async function pasteFreeze(page, text) {
  await page.evaluate(() => {
    window.gaps = { last: performance.now(), worst: 0, running: true };
    const beat = () => {
      const now = performance.now();
      window.gaps.worst = Math.max(window.gaps.worst, now - window.gaps.last);
      window.gaps.last = now;
      if (window.gaps.running) setTimeout(beat, 0);
    };
    beat();
  });
  const client = await page.context().newCDPSession(page);
  const started = Date.now();
  await client.send('Input.insertText', { text });
  const took = Date.now() - started;
  await page.waitForTimeout(500);
  const worst = await page.evaluate(() => {
    window.gaps.running = false;
    return window.gaps.worst;
  });
  return { worst, took };
}

async function main() {
  const server = await startServer(build);
  const browser = await startBrowser();
  try {
    const page = await openPage(browser, server.url);
    await setEditor(page, bigProgram());
    await page.locator('#code').focus();
    await page.evaluate(() => {
      const area = document.getElementById('code');
      area.setSelectionRange(520 * 1025 + 500, 520 * 1025 + 500);
      area.scrollTop = 520 * 17 - 100;
    });
    console.log(`editor, 1024 x 1024 program (${bigProgram().length} characters):`);
    console.log(`  typing       ${summary(await keyLatencies(page, 'a', kKeys))}`);
    console.log(`  arrow right  ${summary(await keyLatencies(page, 'ArrowRight', kKeys))}`);
    console.log(`  arrow down   ${summary(await keyLatencies(page, 'ArrowDown', kKeys))}`);
    console.log(`  selection    ${summary(await keyLatencies(page, 'Shift+ArrowDown', kKeys))}`);
    const paste = await openPage(browser, server.url);
    await setEditor(paste, '');
    await paste.locator('#code').focus();
    const chunk = '>12+w:v"#@ 9*<^_!=;?'.repeat(51) + '\n';
    const text = chunk.repeat(Math.ceil(5e6 / chunk.length));
    const { worst, took } = await pasteFreeze(paste, text);
    console.log(`paste of ${(text.length / 1e6).toFixed(1)} MB: worst freeze ${worst.toFixed(0)} ms ` +
                `(the insertion returned after ${took} ms)`);
  } finally {
    await browser.close();
    server.stop();
  }
}

main();
