// What the editor and the debugger's grid say about a cell under the mouse: the instruction's
// name and stack effect, from instruction_help.js, which the build writes from the same rows
// that fill the interpreter's dispatch tables and the manual's tables.
let plain = null;
let extended = null;

// Loaded once; until then, or if it is missing, the help is just the cell.
export const helpReady = import('./instruction_help.js').then((m) => {
  plain = m.plainInstructions;
  extended = m.extendedInstructions;
}).catch(() => {});

function show(code) {
  if (code >= 33 && code < 127) return `'${String.fromCharCode(code)}'`;
  return `code ${code}`;
}

// `code` is the cell's byte; `place` its grid cell, if known.
export function describeInstruction(code, place) {
  const where = place ? ` at (${place.x}, ${place.y})` : '';
  const row = plain && plain[String.fromCharCode(code)];
  if (!row) return `${show(code)}${where}: ${code === 32 ? 'space, ' : ''}no instruction`;
  const [name, effect, meaning] = row;
  let text = `${show(code)}${where}: ${name} ${effect} — ${meaning}`;
  if (code === 88 && extended) text += ' (the next cell is read from the extended table)';
  return text;
}

// The extended instruction a cell names after X, for the debugger's grid.
export function describeExtended(code) {
  const row = extended && extended[String.fromCharCode(code)];
  return row ? `after X: ${row[0]} ${row[1]}` : '';
}
