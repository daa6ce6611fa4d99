// What each function of a WebAssembly module calls, read from the binary: its direct calls,
// whether it calls through the table, and the globals it reads and writes. Enough of the format
// for what emscripten emits (the MVP instructions, sign extension, the 0xFC prefix and the
// vectors' 0xFD); names come from the symbol map emscripten writes beside the module
// (--emit-symbol-map: "index:name" per line, imports first, names escaped as \28 for "(").
import fs from 'node:fs';

function reader(bytes) {
  let pos = 0;
  const r = {
    get pos() { return pos; },
    set pos(p) { pos = p; },
    byte() { return bytes[pos++]; },
    u32() {
      let result = 0;
      let shift = 0;
      for (;;) {
        const b = bytes[pos++];
        result += (b & 0x7f) * 2 ** shift;
        shift += 7;
        if (b < 0x80) return result;
      }
    },
    skipLeb() {
      while (bytes[pos++] & 0x80);
    },
    skip(n) { pos += n; },
    name() {
      const n = r.u32();
      const s = Buffer.from(bytes.subarray(pos, pos + n)).toString('utf8');
      pos += n;
      return s;
    },
  };
  return r;
}

// Opcodes by the immediates that follow them.
const kNoImmediate = new Set([
  0x00, 0x01, 0x05, 0x0b, 0x0f, 0x1a, 0x1b,
  ...Array.from({ length: 0xc4 - 0x45 + 1 }, (_, i) => 0x45 + i), // comparisons, arithmetic
]);
const kOneLeb = new Set([0x0c, 0x0d, 0x10, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x41, 0x42]);
const kMemory = (op) => op >= 0x28 && op <= 0x3e; // loads and stores: align, offset

function readBody(r, end) {
  const calls = new Set();
  const globalsRead = new Set();
  const globalsWritten = new Set();
  let indirect = false;
  const locals = r.u32();
  for (let i = 0; i < locals; ++i) {
    r.u32();
    r.byte();
  }
  while (r.pos < end) {
    const op = r.byte();
    if (op === 0x10) calls.add(r.u32());
    else if (op === 0x11) {
      indirect = true;
      r.u32();
      r.u32();
    } else if (op === 0x23) globalsRead.add(r.u32());
    else if (op === 0x24) globalsWritten.add(r.u32());
    else if (op === 0x02 || op === 0x03 || op === 0x04) {
      const t = r.byte();
      if (t !== 0x40 && t < 0x6f) { // a type index, not a value type
        r.pos -= 1;
        r.skipLeb();
      }
    } else if (op === 0x0e) {
      const n = r.u32();
      for (let i = 0; i <= n; ++i) r.u32();
    } else if (op === 0x1c) {
      const n = r.u32();
      r.skip(n);
    } else if (kOneLeb.has(op)) r.skipLeb();
    else if (kMemory(op)) {
      r.u32();
      r.u32();
    } else if (op === 0x3f || op === 0x40) r.byte();
    else if (op === 0x43) r.skip(4);
    else if (op === 0x44) r.skip(8);
    else if (op === 0xfc) {
      const sub = r.u32();
      if (sub === 8) { r.u32(); r.byte(); } // memory.init
      else if (sub === 9) r.u32(); // data.drop
      else if (sub === 10) { r.byte(); r.byte(); } // memory.copy
      else if (sub === 11) r.byte(); // memory.fill
      else if (sub > 7) throw new Error(`instruction 0xfc ${sub} not read here`);
    } else if (op === 0xfd) {
      // The vectors: loads and stores take a memory argument, the lane loads and stores a lane
      // after it, the constant and the shuffle 16 bytes, lane reads and writes a lane.
      const sub = r.u32();
      if (sub <= 11 || sub === 92 || sub === 93) { r.u32(); r.u32(); }
      else if (sub === 12 || sub === 13) r.skip(16);
      else if (sub >= 21 && sub <= 34) r.byte();
      else if (sub >= 84 && sub <= 91) { r.u32(); r.u32(); r.byte(); }
    } else if (!kNoImmediate.has(op)) {
      throw new Error(`instruction 0x${op.toString(16)} not read here`);
    }
  }
  return { calls, globalsRead, globalsWritten, indirect };
}

// { names: index -> name, byName, imported: count, imports: index -> "module.field",
//   functions: index -> {calls, globalsRead, globalsWritten, indirect},
//   exports: name -> function index }
export function readModule(wasmFile, symbolFile) {
  const bytes = new Uint8Array(fs.readFileSync(wasmFile));
  const r = reader(bytes);
  r.pos = 8;
  const module = { imported: 0, imports: new Map(), functions: new Map(), exports: new Map() };
  while (r.pos < bytes.length) {
    const id = r.byte();
    const size = r.u32();
    const end = r.pos + size;
    if (id === 2) {
      const n = r.u32();
      for (let i = 0; i < n; ++i) {
        const name = `${r.name()}.${r.name()}`;
        const kind = r.byte();
        if (kind === 0) {
          r.u32();
          module.imports.set(module.imported++, name);
        } else if (kind === 1) {
          r.byte();
          const flags = r.u32();
          r.u32();
          if (flags & 1) r.u32();
        } else if (kind === 2) {
          const flags = r.u32();
          r.u32();
          if (flags & 1) r.u32();
        } else {
          r.byte();
          r.byte();
        }
      }
    } else if (id === 7) {
      const n = r.u32();
      for (let i = 0; i < n; ++i) {
        const name = r.name();
        const kind = r.byte();
        const index = r.u32();
        if (kind === 0) module.exports.set(name, index);
      }
    } else if (id === 10) {
      const n = r.u32();
      for (let i = 0; i < n; ++i) {
        const bodySize = r.u32();
        const bodyEnd = r.pos + bodySize;
        module.functions.set(module.imported + i, readBody(r, bodyEnd));
        r.pos = bodyEnd;
      }
    }
    r.pos = end;
  }
  module.names = new Map();
  module.byName = new Map();
  for (const line of fs.readFileSync(symbolFile, 'utf8').split('\n')) {
    const colon = line.indexOf(':');
    if (colon < 0) continue;
    const index = Number(line.slice(0, colon));
    const name = line.slice(colon + 1)
      .replace(/\\([0-9a-f]{2})/g, (_, h) => String.fromCharCode(parseInt(h, 16)));
    module.names.set(index, name);
    module.byName.set(name, index);
  }
  return module;
}

// The functions `start` reaches through direct calls, itself included.
export function callTree(module, start) {
  const seen = new Set([start]);
  const work = [start];
  while (work.length) {
    const f = module.functions.get(work.pop());
    if (!f) continue; // an import
    for (const c of f.calls) {
      if (!seen.has(c)) {
        seen.add(c);
        work.push(c);
      }
    }
  }
  return seen;
}

// The functions of the module that ASYNCIFY instrumented: those that read its state, the one
// global that asyncify_stop_rewind writes. Null when the module has no ASYNCIFY.
export function instrumentedFunctions(module) {
  const stop = module.functions.get(module.byName.get('asyncify_stop_rewind'));
  if (!stop || stop.globalsWritten.size !== 1) return null;
  const [state] = stop.globalsWritten;
  const found = new Set();
  for (const [index, f] of module.functions) if (f.globalsRead.has(state)) found.add(index);
  return found;
}
