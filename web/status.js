// The run's status line, from what the debugger reads of the run: it says what the program is
// doing now (an end reached, a wait, a pause), never merely "running" while it waits.
const kWaitTexts = { key: 'waiting for a key', text: 'waiting for text',
                     loaderMessage: 'showing a loader message' };

// `s` is the debugger's snapshot, `run` the runner's record. Returns the text and, for the
// end, the pieces around the instruction's character, which the page shows as code.
export function runStatus(s, run) {
  if (run.ended !== null) return { text: `ended with exit status ${run.ended}` };
  if (run.stoppedAt || run.config.korvaneStopped) return { text: 'stopped' };
  if (s.atLimit) return { text: `stopped at the limit of ${s.executed} instructions` };
  if (s.paused) return { text: `paused at (${s.ix}, ${s.iy})` };
  if (kWaitTexts[s.wait]) return { text: kWaitTexts[s.wait] };
  if (s.atEnd) {
    const after = ` (${s.endX}, ${s.endY}) after ${s.endInstructions} instructions in ${s.endMs} ms`;
    return { text: `finished at E${after}`, before: 'finished at ', code: 'E', after };
  }
  return { text: 'running' };
}

// Writes the status into `node` through text nodes only, and only when it changed.
export function showStatus(node, status) {
  if (node.textContent === status.text) return;
  if (status.code === undefined) {
    node.textContent = status.text;
    return;
  }
  const code = document.createElement('code');
  code.textContent = status.code;
  node.replaceChildren(document.createTextNode(status.before), code,
                       document.createTextNode(status.after));
}
