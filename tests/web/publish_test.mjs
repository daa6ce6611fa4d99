// Publishing and keeping work, in a real browser: the static site from a sub-path of a plain
// static server, the single file from file:// and the page's Export button each draw an
// example as korvane-render does; links that would expand without bound, are empty or are no
// text are refused with the editor and the browser's storage untouched; base64 as other tools
// write it; Share's address, its long-link warning, Copy and its following of edits; the kept
// programs and Undo; storage that is full, refused or holds too large a program; and faults of
// fetching and compiling that the page shows and recovers from.
//
//   node publish_test.mjs BUILD_WEB_DIR RENDERER [NAME ...]
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { pathToFileURL } from 'node:url';
import {
  root, openPage, readPng, waitFor, waitForRun, waitForEnd, screenPixels, pictureDifference,
  startStaticServer, testFile, check, setEditor, expectCaretHelp, editorText,
} from './browser.mjs';

const { build, renderer, test, run } = testFile('publish_test.mjs');
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'korvane-publish-'));
process.on('exit', () => fs.rmSync(scratch, { recursive: true, force: true }));
const MiB = 1024 * 1024;

const examplePath = (name) => path.join(root, 'examples', name + '.txt');

// What korvane-render shows at the program's end, made afresh from the same file.
function rendered(file) {
  const out = path.join(scratch, path.basename(file) + '.png');
  execFileSync(renderer, [file, '--steps', '100000000', '--out', out], {
    env: { ...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' },
  });
  return readPng(out);
}

async function expectRendered(page, file) {
  await waitForRun(page);
  await waitForEnd(page);
  const difference = pictureDifference(await screenPixels(page), rendered(file));
  check(difference === null, difference);
}

const editor = editorText;
const stored = (page) => page.evaluate(() => [localStorage.getItem('korvane.program'),
                                              localStorage.getItem('korvane.kept')]);

function singleFile(program) {
  const out = path.join(scratch, `single-${path.basename(program || 'none')}.html`);
  execFileSync('node', [path.join(root, 'scripts', 'single_file.mjs'), build, out,
                        ...(program ? [program] : [])]);
  return out;
}

function site() {
  const parent = path.join(scratch, 'host');
  if (!fs.existsSync(parent))
    execFileSync('bash', [path.join(root, 'scripts', 'web.sh'), '--site',
                          path.join(parent, 'a', 'playground')], { stdio: ['ignore', 'ignore', 'inherit'] });
  return parent;
}

async function exported(page) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.locator('#export').click()]);
  const file = path.join(scratch, `export-${Date.now()}.html`);
  await download.saveAs(file);
  return file;
}

// The site under a sub-path of a plain static server runs an example from its menu, and its
// Export button writes a single file that runs the editor's program, markup and all, from disk.
// The page's parts that are not modules of its own: the instruction help written at build time
// and the GIF encoder. Sets the editor to a short program.
async function expectHelpAndEncoder(page) {
  check(await page.evaluate(() => typeof window.GifWriter === 'function'),
        'the page has no GIF encoder');
  await setEditor(page, '12+wE\n');
  await expectCaretHelp(page, 3, /'w' at \(3, 0\): duplicate/);
}

test('site from a sub-path', async (browser) => {
  const host = await startStaticServer(site());
  try {
    const page = await openPage(browser, `${host.url}a/playground/`);
    check(page.errors.length === 0, `page errors: ${page.errors.join('; ')}`);
    await page.locator('#programs').selectOption('examples/wheel.txt');
    await expectRendered(page, examplePath('wheel'));
    // A program is data in the exported page too: markup in it can end no element.
    const program = path.join(scratch, 'marked.txt');
    fs.writeFileSync(program, fs.readFileSync(examplePath('hello'), 'utf8') +
                     '</script><!--<script>document.title="x"</script>--> \u2028 &lt;\n');
    await setEditor(page, fs.readFileSync(program, 'utf8'));
    const file = await exported(page);
    const opened = await openPage(browser, pathToFileURL(file).href);
    check(await editor(opened) === fs.readFileSync(program, 'utf8'),
          'the exported page holds another program');
    check(opened.errors.length === 0, `page errors: ${opened.errors.join('; ')}`);
    await expectRendered(opened, program);
    await expectHelpAndEncoder(page);
    await expectHelpAndEncoder(opened);
  } finally {
    host.stop();
  }
});

// --site replaces its folder whole: it used to delete whatever else the folder held (a web
// root's other pages, a plain file of that name). Such a folder is refused and kept as it was;
// an earlier site is replaced.
test('site keeps a folder that is not its own', async () => {
  const earlier = path.join(site(), 'a', 'playground');
  const webRoot = path.join(scratch, 'web-root');
  fs.mkdirSync(path.join(webRoot, 'photos'), { recursive: true });
  fs.writeFileSync(path.join(webRoot, 'blog.html'), 'my blog');
  const plainFile = path.join(scratch, 'notes.txt');
  fs.writeFileSync(plainFile, 'my notes');
  const publish = (folder) => {
    try {
      execFileSync('bash', [path.join(root, 'scripts', 'web.sh'), '--site', folder],
                   { stdio: ['ignore', 'ignore', 'pipe'] });
      return '';
    } catch (failure) {
      return String(failure.stderr);
    }
  };
  check(/blog\.html, which is not the playground's/.test(publish(webRoot)), 'a web root was taken');
  check(fs.readFileSync(path.join(webRoot, 'blog.html'), 'utf8') === 'my blog' &&
        fs.existsSync(path.join(webRoot, 'photos')) && !fs.existsSync(path.join(webRoot, 'index.html')),
        'the web root was changed');
  check(/is not a folder/.test(publish(plainFile)), 'a plain file was taken');
  check(fs.readFileSync(plainFile, 'utf8') === 'my notes', 'the plain file was changed');
  check(publish(earlier) === '', 'an earlier site was refused');
  check(fs.existsSync(path.join(earlier, 'korvane.wasm')), 'the earlier site was lost');
  check(fs.readdirSync(scratch).every((name) => !name.includes('.partial.')), 'a staging folder was left');
});

// A single file written through a symbolic link writes the link's target and keeps the link.
test('single file through a link keeps the link', async () => {
  const target = path.join(scratch, 'linked-target.html');
  const link = path.join(scratch, 'linked.html');
  fs.writeFileSync(target, 'an older page');
  fs.symlinkSync('linked-target.html', link);
  execFileSync('node', [path.join(root, 'scripts', 'single_file.mjs'), build, link]);
  check(fs.lstatSync(link).isSymbolicLink(), 'the link was replaced by a file');
  check(fs.readFileSync(target, 'utf8').startsWith('<!doctype html>'), 'the link\'s target was not written');
  check(fs.readdirSync(scratch).every((n) => !n.endsWith('.tmp')), 'a temporary file was left');
});

// The single file opened from disk runs its program at once, with no network at all; its own
// Export writes the very file the build wrote for the same program.
test('single file from file://', async (browser) => {
  const file = singleFile(examplePath('selfmod'));
  const size = fs.statSync(file).size;
  console.log(`    single file: ${(size / 1024).toFixed(1)} KiB`);
  check(size <= 400 * 1024, `the single file is ${size} bytes`);
  const context = await browser.newContext({ viewport: { width: 1400, height: 1100 } });
  const requests = [];
  context.on('request', (r) => { if (!/^(file|data|blob|about):/.test(r.url())) requests.push(r.url()); });
  const page = await context.newPage();
  const started = Date.now();
  await page.goto(pathToFileURL(file).href);
  await waitForRun(page);
  // The first picture: the window's canvas holds a pixel that is not black.
  await waitFor('the first picture', () => page.evaluate(() => {
    const canvas = window.korvaneRun && window.korvaneRun.canvas;
    if (!canvas) return false;
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    for (let i = 0; i < data.length; i += 4) if (data[i] | data[i + 1] | data[i + 2]) return true;
    return false;
  }));
  console.log(`    first picture from file:// after ${Date.now() - started} ms`);
  await expectRendered(page, examplePath('selfmod'));
  check(requests.length === 0, `the page asked the network for ${requests.join(', ')}`);
  const again = await exported(page);
  check(fs.readFileSync(again).equals(fs.readFileSync(file)), 'the page exported another file');
  await expectHelpAndEncoder(page);
});

// Links are made by the test: a deflate bomb of 100 MiB of '#', one of 1 GiB of zero bytes,
// and small ones that hold nothing or no UTF-8. Each is refused with its message, the editor
// and storage as they were; the bombs within 2 s and 500 MB.
// `size` bytes of `fill`, raw-deflated as one stream fed in pieces (never all in memory).
function bombOf(fill, size) {
  const deflate = zlib.createDeflateRaw({ level: 9 });
  const out = [];
  deflate.on('data', (d) => out.push(d));
  const piece = Buffer.alloc(16 * MiB, fill);
  return new Promise((resolve) => {
    deflate.on('end', () => resolve(Buffer.concat(out)));
    let left = size;
    const more = () => {
      while (left > 0) {
        const n = Math.min(left, piece.length);
        left -= n;
        if (!deflate.write(piece.subarray(0, n))) {
          deflate.once('drain', more);
          return;
        }
      }
      deflate.end();
    };
    more();
  });
}

const linkOf = (bytes) => '#program=' + Buffer.from(bytes).toString('base64url');

function peakRendererMemory(pids) {
  let peak = 0;
  for (const pid of pids) {
    try {
      const hwm = /VmHWM:\s+(\d+) kB/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));
      if (hwm) peak = Math.max(peak, Number(hwm[1]) * 1024);
    } catch (e) { /* gone */ }
  }
  return peak;
}

async function rendererPids(browser) {
  const session = await browser.newBrowserCDPSession();
  const { processInfo } = await session.send('SystemInfo.getProcessInfo');
  await session.detach();
  return processInfo.filter((p) => p.type === 'renderer').map((p) => p.id);
}

test('links that cannot hurt', async (browser, url) => {
  const packed = (bytes) => linkOf(zlib.deflateRawSync(Buffer.from(bytes)));
  const cases = [
    { name: '100 MiB of #', fragment: linkOf(await bombOf(0x23, 100 * MiB)),
      message: /larger than 4 MiB/, bomb: true },
    { name: '1 GiB of zero bytes', fragment: linkOf(await bombOf(0, 1024 * MiB)),
      message: /larger than 4 MiB/, bomb: true },
    { name: 'nothing', fragment: packed([]), message: /is empty/ },
    { name: 'no UTF-8', fragment: packed([0x31, 0xff, 0xfe, 0x40]), message: /not UTF-8/ },
    { name: 'cut short', fragment: packed('1'.repeat(5000) + '@').slice(0, 29), message: /damaged/ },
  ];
  const owner = await openPage(browser, url);
  await setEditor(owner, 'my own program\n');
  await owner.evaluate(() => localStorage.setItem('korvane.kept',
                                                  JSON.stringify([{ text: 'older\n', time: 1 }])));
  const before = await stored(owner);
  for (const c of cases) {
    const known = new Set(await rendererPids(browser));
    const page = await owner.context().newPage();
    const started = Date.now();
    await page.goto(url + c.fragment);
    await page.waitForFunction(() => document.body.dataset.ready === 'true');
    const message = await page.locator('#message').textContent();
    const opened = Date.now() - started;
    check(c.message.test(message), `${c.name}: the message says ${message}`);
    check(/unchanged/.test(message), `${c.name}: the message does not say what was kept`);
    check(await editor(page) === 'my own program\n', `${c.name}: the editor changed`);
    check(JSON.stringify(await stored(page)) === JSON.stringify(before), `${c.name}: storage changed`);
    if (c.bomb) {
      const peak = peakRendererMemory((await rendererPids(browser)).filter((p) => !known.has(p)));
      // The refusal itself, apart from the browser's own cost of opening a long address.
      const took = await page.evaluate(async (f) => {
        const { decodeProgram } = await import('./share.js');
        const start = performance.now();
        return decodeProgram(f).then(() => -1, () => performance.now() - start);
      }, c.fragment.slice(1));
      const ready = await page.evaluate(() => performance.getEntriesByName('korvane-ready')[0].startTime);
      console.log(`    ${c.name} (${(c.fragment.length / 1024).toFixed(0)} KiB link): refused in ` +
                  `${took.toFixed(0)} ms; page ready with the message ${ready.toFixed(0)} ms ` +
                  `after the navigation began (${opened} ms for the driver); renderer peak ` +
                  `${(peak / MiB).toFixed(0)} MiB`);
      check(took >= 0 && took < 2000 && peak < 500 * 1000 * 1000, `${c.name}: ${took} ms, ${peak} bytes`);
    }
    await page.close();
  }
});

const padded = (b64) => b64 + '='.repeat((4 - b64.length % 4) % 4);

// Base64 as other tools write it: the standard alphabet, padded or not, its signs escaped.
test('padded and standard base64', async (browser, url) => {
  // Stored, not compressed (level 0), after a 5-byte header: '>' and '?' end base64 groups
  // as '+' and '/', and 16 bytes in all need padding.
  const text = 'abc>ef?ghi\n';
  const packed = zlib.deflateRawSync(Buffer.from(text), { level: 0 });
  const standard = packed.toString('base64');
  check(/\+/.test(standard) && /\//.test(standard) && /=$/.test(standard), `the fixture is ${standard}`);
  const page = await openPage(browser, url);
  for (const form of [standard, standard.replace(/=+$/, ''), encodeURIComponent(standard),
                      padded(packed.toString('base64url'))]) {
    await setEditor(page, 'before\n');
    await page.evaluate((f) => { location.hash = 'program=' + f; }, form);
    await waitFor(`the program of ${form.slice(-12)}`, async () => await editor(page) === text);
  }
  // A leading byte order mark is three cells of the program, kept as they are.
  const marked = '\ufeff1@\n';
  await page.evaluate((f) => { location.hash = f; }, linkOf(zlib.deflateRawSync(Buffer.from(marked))));
  await waitFor('the marked program', async () => await editor(page) === marked);
});

// Share keeps what shapes a run, says when Copy copied, and follows later edits; a program
// whose link would pass 2 MiB gets the file offered instead.
test('share box', async (browser, url) => {
  const page = await openPage(browser, `${url}?program=examples/hello.txt&steps=50&pause`);
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
  await setEditor(page, 'first\n');
  await page.locator('#share').click();
  const first = await waitFor('the link', () => page.locator('#share-link').inputValue());
  check(first.startsWith(`${url}?steps=50&pause#program=`), `the link is ${first}`);
  await page.locator('#share-copy').click();
  await waitFor('Copy to say it copied', async () =>
    await page.locator('#share-copy').textContent() === 'Copied');
  check(await page.evaluate(() => navigator.clipboard.readText()) === first,
        'the clipboard holds another text');
  await setEditor(page, 'second\n');
  const followed = await waitFor('the link to follow', async () => {
    const link = await page.locator('#share-link').inputValue();
    return link !== first && link;
  });
  const other = await openPage(browser, followed);
  check(await editor(other) === 'second\n', 'the followed link holds another program');
  // Text that deflate cannot shrink: its link would pass 2 MiB.
  const noise = Array.from(crypto.randomBytes(2 * MiB), (b) => String.fromCharCode(33 + b % 94)).join('');
  await setEditor(page, noise);
  await waitFor('the warning', () => page.locator('#share-warning').isVisible());
  check(/2 MiB/.test(await page.locator('#share-warning').textContent()), 'the warning does not say why');
  check(!await page.locator('#share-link').isVisible(), 'the too long link is still offered');
  const [download] = await Promise.all([page.waitForEvent('download'),
                                        page.locator('#share-download').click()]);
  const saved = path.join(scratch, 'shared.txt');
  await download.saveAs(saved);
  check(fs.readFileSync(saved, 'utf8') === noise, 'the downloaded file holds another text');
});

// The last edit before the page goes is kept, a large one too (whose write waits a moment).
test('an edit just made survives leaving the page', async (browser, url) => {
  const page = await openPage(browser, url);
  for (const text of ['typed just now\n', '# typed just now, and long\n'.repeat(4000)]) {
    await page.evaluate((t) => window.korvaneEditor.paste(t), text);
    // A new visit, not a reload, which could bring the editor's text back by itself.
    await page.goto('about:blank');
    await page.goto(url);
    await page.waitForFunction(() => document.body.dataset.ready === 'true');
    check(await editor(page) === text, `an edit of ${text.length} characters was lost`);
  }
});

// A typed program survives opening a link, an example and a kept program: each replacement
// keeps the program it replaced in the list, says so, and Undo brings it back.
test('kept programs and undo', async (browser, url) => {
  const page = await openPage(browser, url);
  const mine = 'my own work\n1+@\n';
  await setEditor(page, mine);
  const other = 'from a link\n';
  await page.evaluate(async (t) => {
    const { shareLink } = await import('./share.js');
    location.hash = new URL(await shareLink(t, location.href)).hash;
  }, other);
  await waitFor('the link program', async () => await editor(page) === other);
  check(/previous program \("my own work/.test(await page.locator('#notice').textContent()),
        `the notice says ${await page.locator('#notice').textContent()}`);
  await page.locator('#notice button', { hasText: 'Undo' }).click();
  check(await editor(page) === mine, 'Undo did not bring the program back');
  check((await stored(page))[0] === mine, 'the program brought back is not stored');

  await page.locator('#programs').selectOption('examples/hello.txt');
  const hello = fs.readFileSync(examplePath('hello'), 'utf8');
  await waitFor('the example', async () => await editor(page) === hello);
  // A visit later, without the link in the address.
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.ready === 'true');
  const labels = await page.locator('#kept option').allTextContents();
  check(labels.some((l) => l.startsWith('my own work (')), `the kept list is ${labels.join(' | ')}`);
  await page.locator('#kept').selectOption({ label: labels.find((l) => l.startsWith('my own work')) });
  check(await editor(page) === mine, 'the kept program did not open');
  await page.locator('#notice button', { hasText: 'Undo' }).click();
  check(await editor(page) === hello, 'Undo did not bring the example back');
});

// Storage that refuses or is full is said, not swallowed; a stored program over the cap is
// not loaded but offered to be downloaded or dropped.
test('storage faults are shown', async (browser, url) => {
  const refusing = await browser.newContext();
  await refusing.addInitScript(() => Object.defineProperty(window, 'localStorage', {
    get() { throw new DOMException('refused', 'SecurityError'); },
  }));
  const page = await refusing.newPage();
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.ready === 'true');
  check(/keeps nothing/.test(await page.locator('#message').textContent()), 'refused storage is not said');

  const full = await openPage(browser, url);
  await full.evaluate(() => {
    // Fill the storage up to its quota, in halving pieces.
    for (let size = 1 << 22, i = 0; size >= 1; ) {
      try { localStorage.setItem(`filler${i++}`, 'x'.repeat(size)); } catch (e) { size >>= 1; }
    }
  });
  await setEditor(full, 'does not fit\n'.repeat(20));
  check(/full/.test(await full.locator('#message').textContent()), 'full storage is not said');

  const large = await openPage(browser, url);
  const big = '#'.repeat(4 * MiB + 10);
  await large.evaluate((t) => localStorage.setItem('korvane.program', t), big);
  await large.reload();
  await large.waitForFunction(() => document.body.dataset.ready === 'true');
  check(await editor(large) !== big, 'the program over the cap was loaded');
  check(/more than the 4 MiB/.test(await large.locator('#notice').textContent()), 'the cap is not said');
  await setEditor(large, 'typed meanwhile\n');
  check((await stored(large))[0] === big, 'an edit replaced the held program before the choice');
  await large.locator('#notice button', { hasText: 'Drop it' }).click();
  check((await stored(large))[0] === 'typed meanwhile\n', 'after Drop it the editor is not kept');
});

// Storage faults used to replace what the message line said: the failed list of examples,
// then one storage fault by the next. Each stays readable, and the same one is said once.
test('storage faults keep the messages before them', async (browser, url) => {
  const context = await browser.newContext();
  await context.route('**/programs/index.json', (r) => r.abort());
  await context.addInitScript(() => Object.defineProperty(window, 'localStorage', {
    get() { throw new DOMException('refused', 'SecurityError'); },
  }));
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.ready === 'true');
  await setEditor(page, 'first edit\n');
  await setEditor(page, 'second edit\n');
  const message = await page.locator('#message').textContent();
  check(/example programs could not be loaded/.test(message), `the list's fault is gone: ${message}`);
  check(/keeps nothing for this page \(its storage is turned off\): download/.test(message),
        `the fault at the start is gone: ${message}`);
  check(message.split('is not kept').length === 2, `the edits' fault is not said once: ${message}`);
});

// A replaced program too large for the storage that is left used to empty the kept list in
// trying to make room: every kept program was lost and the replaced one not kept either. The
// kept programs stay, and the page does not say the replaced one is kept; Undo still offers it.
test('a program too large to keep drops no kept program', async (browser, url) => {
  const page = await openPage(browser, url);
  const kept = JSON.stringify([{ text: 'kept one\n', time: 1 }, { text: 'kept two\n', time: 2 }]);
  await page.evaluate((k) => {
    localStorage.setItem('korvane.kept', k);
    for (let size = 1 << 22, i = 0; size >= 1; ) {
      try { localStorage.setItem(`filler${i++}`, 'x'.repeat(size)); } catch (e) { size >>= 1; }
    }
  }, kept);
  await setEditor(page, 'too large to keep\n'.repeat(4096));
  await page.locator('#programs').selectOption('examples/hello.txt');
  const hello = fs.readFileSync(examplePath('hello'), 'utf8');
  await waitFor('the example', async () => await editor(page) === hello);
  check((await stored(page))[1] === kept, `the kept list became ${(await stored(page))[1]}`);
  const notice = await page.locator('#notice').textContent();
  check(/Undo/.test(notice) && !/is kept/.test(notice), `the notice says ${notice}`);
});

// A failed fetch of the program list still gives a ready page that says so; a failed compile
// or a missing interpreter script is said and tried again at the next Run; a rejection nobody
// handles is shown.
test('fetch and compile faults', async (browser, url) => {
  const context = await browser.newContext();
  await context.route('**/programs/index.json', (r) => r.abort());
  await context.route('**/korvane.wasm', (r) => r.fulfill({ status: 404, body: 'gone' }));
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.ready === 'true');
  check(/example programs could not be loaded/.test(await page.locator('#message').textContent()),
        'the failed list is not said');
  await setEditor(page, fs.readFileSync(examplePath('hello'), 'utf8'));
  await page.locator('#run').click();
  await waitFor('the compile fault', async () =>
    /interpreter could not be loaded.*404/.test(await page.locator('#message').textContent()));
  await context.unroute('**/korvane.wasm');
  await context.route('**/korvane.js', (r) => r.fulfill({ status: 404, body: 'gone' }));
  await page.locator('#run').click();
  await waitFor('the script fault', async () =>
    /korvane.js is missing/.test(await page.locator('#message').textContent()));
  await context.unroute('**/korvane.js');
  await page.locator('#run').click();
  await expectRendered(page, examplePath('hello'));
  await page.evaluate(() => { Promise.reject(new Error('a planted fault')); });
  await waitFor('the fault', async () =>
    /a planted fault/.test(await page.locator('#message').textContent()));
});

// A browser without WebAssembly's vectors cannot compile the interpreter: Run says why, in
// words, instead of the compiler's complaint about an opcode, and loads nothing.
test('a browser without SIMD', async (browser, url) => {
  const context = await browser.newContext();
  await context.addInitScript(() => {
    const validate = WebAssembly.validate;
    // Module bytes that hold the vector prefix 0xfd count as unreadable, as in such a browser.
    WebAssembly.validate = (bytes) => !new Uint8Array(bytes).includes(0xfd) && validate(bytes);
  });
  let fetched = false;
  await context.route('**/korvane.wasm', (r) => { fetched = true; r.continue(); });
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.ready === 'true');
  await setEditor(page, fs.readFileSync(examplePath('hello'), 'utf8'));
  await page.locator('#run').click();
  const message = await waitFor('the message', async () => {
    const text = await page.locator('#message').textContent();
    return /SIMD/.test(text) ? text : null;
  });
  check(/needs WebAssembly SIMD/.test(message) && !/try again/.test(message),
        `the message says ${message}`);
  check(!fetched, 'the interpreter was fetched all the same');
  await context.close();
});

run();
