// What the playground tests share: the server on 127.0.0.1, Debian's Chromium driven headless
// through playwright-core, PNG reading for the reference pictures, and waits on the running
// machine through the page's accessors.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, '..', '..');

const kWaitLimit = 60000;

export async function startServer(build) {
  const portFile = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'korvane-web-')), 'port');
  const server = spawn('python3', [path.join(root, 'scripts', 'serve_web.py'), build,
                                   '--port', '0', '--port-file', portFile],
                       { stdio: ['ignore', 'ignore', 'inherit'] });
  const started = Date.now();
  while (!fs.existsSync(portFile)) {
    if (server.exitCode !== null) throw new Error('the server ended at start');
    if (Date.now() - started > 10000) throw new Error('the server did not start');
    await new Promise((r) => setTimeout(r, 50));
  }
  const port = fs.readFileSync(portFile, 'utf8').trim();
  return { url: `http://127.0.0.1:${port}/`, stop: () => server.kill() };
}

export async function startBrowser() {
  const executablePath = process.env.KORVANE_CHROMIUM || '/usr/bin/chromium';
  // Root in a container has no user namespaces for Chromium's sandbox.
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  return chromium.launch({ executablePath, args, headless: true });
}

export function readPng(file) {
  const data = fs.readFileSync(file);
  let pos = 8;
  let header = null;
  const idat = [];
  while (pos < data.length) {
    const length = data.readUInt32BE(pos);
    const kind = data.toString('latin1', pos + 4, pos + 8);
    const body = data.subarray(pos + 8, pos + 8 + length);
    pos += 12 + length;
    if (kind === 'IHDR') header = body;
    else if (kind === 'IDAT') idat.push(body);
    else if (kind === 'IEND') break;
  }
  const width = header.readUInt32BE(0);
  const height = header.readUInt32BE(4);
  const depth = header[8];
  const colour = header[9];
  if (depth !== 8 || (colour !== 2 && colour !== 6) || header[12] !== 0)
    throw new Error(`${file}: PNG kind not read here`);
  const channels = colour === 2 ? 3 : 4;
  const stride = width * channels;
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const rgb = new Uint8Array(width * height * 3);
  let previous = new Uint8Array(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Uint8Array.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? line[i - channels] : 0;
      const b = previous[i];
      const c = i >= channels ? previous[i - channels] : 0;
      let add = 0;
      if (filter === 1) add = a;
      else if (filter === 2) add = b;
      else if (filter === 3) add = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        add = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = (line[i] + add) & 255;
    }
    for (let x = 0; x < width; ++x)
      for (let k = 0; k < 3; ++k) rgb[(y * width + x) * 3 + k] = line[x * channels + k];
    previous = line;
  }
  return { width, height, rgb };
}

export async function waitFor(what, condition, limit = kWaitLimit) {
  const started = Date.now();
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() - started > limit) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

// A fresh page of the playground, with the storage of its own context.
export async function openPage(browser, url) {
  const context = await browser.newContext({ viewport: { width: 1400, height: 1100 } });
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.ready === 'true');
  return page;
}

// The editor's text replaced as a paste would, with the page told of the change. The editor
// hands a change over 300 ms after the last key (web/editor.js), so this waits for a timer set
// later than that one, which the page runs after it.
export async function setEditor(page, text) {
  await page.evaluate((t) => {
    window.korvaneEditor.paste(t);
    return new Promise((resolve) => setTimeout(resolve, 350));
  }, text);
}

// The run's machine items (numbered by the names src/shell/browser_debug.cpp gives), or null
// before it is up.
export async function machine(page) {
  return page.evaluate(() => {
    const r = window.korvaneRun;
    if (!r || !r.config || !r.config._browserMachine) return null;
    const n = window.korvaneDebugger.itemNumbers(r.config).machine;
    const m = r.config._browserMachine;
    return { ix: m(n.ix), iy: m(n.iy), id: m(n.id), sp: m(n.sp), rp: m(n.rp), ticks: m(n.ticks),
             iw: m(n.iw), ih: m(n.ih), instr: m(n.instr), ended: r.ended };
  });
}

export async function waitForRun(page) {
  await waitFor('the program to start', async () => (await machine(page)) !== null);
}

// The instruction count stays put for `quiet` ms: the program waits inside one instruction
// (a prompt, a key wait) or sits at the end instruction.
export async function waitUntilWaiting(page, quiet = 300) {
  let last = -1;
  let since = Date.now();
  await waitFor('the program to wait', async () => {
    const m = await machine(page);
    if (!m) return false;
    if (m.ticks !== last) {
      last = m.ticks;
      since = Date.now();
      return false;
    }
    return Date.now() - since >= quiet;
  });
}

export async function waitForEnd(page) {
  await waitFor('the end instruction', async () => {
    const m = await machine(page);
    return m && m.instr === 69 && (await page.evaluate(
      ([x, y]) => window.korvaneRun.config._browserGridCell(x, y), [m.ix, m.iy])) === 69;
  });
}

// The window's pixels as RGB, row by row, read back from the page's canvas.
export async function screenPixels(page) {
  const frame = page.frameLocator('iframe.screen-frame');
  await frame.locator('canvas').waitFor();
  const result = await page.evaluate(() => {
    const canvas = window.korvaneRun.canvas;
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const rgb = [];
    for (let i = 0; i < data.length; i += 4) rgb.push(data[i], data[i + 1], data[i + 2]);
    return { width: canvas.width, height: canvas.height, rgb };
  });
  return { width: result.width, height: result.height, rgb: Uint8Array.from(result.rgb) };
}

// Null when the pictures are equal, else what differs.
export function pictureDifference(actual, expected) {
  if (actual.width !== expected.width || actual.height !== expected.height)
    return `the window is ${actual.width} x ${actual.height}, the reference ` +
           `${expected.width} x ${expected.height}`;
  let differing = 0;
  let first = null;
  for (let i = 0; i < expected.rgb.length; i += 3) {
    if (actual.rgb[i] !== expected.rgb[i] || actual.rgb[i + 1] !== expected.rgb[i + 1] ||
        actual.rgb[i + 2] !== expected.rgb[i + 2]) {
      if (!first) first = i / 3;
      ++differing;
    }
  }
  if (!differing) return null;
  const hex = (p, i) => Array.from(p.rgb.subarray(i * 3, i * 3 + 3),
                                   (v) => v.toString(16).padStart(2, '0')).join('');
  return `${differing} of ${expected.width * expected.height} pixels differ; the first at ` +
         `(${first % expected.width}, ${Math.floor(first / expected.width)}) should be ` +
         `#${hex(expected, first)} and is #${hex(actual, first)}`;
}

// Keys typed into the window one at a time, as a person types; \n is Enter.
export async function typeIntoWindow(page, text) {
  await page.frameLocator('iframe.screen-frame').locator('canvas').focus();
  for (const ch of text) {
    await page.keyboard.press(ch === '\n' ? 'Enter' : ch);
    await page.waitForTimeout(30);
  }
}

// A plain static file server (python3 -m http.server) on `dir`, as a static host would serve
// the published site: no headers or paths of the playground's own server.
export async function startStaticServer(dir) {
  const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1',
                                   '--directory', dir], { stdio: ['ignore', 'pipe', 'ignore'] });
  let said = '';
  server.stdout.on('data', (d) => { said += d; });
  const port = await waitFor('the static server', () => (said.match(/port (\d+)/) || [])[1], 10000);
  return { url: `http://127.0.0.1:${port}/`, stop: () => server.kill() };
}

// The editor's text.
export async function editorText(page) {
  return page.evaluate(() => window.korvaneEditor.text());
}

// Puts the editor's caret at `offset` and waits until the help line says what `pattern` asks,
// as on a touch screen, where the help follows the caret.
export async function expectCaretHelp(page, offset, pattern) {
  await page.evaluate((at) => window.korvaneEditor.select(at), offset);
  await waitFor('the caret\'s help', async () => pattern.test(
    await page.locator('#help-line').textContent()));
}

export function check(condition, message) {
  if (!condition) throw new Error(message);
}

// A test file's arguments: BUILD_WEB_DIR RENDERER [NAME ...]; a list to add its tests to with
// `test(name, body(browser, url))`; and `run()`, which runs those whose names contain one of
// the NAMEs (all without names) against the playground served from the build, prints one line
// per test and "N passed, M failed", and ends the process with status 1 when any failed.
export function testFile(script) {
  const [build, renderer, ...only] = process.argv.slice(2);
  if (!build || !renderer) {
    console.error(`usage: node ${script} BUILD_WEB_DIR RENDERER [NAME ...]`);
    process.exit(2);
  }
  const tests = [];
  const test = (name, body) => tests.push({ name, body });
  return { build, renderer, test, run: () => runTests(tests, build, only) };
}

async function runTests(tests, build, only) {
  const chosen = only.length ? tests.filter((t) => only.some((o) => t.name.includes(o))) : tests;
  const server = await startServer(build);
  const browser = await startBrowser();
  let passed = 0;
  let failed = 0;
  try {
    for (const t of chosen) {
      const started = Date.now();
      try {
        await t.body(browser, server.url);
        ++passed;
        console.log(`ok   ${t.name} (${Date.now() - started} ms)`);
      } catch (e) {
        ++failed;
        console.log(`FAIL ${t.name}: ${e.message}`);
      }
      for (const context of browser.contexts()) await context.close();
    }
  } finally {
    await browser.close();
    server.stop();
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}
