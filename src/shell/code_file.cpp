// Reading a code file and laying its characters into the grid.
//
// Only the first line is a line: it fixes the width, and every later program character fills
// the following rows by count, whatever line ends it carries. A file wider or longer than the
// grid is laid out as if the grid had no edge, and only the cells inside 1024 x 1024 are kept,
// so a wide program keeps its rows aligned and loses only its right and bottom parts.
#include "shell/loader.h"

#include "interp/machine.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint8_t kStartMark = '@';
constexpr uint8_t kFirstProgramCharacter = 32;

} // namespace

std::vector<uint8_t> readWholeFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    // Non-blocking, so that opening a FIFO never waits for a writer; the type is checked on
    // the open descriptor, so nothing can swap the file between the check and the read.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return bytes;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return bytes;
    }
    // The size is only a hint: a file that grows or shrinks meanwhile is read to its end.
    if (info.st_size > 0) bytes.reserve(static_cast<size_t>(info.st_size));
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    close(fd);
    return bytes;
}

LayoutResult layOutProgram(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return LayoutResult::empty;
    if (bytes[0] < kFirstProgramCharacter) return LayoutResult::emptyFirstLine;

    bool cut = false;
    uint32_t startX = 0, startY = 0;
    // Every cell that falls inside the grid is written, the rest only noted.
    auto place = [&](uint64_t column, uint64_t row, uint8_t b) {
        if (column >= kGridSize || row >= kGridSize) {
            cut = true;
            return;
        }
        machine.grid[gridIndex(static_cast<uint32_t>(column), static_cast<uint32_t>(row))] = b;
        if (b == kStartMark) {
            startX = static_cast<uint32_t>(column);
            startY = static_cast<uint32_t>(row);
        }
    };

    size_t i = 0;
    while (i < bytes.size() && bytes[i] >= kFirstProgramCharacter) {
        place(i, 0, bytes[i]);
        ++i;
    }
    const uint64_t width = i;

    uint64_t column = 0, row = 1;
    for (; i < bytes.size(); ++i) {
        if (bytes[i] < kFirstProgramCharacter) continue;
        place(column, row, bytes[i]);
        if (++column == width) {
            column = 0;
            ++row;
        }
    }

    machine.iw = static_cast<uint32_t>(width < kGridSize ? width : kGridSize);
    machine.ih = static_cast<uint32_t>(row < kGridSize ? row : kGridSize);
    // A start mark in the unfinished last row stays the start; the first step wraps it in.
    machine.ix = startX;
    machine.iy = startY;
    return cut ? LayoutResult::cut : LayoutResult::loaded;
}
