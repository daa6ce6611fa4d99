// Fuzz target for the code-file loader: the fuzz bytes are written to a file and loaded.
//
// Every outcome is checked against the layout rule, computed here independently: the first
// line fixes the width, every later program character fills the following rows by count,
// the last '@' kept in the grid is the start cell, and what lies beyond column 1023 or row
// 1023 is dropped. A file that cannot be laid out (empty, or beginning with a control byte)
// must give the 1 x 1 empty program. Whether the loader waited for a key tells whether it
// showed a message: a key is queued before each load and must be gone exactly when the file
// was refused or cut.
#include "headless.h"
#include "interp/machine.h"
#include "media/events.h"
#include "media/test_input.h"
#include "shell/loader.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string filePath;
std::string folderPath;
uint8_t expectedGrid[kGridSize * kGridSize];

enum class Message { none, shown, either };

struct Expected {
    bool refused;
    uint32_t width, height, startX, startY;
    Message message;
};

bool isProgramCharacter(uint8_t b) {
    return b >= 32;
}

// The layout of a file, with the grid cells written into expectedGrid.
Expected layOut(const uint8_t* data, size_t size) {
    std::memset(expectedGrid, 0, sizeof expectedGrid);
    if (size == 0 || !isProgramCharacter(data[0])) return {true, 1, 1, 0, 0, Message::shown};
    size_t lineLength = 0;
    while (lineLength < size && isProgramCharacter(data[lineLength])) lineLength++;
    uint32_t startX = 0, startY = 0;
    // Columns and rows count in 64 bits: a row holds lineLength cells, however many that is.
    uint64_t column = 0, row = 0;
    for (size_t i = 0; i < size; i++) {
        const uint8_t b = data[i];
        if (!isProgramCharacter(b)) continue;
        if (column < kGridSize && row < kGridSize) {
            expectedGrid[gridIndex(static_cast<uint32_t>(column), static_cast<uint32_t>(row))] = b;
            if (b == '@') {
                startX = static_cast<uint32_t>(column);
                startY = static_cast<uint32_t>(row);
            }
        }
        if (++column == lineLength) {
            column = 0;
            row++;
        }
    }
    Expected e{false, 0, 0, startX, startY, Message::none};
    e.width = static_cast<uint32_t>(lineLength < kGridSize ? lineLength : kGridSize);
    e.height = static_cast<uint32_t>(row < kGridSize ? row : kGridSize);
    if (lineLength > kGridSize || row > kGridSize) {
        e.message = Message::shown;
    } else if (row == kGridSize && column > 0) {
        // An unfinished row past the last one is dropped; a notice is the loader's choice.
        e.message = Message::either;
    }
    return e;
}

void removeFiles() {
    std::remove(filePath.c_str());
    rmdir(folderPath.c_str());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    openHeadlessWindow();
    char folder[] = "/tmp/korvane-loader-fuzz-XXXXXX";
    if (mkdtemp(folder) == nullptr) std::abort();
    folderPath = folder;
    filePath = folderPath + "/program.txt";
    std::atexit(removeFiles);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(filePath.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);

    resetInterpreter();
    resetInput();
    // The loader's message waits for a key; this one answers it.
    if (!queueKeyPress('a', 'a')) std::abort();
    loadCodeFile(filePath);
    pollEvent(false);
    const bool waited = !lastPollTookEvent();
    resetInput();

    const Expected e = layOut(data, size);
    if (e.message == Message::shown && !waited) std::abort();
    if (e.message == Message::none && waited) std::abort();
    if (e.refused) {
        if (machine.iw != 1 || machine.ih != 1 || machine.ix != 0 || machine.iy != 0 ||
            machine.id != 0 || machine.grid[0] != 0)
            std::abort();
        return 0;
    }
    if (machine.iw != e.width || machine.ih != e.height || machine.ix != e.startX ||
        machine.iy != e.startY || machine.id != 1)
        std::abort();
    if (std::memcmp(machine.grid, expectedGrid, sizeof expectedGrid) != 0) std::abort();
    return 0;
}
