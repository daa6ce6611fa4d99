// The programs the browser keeps for the page: the editor's own program under one key, written
// as it changes, and a short list of the programs it replaced (by a link, an example or a kept
// program), so that opening something never loses work. A program is data here as everywhere:
// it goes into the page through value and textContent only.
//
// Storage can be turned off or full; each failed write is reported through the page's
// `problem` callback, never swallowed.

const kCurrentKey = 'korvane.program';
const kKeptKey = 'korvane.kept';
const kKeptCount = 6;
// A large program is written a moment after the typing stops, not at every key.
const kLargeText = 65536;
const kLargeDelayMs = 400;

let problem = () => {};
let pending = null; // the text waiting for a delayed write
let timer = 0;
let held = false; // writes wait while a stored program over the cap waits for the user

function faultText(e) {
  if (e && (e.name === 'QuotaExceededError' || e.code === 22))
    return 'The browser\'s storage for this page is full';
  return 'This browser keeps nothing for this page (its storage is turned off or refused)';
}

function storage() {
  return window.localStorage; // throws where storage is refused
}

// `report(text)` shows a storage problem in the page.
export function setupStorage(report) {
  problem = report;
  const flush = () => {
    if (pending !== null) writeCurrent();
  };
  window.addEventListener('pagehide', flush);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') flush();
  });
}

// How many bytes of UTF-8 a text takes.
function textBytes(text) {
  let bytes = 0;
  for (let i = 0; i < text.length; ++i) {
    const c = text.charCodeAt(i);
    if (c < 0x80) bytes += 1;
    else if (c < 0x800) bytes += 2;
    else if (c >= 0xd800 && c < 0xdc00) bytes += 4; // a pair's first half counts for both
    else if (c < 0xdc00 || c >= 0xe000) bytes += 3;
  }
  return bytes;
}

function readKept() {
  try {
    const list = JSON.parse(storage().getItem(kKeptKey) || '[]');
    if (!Array.isArray(list)) return [];
    return list.filter((e) => e && typeof e.text === 'string' && Number.isFinite(e.time));
  } catch (e) {
    return [];
  }
}

// Writes the kept list, dropping its oldest entries while storage is full, but never the first
// (the one being kept): when even it alone does not fit, the stored list stays as it was, since
// emptying it would lose every kept program and keep nothing. Returns how many entries had to
// go, or -1 when the list could not be written.
function writeKept(list) {
  for (let dropped = 0; dropped < list.length; ++dropped) {
    try {
      storage().setItem(kKeptKey, JSON.stringify(list.slice(0, list.length - dropped)));
      return dropped;
    } catch (e) {
      if (!e || e.name !== 'QuotaExceededError') break;
    }
  }
  return -1;
}

function writeCurrent() {
  const text = pending;
  pending = null;
  clearTimeout(timer);
  try {
    storage().setItem(kCurrentKey, text);
  } catch (e) {
    problem(`${faultText(e)}: the program in the editor is not kept. Download it to keep it.`);
  }
}

// The stored program: { text }, { tooLarge: bytes } for one over `limit` bytes (not read
// into the page), { unavailable: true }, or null when there is none.
export function storedProgram(limit) {
  let text;
  try {
    text = storage().getItem(kCurrentKey);
  } catch (e) {
    return { unavailable: true };
  }
  if (text === null) return null;
  // Fewer characters than bytes, so a short text is in at once.
  if (text.length * 3 > limit) {
    const bytes = textBytes(text);
    if (bytes > limit) {
      held = true;
      return { tooLarge: bytes };
    }
  }
  return { text };
}

// The editor's program changed: keep it (at once when small, a moment later when large).
export function keepCurrent(text) {
  if (held) return;
  pending = text;
  clearTimeout(timer);
  if (text.length < kLargeText) writeCurrent();
  else timer = setTimeout(writeCurrent, kLargeDelayMs);
}

// The user chose what to do with a stored program over the cap: drop it, and writes resume.
export function dropStored() {
  held = false;
  try {
    storage().removeItem(kCurrentKey);
  } catch (e) {
    problem(`${faultText(e)}: the kept program could not be removed.`);
  }
}

// The stored program over the cap, read only when the user asks for it (to download it).
export function storedText() {
  try {
    return storage().getItem(kCurrentKey) || '';
  } catch (e) {
    return '';
  }
}

// The kept programs, newest first: { text, time }.
export function keptPrograms() {
  return readKept();
}

// Puts a replaced program at the top of the kept list (once: an equal one moves up). Returns
// false when it could not be kept.
export function keepReplaced(text) {
  const list = [{ text, time: Date.now() }, ...readKept().filter((e) => e.text !== text)];
  const dropped = writeKept(list.slice(0, kKeptCount));
  if (dropped < 0) {
    problem('This browser keeps nothing for this page (its storage is turned off, refused or ' +
            'full): the replaced program is not kept; Undo still brings it back.');
    return false;
  }
  if (dropped > 0)
    problem(`The browser's storage for this page is full: the ${dropped} oldest kept ` +
            `program${dropped > 1 ? 's were' : ' was'} dropped to make room.`);
  return true;
}

// A kept program's name: its first line, shortened, and when it was kept.
export function keptLabel(entry) {
  const line = entry.text.split('\n', 1)[0].replace(/[\x00-\x1f]/g, ' ').trim();
  const first = line === '' ? '(empty first line)' : line.length > 40 ? line.slice(0, 39) + '…' : line;
  const when = new Date(entry.time);
  const time = when.toLocaleTimeString([], { hour: '2-digit', minute: '2-digit' });
  const day = when.toDateString() === new Date().toDateString() ? '' : when.toLocaleDateString() + ' ';
  return `${first} (${day}${time})`;
}
