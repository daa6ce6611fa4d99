// Checkpoints in shared pages (checkpoints.h). A page is compared with the same page of the
// previous checkpoint as it is taken, rather than tracked as written: the fast paths write the
// rings from registers, and a watch on every store would cost every run, attached or not.
#include "interp/checkpoints.h"

#include <cstring>

namespace {

struct Parts {
    std::vector<HistoryPart> list;
    std::vector<uint8_t> scratch; // the bytes of a part that save makes
    size_t pageBytes;             // every stored page, once however many share it
    size_t listBytes;             // every checkpoint's page list
    size_t lastStateBytes;
};

Parts parts{};

bool samePart(const HistoryPart& a, const HistoryPart& b) {
    return a.data == b.data && a.size == b.size && a.save == b.save && a.restore == b.restore;
}

// Most of the rings and the canvas are never written: their pages all share this one, which is
// never given back.
CheckpointPage zeroPage{};

bool allZero(const uint8_t* bytes, size_t length) {
    return std::memcmp(bytes, zeroPage.bytes, length) == 0;
}

CheckpointPage* newPage(const uint8_t* bytes, size_t length) {
    if (allZero(bytes, length)) return &zeroPage;
    CheckpointPage* page = new CheckpointPage;
    page->refs = 1;
    std::memcpy(page->bytes, bytes, length);
    parts.pageBytes += sizeof(CheckpointPage);
    return page;
}

void dropPage(CheckpointPage* page) {
    if (page == &zeroPage || --page->refs > 0) return;
    delete page;
    parts.pageBytes -= sizeof(CheckpointPage);
}

size_t listBytesOf(const Checkpoint& c) {
    return c.pages.capacity() * sizeof(CheckpointPage*) +
           (c.partPages.capacity() + c.partSizes.capacity()) * sizeof(size_t);
}

} // namespace

void addHistoryPart(const HistoryPart& part) {
    for (const HistoryPart& known : parts.list)
        if (samePart(known, part)) return;
    parts.list.push_back(part);
}

void takeCheckpoint(Checkpoint& into, const Checkpoint* previous) {
    releaseCheckpoint(into);
    size_t total = 0;
    for (size_t p = 0; p < parts.list.size(); p++) {
        const HistoryPart& part = parts.list[p];
        const uint8_t* bytes = static_cast<const uint8_t*>(part.data);
        size_t size = part.size;
        if (part.save != nullptr) {
            part.save(parts.scratch);
            bytes = parts.scratch.data();
            size = parts.scratch.size();
        }
        total += size;
        const bool comparable =
            previous != nullptr && p < previous->partSizes.size() && previous->partSizes[p] == size;
        into.partPages.push_back(static_cast<uint32_t>(into.pages.size()));
        into.partSizes.push_back(size);
        for (size_t offset = 0, page = 0; offset < size; offset += kCheckpointPage, page++) {
            const size_t length = size - offset < kCheckpointPage ? size - offset : kCheckpointPage;
            CheckpointPage* old =
                comparable ? previous->pages[previous->partPages[p] + page] : nullptr;
            if (old != nullptr && std::memcmp(old->bytes, bytes + offset, length) == 0) {
                if (old != &zeroPage) old->refs++;
                into.pages.push_back(old);
            } else {
                into.pages.push_back(newPage(bytes + offset, length));
            }
        }
    }
    parts.lastStateBytes = total;
    parts.listBytes += listBytesOf(into);
}

void restoreCheckpoint(const Checkpoint& from) {
    for (size_t p = 0; p < parts.list.size() && p < from.partSizes.size(); p++) {
        const HistoryPart& part = parts.list[p];
        const size_t size = from.partSizes[p];
        CheckpointPage* const* pages = from.pages.data() + from.partPages[p];
        if (part.restore != nullptr) {
            parts.scratch.resize(size);
            for (size_t offset = 0, page = 0; offset < size; offset += kCheckpointPage, page++) {
                const size_t left = size - offset;
                std::memcpy(parts.scratch.data() + offset, pages[page]->bytes,
                            left < kCheckpointPage ? left : kCheckpointPage);
            }
            part.restore(parts.scratch);
            continue;
        }
        if (size != part.size) continue; // a part's fixed size never changes
        uint8_t* bytes = static_cast<uint8_t*>(part.data);
        bool changed = false;
        for (size_t offset = 0, page = 0; offset < size; offset += kCheckpointPage, page++) {
            const size_t left = size - offset;
            const size_t length = left < kCheckpointPage ? left : kCheckpointPage;
            if (std::memcmp(bytes + offset, pages[page]->bytes, length) == 0) continue;
            std::memcpy(bytes + offset, pages[page]->bytes, length);
            changed = true;
        }
        if (changed && part.afterChange != nullptr) part.afterChange();
    }
}

void releaseCheckpoint(Checkpoint& checkpoint) {
    if (!checkpoint.pages.empty() || !checkpoint.partSizes.empty())
        parts.listBytes -= listBytesOf(checkpoint);
    for (CheckpointPage* page : checkpoint.pages) dropPage(page);
    checkpoint.pages = {};
    checkpoint.partPages = {};
    checkpoint.partSizes = {};
}

size_t checkpointBytes() {
    return parts.pageBytes + parts.listBytes;
}

size_t stateBytes() {
    return parts.lastStateBytes;
}
