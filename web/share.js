// Programs in links: the fragment "#program=" followed by the program's UTF-8 bytes,
// compressed with raw deflate and written in URL-safe base64 without padding.

const kPrefix = 'program=';

function toBase64Url(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000)
    binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function fromBase64Url(text) {
  if (!/^[A-Za-z0-9_-]*$/.test(text)) throw new Error('not URL-safe base64');
  const padded = text.replace(/-/g, '+').replace(/_/g, '/') + '==='.slice((text.length + 3) % 4);
  const binary = atob(padded);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

async function pipe(bytes, stream) {
  const output = new Blob([bytes]).stream().pipeThrough(stream);
  return new Uint8Array(await new Response(output).arrayBuffer());
}

export async function encodeProgram(text) {
  const packed = await pipe(new TextEncoder().encode(text), new CompressionStream('deflate-raw'));
  return kPrefix + toBase64Url(packed);
}

// Whether a fragment (without its '#') is meant to hold a program.
export function holdsProgram(fragment) {
  return fragment.startsWith(kPrefix);
}

// The program text of a fragment; throws when it does not decode.
export async function decodeProgram(fragment) {
  if (!holdsProgram(fragment)) throw new Error('no program in the link');
  const bytes = await pipe(fromBase64Url(fragment.slice(kPrefix.length)),
                           new DecompressionStream('deflate-raw'));
  return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
}
