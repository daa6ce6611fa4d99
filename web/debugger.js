// The debugger panel (filled in below).
export function setupDebugger() {}
export function debuggerOptions() {}
export function refreshDebugger() {}
export function clearDebugger() {}
