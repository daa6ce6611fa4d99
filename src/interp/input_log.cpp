// The recorded input log (input_log.h). The reads sit in one vector whose front is dropped in
// bulk, once at least half of it is no longer needed, so that dropping costs a copy of what is
// kept at most as often as the log doubles.
#include "interp/input_log.h"

// Log positions count from the start of the recording, so an entry's index in reads is its
// position minus firstIndex, and positions held elsewhere survive a front drop. Recording leaves
// the cursor at the end; replaying moves it over the same entries.
InputLog inputLog{};

void startInputLog(LogMode mode) {
    inputLog.mode = mode;
    inputLog.reads.clear();
    inputLog.words.clear();
    inputLog.pictures.clear();
    inputLog.firstIndex = 0;
    inputLog.cursor = 0;
    inputLog.outOfStep = false;
}

// With firstIndex 100 and 10 reads, position 104 drops nothing (8 < 10), while 105 drops five. A
// position past the end is ignored.
void dropReadsBefore(uint64_t position) {
    if (position <= inputLog.firstIndex) return;
    const uint64_t drop = position - inputLog.firstIndex;
    if (drop * 2 < inputLog.reads.size() || drop > inputLog.reads.size()) return;
    inputLog.reads.erase(inputLog.reads.begin(), inputLog.reads.begin() + drop);
    inputLog.firstIndex = position;
}

// Words and pictures stay, so indices in the kept reads remain valid.
void dropReadsFromCursor() {
    if (inputLog.cursor < inputLog.firstIndex) return;
    const uint64_t keep = inputLog.cursor - inputLog.firstIndex;
    if (keep < inputLog.reads.size()) inputLog.reads.resize(keep);
}

size_t inputLogBytes() {
    size_t bytes = inputLog.reads.capacity() * sizeof(LoggedRead);
    for (const std::string& word : inputLog.words) bytes += word.capacity() + sizeof word;
    for (const std::vector<uint32_t>& picture : inputLog.pictures)
        bytes += picture.capacity() * sizeof(uint32_t) + sizeof picture;
    return bytes;
}

void recordRead(HostRead kind, uint64_t value) {
    // After a replay stopped midway, this cuts the old future before the new read joins.
    dropReadsFromCursor();
    inputLog.reads.push_back(LoggedRead{machine.ticks, kind, value});
    inputLog.cursor = inputLog.firstIndex + inputLog.reads.size();
}

bool replayRead(HostRead kind, uint64_t& value) {
    // This wraps if the cursor lies before firstIndex; the next test catches that before indexing.
    const uint64_t at = inputLog.cursor - inputLog.firstIndex;
    if (inputLog.cursor < inputLog.firstIndex || at >= inputLog.reads.size() ||
        inputLog.reads[at].kind != kind || inputLog.reads[at].ticks != machine.ticks) {
        // The cursor and value stay untouched on a mismatch.
        inputLog.outOfStep = true;
        return false;
    }
    value = inputLog.reads[at].value;
    inputLog.cursor++;
    return true;
}

void recordPicture(const std::vector<uint32_t>& words) {
    if (inputLog.mode != LogMode::record) return;
    inputLog.pictures.push_back(words);
    recordRead(HostRead::windowAfterEntry, inputLog.pictures.size() - 1);
}

const std::vector<uint32_t>* replayPicture() {
    uint64_t index = 0;
    // Testing the mode first keeps a call outside replay from consuming a read.
    if (inputLog.mode != LogMode::replay || !replayRead(HostRead::windowAfterEntry, index) ||
        index >= inputLog.pictures.size())
        return nullptr;
    return &inputLog.pictures[index];
}
