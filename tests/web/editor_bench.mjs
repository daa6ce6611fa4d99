// The editor's speed in Debian's Chromium, headless: the time from a key to the frame that
// shows it (median and worst, for typing, arrows and a growing selection) in a 1024 x 1024
// program, and the longest the page stays frozen when 5 MB are pasted. Prints figures; never
// part of the tests.
//
//   node editor_bench.mjs BUILD_WEB_DIR
import { startServer, startBrowser, openPage } from './browser.mjs';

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

// From each key's event to the end of the frame after it, in ms. One listener for every kind
// of key: a listener each would count each key once for every kind measured before it, and
// send the next key before the frame of the last.
async function keyLatencies(page, key, count) {
  await page.evaluate(() => {
    window.keyTimes = [];
    if (window.keyTimed === document.activeElement) return;
    window.keyTimed = document.activeElement;
    document.activeElement.addEventListener('keydown', (e) => {
      const t0 = e.timeStamp;
      requestAnimationFrame(() => setTimeout(() => window.keyTimes.push(performance.now() - t0)));
    });
  });
  for (let i = 0; i < count; ++i) {
    // A pause of 10 to 40 ms before each key, as between a person's keys: a key sent as soon as
    // the last one's frame is seen lands just after a frame, and its figure would be that
    // frame's wait rather than the editor's work.
    await page.waitForTimeout(10 + (i * 17) % 31);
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

// The longest gap between the page's turns around a paste of `text`, given to the editor as
// the browser gives a paste (a paste event with the text as clipboard data, made
// beforehand, so making it is not counted), and how long the paste event itself took.
async function pasteFreeze(page, text) {
  await page.evaluate((t) => {
    window.pasted = new DataTransfer();
    window.pasted.setData('text/plain', t);
  }, text);
  await page.waitForTimeout(500);
  return page.evaluate(() => new Promise((resolve) => {
    const gaps = { last: performance.now(), worst: 0 };
    let beats = 0;
    const beat = () => {
      const now = performance.now();
      gaps.worst = Math.max(gaps.worst, now - gaps.last);
      gaps.last = now;
      if (++beats < 200) setTimeout(beat, 1);
      else resolve({ worst: gaps.worst, took: gaps.took });
    };
    setTimeout(() => {
      const started = performance.now();
      document.activeElement.dispatchEvent(new ClipboardEvent('paste', {
        clipboardData: window.pasted, bubbles: true, cancelable: true }));
      gaps.took = performance.now() - started;
    }, 50);
    beat();
  }));
}

// The same page with the editor replaced by the browser's plain text area, which takes a large
// paste at once (with setRangeText): what the browser's own editing costs, measured beside
// the editor's.
async function plainTextArea(page) {
  await page.evaluate(() => {
    const plain = document.createElement('textarea');
    plain.wrap = 'off';
    plain.spellcheck = false;
    plain.style.cssText = 'position: fixed; inset: 0; width: 600px; height: 500px; font: 13px/17px monospace';
    plain.addEventListener('paste', (e) => {
      e.preventDefault();
      plain.setRangeText(e.clipboardData.getData('text/plain'), plain.selectionStart, plain.selectionEnd, 'end');
    });
    document.body.replaceChildren(plain);
    delete window.korvaneEditor; // text goes into the plain text area from here on
    plain.focus();
  });
}

// Puts `text` in the editor (or the plain text area) with the caret at `caret`, in view.
async function setText(page, text, caret) {
  await page.evaluate(([t, at]) => {
    const editor = window.korvaneEditor;
    if (editor) {
      editor.paste(t);
      editor.select(at);
      return;
    }
    const area = document.activeElement;
    area.value = t;
    area.setSelectionRange(at, at);
    area.scrollTop = Math.floor(at / 1025) * 17 - 100;
  }, [text, caret]);
}

async function measure(page, text, paste, label) {
  await setText(page, text, 520 * 1025 + 500);
  await page.waitForTimeout(300);
  console.log(`${label}, 1024 x 1024 program (${text.length} characters):`);
  console.log(`  typing       ${summary(await keyLatencies(page, 'a', kKeys))}`);
  console.log(`  arrow right  ${summary(await keyLatencies(page, 'ArrowRight', kKeys))}`);
  console.log(`  arrow down   ${summary(await keyLatencies(page, 'ArrowDown', kKeys))}`);
  console.log(`  selection    ${summary(await keyLatencies(page, 'Shift+ArrowDown', kKeys))}`);
  await setText(page, '', 0);
  await page.waitForTimeout(300);
  const { worst, took } = await pasteFreeze(page, paste);
  console.log(`  paste of ${(paste.length / 1e6).toFixed(1)} MB: worst freeze ${worst.toFixed(0)} ms ` +
              `(the paste event took ${took.toFixed(0)} ms)`);
}

async function main() {
  const server = await startServer(build);
  const browser = await startBrowser();
  const chunk = '>12+w:v"#@ 9*<^_!=;?'.repeat(51) + '\n';
  const paste = chunk.repeat(Math.ceil(5e6 / chunk.length));
  try {
    const page = await openPage(browser, server.url);
    await page.locator('#code').focus();
    await measure(page, bigProgram(), paste, 'editor');
    const plain = await openPage(browser, server.url);
    await plainTextArea(plain);
    await measure(plain, bigProgram(), paste, 'plain text area (the browser alone)');
  } finally {
    await browser.close();
    server.stop();
  }
}

main();
