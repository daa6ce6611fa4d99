// The example programs of the single-file page as one block of bytes, which travels gzipped:
// a first line of JSON, [[name, length], ...], then every program's bytes in that order.
// Program texts compress to a fraction of their size, where base64 of each would add a third.

export function packProgramList(programs) {
  const entries = [...programs];
  const header = new TextEncoder().encode(
    JSON.stringify(entries.map(([name, bytes]) => [name, bytes.length])) + '\n');
  const packed = new Uint8Array(header.length + entries.reduce((n, [, b]) => n + b.length, 0));
  packed.set(header);
  let at = header.length;
  for (const [, bytes] of entries) {
    packed.set(bytes, at);
    at += bytes.length;
  }
  return packed;
}

// [[name, bytes], ...] of a packed list; throws on a list that does not add up.
export function unpackProgramList(packed) {
  const end = packed.indexOf(10);
  if (end < 0) throw new Error('the program list has no header');
  const header = JSON.parse(new TextDecoder().decode(packed.subarray(0, end)));
  if (!Array.isArray(header)) throw new Error('the program list has no header');
  let at = end + 1;
  const programs = header.map(([name, length]) => {
    if (!Number.isSafeInteger(length) || length < 0 || at + length > packed.length)
      throw new Error('the program list is cut short');
    const bytes = packed.slice(at, at + length);
    at += length;
    return [name, bytes];
  });
  if (at !== packed.length) throw new Error('the program list is longer than its header');
  return programs;
}
