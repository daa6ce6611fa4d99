// Programs in links: the fragment "#program=" followed by the program's UTF-8 bytes,
// compressed with raw deflate and written in base64. Links made here use the URL-safe alphabet
// without padding; the standard alphabet and padding are read too, as other tools write them.
//
// A link comes from anyone, so reading one is bounded: the text is inflated as a stream in
// small pieces and given up past kProgramLimit bytes, however far the data would expand.
import { bytesToBase64, base64ToBytes } from './base64.js';

const kPrefix = 'program=';
// More than the 1024 x 1024 grid can hold; the loader would cut a larger program anyway.
export const kProgramLimit = 4 * 1024 * 1024;
// The longest address browsers still open.
export const kLinkLimit = 2 * 1024 * 1024;
// Compressed bytes handed to the decoder at a time: deflate expands a byte at most about a
// thousandfold, so one piece never yields much more than the reader has asked for.
const kPiece = 512;

// An error whose kind ('damaged', 'too-large', 'empty', 'not-text') says why a link's program
// was refused.
function linkFault(kind) {
  return Object.assign(new Error(`link program ${kind}`), { kind });
}

function toBase64Url(bytes) {
  return bytesToBase64(bytes).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function fromAnyBase64(text) {
  // Some tools escape the standard alphabet's signs in addresses.
  const plain = text.replace(/%2B/gi, '+').replace(/%2F/gi, '/').replace(/%3D/gi, '=');
  const match = /^([A-Za-z0-9+/_-]*)(={0,2})$/.exec(plain);
  if (!match) throw linkFault('damaged');
  const body = match[1].replace(/-/g, '+').replace(/_/g, '/');
  if (match[2] && (body.length + match[2].length) % 4 !== 0) throw linkFault('damaged');
  try {
    return base64ToBytes(body);
  } catch (e) {
    throw linkFault('damaged');
  }
}

// The inflated bytes, or a 'too-large' fault as soon as they pass `limit`.
async function inflateBounded(packed, limit) {
  const stream = new DecompressionStream('deflate-raw');
  const writer = stream.writable.getWriter();
  const reader = stream.readable.getReader();
  const feeding = (async () => {
    for (let at = 0; at < packed.length; at += kPiece)
      await writer.write(packed.subarray(at, at + kPiece));
    await writer.close();
  })();
  // A feeding failure (bad data, or the reader giving up) also ends the reading below.
  feeding.catch(() => {});
  const pieces = [];
  let total = 0;
  try {
    for (;;) {
      const { value, done } = await reader.read();
      if (done) break;
      total += value.length;
      if (total > limit) throw linkFault('too-large');
      pieces.push(value);
    }
  } catch (e) {
    reader.cancel().catch(() => {});
    throw e.kind ? e : linkFault('damaged');
  }
  const bytes = new Uint8Array(total);
  let at = 0;
  for (const piece of pieces) {
    bytes.set(piece, at);
    at += piece.length;
  }
  return bytes;
}

async function deflate(bytes) {
  const output = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate-raw'));
  return new Uint8Array(await new Response(output).arrayBuffer());
}

export async function encodeProgram(text) {
  return kPrefix + toBase64Url(await deflate(new TextEncoder().encode(text)));
}

// Whether a fragment (without its '#') is meant to hold a program.
export function holdsProgram(fragment) {
  return fragment.startsWith(kPrefix);
}

// The program text of a fragment; throws a fault with a `kind` when it is refused.
export async function decodeProgram(fragment, limit = kProgramLimit) {
  if (!holdsProgram(fragment)) throw linkFault('damaged');
  const bytes = await inflateBounded(fromAnyBase64(fragment.slice(kPrefix.length)), limit);
  if (bytes.length === 0) throw linkFault('empty');
  try {
    // A leading byte order mark is three cells of the program, not a marker to drop.
    return new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(bytes);
  } catch (e) {
    throw linkFault('not-text');
  }
}

// The page's own address with the program in its fragment; of the query it keeps only what
// shapes a run (steps, pause), since the program itself now comes from the link.
export async function shareLink(text, address) {
  const link = new URL(address);
  const kept = link.search.slice(1).split('&').filter((p) => /^(steps|pause)(=|$)/.test(p));
  link.search = kept.length ? '?' + kept.join('&') : '';
  link.hash = await encodeProgram(text);
  return link.href;
}
