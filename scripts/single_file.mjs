// Writes the single-file playground from a browser build: the page, its style and bundled
// script, the interpreter, its WebAssembly and the example programs in one HTML file; with a
// program file, that program opens in the editor and runs. scripts/web.sh --single-file runs it.
//
//   node scripts/single_file.mjs BUILD_WEB_DIR OUT.html [PROGRAM]
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { packParts, assemblePage } from '../web/export.js';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const [build, out, programFile, ...rest] = process.argv.slice(2);
if (!build || !out || rest.length) {
  console.error('usage: node scripts/single_file.mjs BUILD_WEB_DIR OUT.html [PROGRAM]');
  process.exit(2);
}

function fail(message) {
  console.error(`single file: ${message}`);
  process.exit(2);
}

const read = (file, encoding) => {
  try {
    return fs.readFileSync(file, encoding);
  } catch (e) {
    return fail(`cannot read ${file}: ${e.code || e.message}`);
  }
};

let program = null;
if (programFile) {
  try {
    // The editor holds text: a file that is not UTF-8 could not be shown as it is.
    program = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(read(programFile));
  } catch (e) {
    fail(`${programFile} is not UTF-8 text`);
  }
}

const web = path.join(root, 'web');
const names = JSON.parse(read(path.join(build, 'programs', 'index.json'), 'utf8'));
const parts = await packParts({
  page: read(path.join(web, 'index.html'), 'utf8'),
  runner: read(path.join(web, 'runner.html'), 'utf8'),
  style: read(path.join(web, 'style.css'), 'utf8'),
  script: read(path.join(build, 'playground.bundle.js'), 'utf8'),
  encoder: read(path.join(build, 'omggif.js'), 'utf8'),
  interpreter: read(path.join(build, 'korvane.js')),
  wasm: read(path.join(build, 'korvane.wasm')),
  programs: new Map(names.map((n) => [n, read(path.join(build, 'programs', n))])),
});
const html = assemblePage(parts, program);

// The file a path names, through any symbolic links: a link given as OUT is kept and its
// target written, as scripts/web.sh does.
function linkTarget(file) {
  let target = path.resolve(file);
  for (let hops = 0; hops < 40; ++hops) {
    let link;
    try {
      link = fs.readlinkSync(target);
    } catch (e) {
      return target; // not a link, or nothing there yet
    }
    target = path.resolve(path.dirname(target), link);
  }
  return fail(`${file}: too many symbolic links`);
}

// Beside, then renamed: a failed write never leaves a broken file in the place of a good one.
const target = linkTarget(out);
const temporary = `${target}.${process.pid}.tmp`;
try {
  fs.writeFileSync(temporary, html);
  fs.renameSync(temporary, target);
} catch (e) {
  fs.rmSync(temporary, { force: true });
  fail(`cannot write ${out}: ${e.code || e.message}`);
}
console.log(`${out}: ${html.length} bytes`);
