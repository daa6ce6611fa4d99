// Where the page gets its parts: the files beside it (a static site, the development server),
// or, in the single-file page, its own elements (see export.js), so that it runs from disk
// with no server and no network. Every fetch and compile is checked; a failure is an error
// with a message for the page, and a failed compile is tried again at the next run.
import { base64ToBytes } from './base64.js';
import { unpackProgramList } from './program_list.js';

const element = (id) => document.getElementById(id);
const kRunnerScript = '<script src="korvane.js"></script>';

export const inOneFile = element('korvane-wasm') !== null;

async function fetchChecked(name) {
  let response;
  try {
    response = await fetch(name);
  } catch (e) {
    throw new Error(`${name} could not be fetched (${e.message})`);
  }
  if (!response.ok)
    throw new Error(`${name} could not be fetched (${response.status} ${response.statusText})`);
  return response;
}

async function unpack(id) {
  const packed = base64ToBytes(element(id).textContent.trim());
  const output = new Blob([packed]).stream().pipeThrough(new DecompressionStream('gzip'));
  return new Uint8Array(await new Response(output).arrayBuffer());
}

// The bundled programs as a Map from their path in the file system ('/examples/x.txt') to
// bytes, and the names of those that could not be had. Throws when the list itself cannot.
export async function loadProgramFiles() {
  const files = new Map();
  const failed = [];
  const usable = (n) => typeof n === 'string' && /^[A-Za-z0-9_./-]+\.txt$/.test(n) && !n.includes('..');
  if (inOneFile) {
    for (const [name, bytes] of unpackProgramList(await unpack('korvane-programs')))
      if (usable(name)) files.set('/' + name, bytes);
    return { files, failed };
  }
  const names = await (await fetchChecked('programs/index.json')).json();
  if (!Array.isArray(names)) throw new Error('programs/index.json holds no list');
  await Promise.all(names.filter(usable).map(async (name) => {
    try {
      files.set('/' + name, new Uint8Array(await (await fetchChecked('programs/' + name)).arrayBuffer()));
    } catch (e) {
      failed.push(name);
    }
  }));
  // In the list's order, whatever order the fetches ended in.
  const ordered = new Map();
  for (const name of names) if (files.has('/' + name)) ordered.set('/' + name, files.get('/' + name));
  return { files: ordered, failed };
}

// The program a single file was made with (it opens and runs), or null.
export function startProgram() {
  const start = element('korvane-start');
  if (!start) return null;
  const { program } = JSON.parse(start.textContent);
  return typeof program === 'string' ? program : null;
}

// The interpreter is built with WebAssembly's 128-bit vectors (SIMD), which every current
// browser has; an older one would only report an opcode it cannot read. The smallest module
// that uses them: one function returning a v128 constant.
const kVectorProbe = new Uint8Array([
  0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 22, 1, 20, 0, 253, 12,
  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11]);
export const kNoVectorsMessage = 'This browser cannot run the interpreter: it needs WebAssembly ' +
  'SIMD (128-bit vectors), which every current browser has. Update the browser, or open the ' +
  'page in another one.';

async function compileInterpreter() {
  if (!WebAssembly.validate(kVectorProbe)) throw new Error(kNoVectorsMessage);
  if (inOneFile) return WebAssembly.compile(await unpack('korvane-wasm'));
  const response = await fetchChecked('korvane.wasm');
  // Streaming compiles need the WebAssembly type, which not every static host sends.
  if ((response.headers.get('Content-Type') || '').startsWith('application/wasm'))
    return WebAssembly.compileStreaming(response);
  return WebAssembly.compile(await response.arrayBuffer());
}

let compiled = null;

export function compiledInterpreter() {
  if (!compiled) {
    compiled = compileInterpreter().catch((e) => {
      compiled = null;
      if (e.message === kNoVectorsMessage) throw e;
      throw new Error(`The interpreter could not be loaded: ${e.message}`);
    });
  }
  return compiled;
}

let interpreterSource = null;

// Loads the runner frame (runner.html) into `frame`; resolves once its interpreter script ran.
export async function loadRunner(frame) {
  const loaded = () => new Promise((resolve) => frame.addEventListener('load', resolve, { once: true }));
  if (!inOneFile) {
    const done = loaded();
    frame.src = 'runner.html';
    await done;
    // A missing runner.html or korvane.js still loads a frame, only without the interpreter.
    if (typeof frame.contentWindow.createKorvane !== 'function')
      throw new Error('The interpreter could not be loaded: runner.html or korvane.js is missing');
    return;
  }
  if (!interpreterSource) {
    interpreterSource = unpack('korvane-interpreter').then((b) => new TextDecoder().decode(b));
    interpreterSource.catch(() => { interpreterSource = null; });
  }
  const source = await interpreterSource;
  const { runner } = JSON.parse(element('korvane-shell').textContent);
  const done = loaded();
  frame.srcdoc = runner.replace(kRunnerScript, '');
  await done;
  const script = frame.contentDocument.createElement('script');
  script.textContent = source;
  frame.contentDocument.body.appendChild(script);
}
