// The single-file page: the playground with its style, script, interpreter, WebAssembly and
// example programs inlined into one HTML file that opens from disk (file://) with no server
// and no network. The same assembly serves `scripts/web.sh --single-file` (under node) and the
// page's "Export page" button, so both write the same file.
//
// The interpreter, its WebAssembly, the example programs, the GIF encoder and the page's script
// (with the editor component, the largest part of it) travel gzipped in base64, which keeps the
// file small; a few lines of script unpack the last two and run them; the page's own markup
// and the runner frame's travel as JSON, so a single-file page can export itself again from
// its own elements. Everything placed in a script element is escaped so that no text, a
// program least of all, can end the element.
import { bytesToBase64 } from './base64.js';
import { packProgramList } from './program_list.js';

const kStyleLink = '<link rel="stylesheet" href="style.css">';
const kPageScript = '<script type="module" src="playground.js"></script>';
const kEncoderScript = '<script src="omggif.js"></script>';

async function gzipBase64(bytes) {
  const output = new Blob([bytes]).stream().pipeThrough(new CompressionStream('gzip'));
  return bytesToBase64(new Uint8Array(await new Response(output).arrayBuffer()));
}

// JSON that cannot close its script element nor open a comment in it.
function scriptJson(value) {
  return JSON.stringify(value).replace(/[<>&\u2028\u2029]/g,
    (c) => '\\u' + c.charCodeAt(0).toString(16).padStart(4, '0'));
}

function scriptCode(code) {
  const escaped = code.replace(/<\/(script)/gi, '<\\/$1');
  // An HTML comment's opening would change how the rest of the element is read.
  if (/<!-{2}/.test(escaped)) throw new Error('the page script opens an HTML comment');
  return escaped;
}

// Runs the packed GIF encoder, if any, then the page's script (see packParts), each as a
// script element of its own, as the page's files would run them.
const kUnpackPage = `(async () => {
  for (const id of ['korvane-gif', 'korvane-page']) {
    const element = document.getElementById(id);
    if (!element) continue;
    const packed = atob(element.textContent.trim());
    const bytes = new Uint8Array(packed.length);
    for (let i = 0; i < packed.length; ++i) bytes[i] = packed.charCodeAt(i);
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
    const script = document.createElement('script');
    script.textContent = await new Response(stream).text();
    document.body.appendChild(script);
  }
})();`;

function replaceOnce(text, marker, replacement) {
  const at = text.indexOf(marker);
  if (at < 0 || text.indexOf(marker, at + 1) >= 0)
    throw new Error(`the page should hold ${marker} once`);
  return text.slice(0, at) + replacement + text.slice(at + marker.length);
}

// Packs the files: `page` (index.html), `runner` (runner.html), `style`, `script` (the
// bundled page script) and `encoder` (the GIF encoder's script, or '' without one) as texts,
// `interpreter` and `wasm` as bytes, `programs` as a Map from name to bytes.
export async function packParts(files) {
  return {
    page: files.page, runner: files.runner, style: files.style,
    script: await gzipBase64(new TextEncoder().encode(files.script)),
    encoder: files.encoder ? await gzipBase64(new TextEncoder().encode(files.encoder)) : '',
    interpreter: await gzipBase64(files.interpreter),
    wasm: await gzipBase64(files.wasm),
    programs: await gzipBase64(packProgramList(files.programs)),
  };
}

// The single file of packed `parts`; with `program` (a text), that program opens in the
// editor and runs.
export function assemblePage(parts, program = null) {
  if (/<\/style/i.test(parts.style)) throw new Error('the style holds "</style"');
  const data = (id, type, text) => `<script type="${type}" id="${id}">${text}</script>\n`;
  const tail =
    (program === null ? '' : data('korvane-start', 'application/json', scriptJson({ program }))) +
    data('korvane-shell', 'application/json', scriptJson({ page: parts.page, runner: parts.runner })) +
    data('korvane-programs', 'text/plain', parts.programs) +
    data('korvane-interpreter', 'text/plain', parts.interpreter) +
    data('korvane-wasm', 'text/plain', parts.wasm) +
    (parts.encoder ? data('korvane-gif', 'text/plain', parts.encoder) : '') +
    data('korvane-page', 'text/plain', parts.script) +
    `<script>${scriptCode(kUnpackPage)}</script>`;
  const styled = replaceOnce(parts.page, kStyleLink, `<style id="korvane-style">${parts.style}</style>`);
  return replaceOnce(replaceOnce(styled, kEncoderScript, ''), kPageScript, tail);
}

// This page's own parts, packed: in the single file its elements, elsewhere its files, fetched
// beside the page.
export async function ownParts() {
  const element = (id) => document.getElementById(id);
  if (element('korvane-wasm')) {
    const shell = JSON.parse(element('korvane-shell').textContent);
    return {
      page: shell.page, runner: shell.runner, style: element('korvane-style').textContent,
      script: element('korvane-page').textContent,
      encoder: element('korvane-gif') ? element('korvane-gif').textContent : '',
      interpreter: element('korvane-interpreter').textContent,
      wasm: element('korvane-wasm').textContent,
      programs: element('korvane-programs').textContent,
    };
  }
  const fetched = async (name, kind) => {
    const response = await fetch(name);
    if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
    return kind === 'text' ? response.text() : new Uint8Array(await response.arrayBuffer());
  };
  // A page built without the GIF encoder exports one without it, as it runs without it.
  const encoderText = () => fetched('omggif.js', 'text').catch(() => '');
  const [page, runner, style, script, encoder, interpreter, wasm, list] = await Promise.all([
    fetched('index.html', 'text'), fetched('runner.html', 'text'), fetched('style.css', 'text'),
    fetched('playground.bundle.js', 'text'), encoderText(), fetched('korvane.js', 'bytes'),
    fetched('korvane.wasm', 'bytes'), fetched('programs/index.json', 'text')]);
  const names = JSON.parse(list);
  const programs = new Map(await Promise.all(
    names.map(async (name) => [name, await fetched('programs/' + name, 'bytes')])));
  return packParts({ page, runner, style, script, encoder, interpreter, wasm, programs });
}

// Hands `blob` to the browser as a download named `name`.
export function download(name, blob) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}
