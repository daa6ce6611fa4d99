// Checkpoints of the whole run's state, for the history (interp/history.h). What a checkpoint
// holds is a list of parts that each layer adds once (the machine's rings, grid and scalars
// here, the canvas and the generator in graphics, the window in the shell, the renderer's copy
// of it): each part is cut into pages of kCheckpointPage bytes, and a page equal to the same
// page of the checkpoint before is shared with it rather than stored again, so a checkpoint
// costs what changed since the previous one. Pages are never changed once stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t kCheckpointPage = 8192;

// One part of the state. Either a fixed block of static storage (data and size), put back page
// by page where it differs, after which afterChange runs if any page did; or a part whose bytes
// save makes and restore puts back, whose size may change from one checkpoint to the next.
struct HistoryPart {
    void* data = nullptr;
    size_t size = 0;
    void (*afterChange)() = nullptr;
    void (*save)(std::vector<uint8_t>& bytes) = nullptr;
    void (*restore)(const std::vector<uint8_t>& bytes) = nullptr;
};

inline HistoryPart fixedPart(void* data, size_t size, void (*afterChange)() = nullptr) {
    HistoryPart part;
    part.data = data;
    part.size = size;
    part.afterChange = afterChange;
    return part;
}

inline HistoryPart savedPart(void (*save)(std::vector<uint8_t>& bytes),
                             void (*restore)(const std::vector<uint8_t>& bytes)) {
    HistoryPart part;
    part.save = save;
    part.restore = restore;
    return part;
}

// Adds a part; parts are saved and restored in the order they were added. Each layer adds its
// parts once, as it installs itself; a part added twice (the same data or save) is kept once.
void addHistoryPart(const HistoryPart& part);

struct CheckpointPage {
    uint32_t refs;
    uint8_t bytes[kCheckpointPage];
};

struct Checkpoint {
    uint64_t count;       // the run's instruction count at the checkpoint
    uint64_t logPosition; // the input log's position then
    std::vector<CheckpointPage*> pages;
    std::vector<uint32_t> partPages; // per part: the index of its first page in pages
    std::vector<size_t> partSizes;   // per part: its size in bytes
};

// Takes a checkpoint of every part, sharing each page equal to the same page of `previous`
// (null for none).
void takeCheckpoint(Checkpoint& into, const Checkpoint* previous);
// Puts every part back as the checkpoint holds it.
void restoreCheckpoint(const Checkpoint& from);
// Gives its pages back (the pages other checkpoints share stay) and empties it.
void releaseCheckpoint(Checkpoint& checkpoint);

// Bytes held by every checkpoint's pages and page lists.
size_t checkpointBytes();
// The number of bytes of one whole checkpoint's parts, as the last one taken found them.
size_t stateBytes();
