// Base64 of bytes, for links and for the pieces the single-file page carries. The browser's
// atob and btoa work on strings of byte values; these convert to and from Uint8Array.

export function bytesToBase64(bytes) {
  let binary = '';
  // In pieces: fromCharCode takes its arguments on the stack.
  for (let i = 0; i < bytes.length; i += 0x8000)
    binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(binary);
}

// Standard base64, padded or not; throws on any other character.
export function base64ToBytes(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}
