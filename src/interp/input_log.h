// The recorded input log of a run with a history (interp/history.h): every value the machine
// read from the host that could differ between two runs (the clock, the mouse, a key wait, a
// frame wait, an entered value, the end instruction's look at the window), in the order read,
// each with the tick count it was read at. While the history replays, the same reads take
// their values from the log instead of the host, and the waits behind them do not wait, so
// that a replay rebuilds the run exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "interp/machine.h"

enum class HostRead : uint8_t {
    clock,
    mousePosition,
    mouseButtons,
    keyWait,
    frameWait,
    endLook,
    enteredNumber,
    enteredWord,
    windowAfterEntry,
};

enum class LogMode : uint8_t { off, record, replay };

struct LoggedRead {
    uint32_t ticks; // machine.ticks as the read happened, to catch a replay out of step
    HostRead kind;
    uint64_t value; // an entered word's index in words
};

struct InputLog {
    LogMode mode;
    std::vector<LoggedRead> reads;
    std::vector<std::string> words;
    // The window as an entry left it (its prompt and the typed text are drawn straight into
    // the window, not the canvas), in canvas words.
    std::vector<std::vector<uint32_t>> pictures;
    uint64_t firstIndex; // the log position of reads[0]: older reads were dropped
    uint64_t cursor;     // the log position the next read records or replays
    bool outOfStep;      // a replayed read did not match the log: the replay cannot be trusted
};

extern InputLog inputLog;

// Drops everything and starts recording (or, with off, stops).
void startInputLog(LogMode mode);
// Drops the reads before log position `position`, which no checkpoint needs any longer.
void dropReadsBefore(uint64_t position);
// Drops the reads at and after the cursor: a run that goes on from a past moment makes them
// another history's.
void dropReadsFromCursor();
size_t inputLogBytes();

// Appends a read made live (record mode only).
void recordRead(HostRead kind, uint64_t value);
// The next logged read when it is of this kind and was read at the current tick count;
// false (and the log marked out of step) otherwise.
bool replayRead(HostRead kind, uint64_t& value);

// An entry's window: kept while the log records; while it replays, the one kept for this read
// (null when the replay is out of step or the log does not record).
void recordPicture(const std::vector<uint32_t>& words);
const std::vector<uint32_t>* replayPicture();

// The value of one host read: the live one, recorded while the log records, or the logged one
// while it replays, in which case `live` does not run (a wait does not wait, and a replay out
// of step reads 0 rather than ask a host that may wait for ever).
template <typename Live> uint64_t hostRead(HostRead kind, Live live) {
    if (__builtin_expect(inputLog.mode == LogMode::replay, 0)) {
        uint64_t value = 0;
        replayRead(kind, value);
        return value;
    }
    const uint64_t value = live();
    if (__builtin_expect(inputLog.mode == LogMode::record, 0)) recordRead(kind, value);
    return value;
}

// The same for an entered word.
template <typename Live> std::string hostReadWord(Live live) {
    if (__builtin_expect(inputLog.mode == LogMode::replay, 0)) {
        uint64_t index = 0;
        if (replayRead(HostRead::enteredWord, index) && index < inputLog.words.size())
            return inputLog.words[index];
        return std::string();
    }
    std::string word = live();
    if (__builtin_expect(inputLog.mode == LogMode::record, 0)) {
        inputLog.words.push_back(word);
        recordRead(HostRead::enteredWord, inputLog.words.size() - 1);
    }
    return word;
}
