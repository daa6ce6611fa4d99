// The hand-back to the page for the browser build (an emscripten JS library). The interpreter
// sleeps through this and nothing else, so the page decides when a program goes on: a stopped
// program is never woken. A zero-length pause takes one turn of the event loop through a
// message, which timers would stretch to 4 ms.
mergeInto(LibraryManager.library, {
  $browserTurns: null,
  browserPause__deps: ['$browserTurns', '$callUserCallback'],
  browserPause: function(ms) {
    return Asyncify.handleSleep(function(wakeUp) {
      // Through callUserCallback, which ends the run quietly when the program exits while
      // it has the thread (the menu's Exit).
      var resume = function() {
        if (!Module['korvaneStopped']) callUserCallback(wakeUp);
        else if (Module['onStopped']) Module['onStopped']();
      };
      if (ms > 0) {
        setTimeout(resume, ms);
        return;
      }
      if (!browserTurns) {
        browserTurns = { channel: new MessageChannel(), waiting: [] };
        browserTurns.channel.port1.onmessage = function() {
          browserTurns.waiting.shift()();
        };
      }
      browserTurns.waiting.push(resume);
      browserTurns.channel.port2.postMessage(0);
    });
  },
});
