// Fuzz target for the code-file loader: the fuzz bytes are written to a file and loaded.
//
// Every outcome is checked against the layout worked out independently in
// code_file_layout.h, cell by cell over the whole grid, so a write outside the grid in use
// shows up even where it stays inside the machine record. A refused file must give the 1 x 1
// empty program. Whether the loader waited for a key tells whether it showed a message: a key
// is queued before each load and must be gone exactly when the file was refused or cut.
#include "code_file_layout.h"
#include "headless.h"
#include "interp/grid_write.h"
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
CodeFileLayout expected;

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

    // What the loader relies on from the reset before it, without the rest of the reset:
    // clearing the whole machine and canvas would take most of each run.
    static const std::vector<uint8_t> empty(size_t{kGridSize} * kGridSize, 0);
    loadGridCells(empty.data());
    machine.id = 1;
    resetInput();
    // The loader's message waits for a key; this one answers it.
    if (!queueKeyPress('a', 'a')) std::abort();
    loadCodeFile(filePath);
    pollEvent(false);
    const bool waited = !lastPollTookEvent();
    resetInput();

    layOutCodeFile(data, size, expected);
    if (!expected.cutUnclear && waited != (expected.refused || expected.cut)) std::abort();
    if (expected.refused) {
        if (machine.iw != 1 || machine.ih != 1 || machine.ix != 0 || machine.iy != 0 ||
            machine.id != 0 || gridView[0] != 0)
            std::abort();
        return 0;
    }
    if (machine.iw != expected.width || machine.ih != expected.height ||
        machine.ix != expected.startX || machine.iy != expected.startY || machine.id != 1)
        std::abort();
    if (std::memcmp(gridView, expected.grid.data(), expected.grid.size()) != 0) std::abort();
    return 0;
}
