// Reading a code file and laying its characters into the grid.
//
// Only the first line is a line: it fixes the width, and every later program character fills
// the following rows by count, whatever line ends it carries. A file wider or longer than the
// grid is laid out as if the grid had no edge, and only the cells inside 1024 x 1024 are kept,
// so a wide program keeps its rows aligned and loses only its right and bottom parts.
//
// The file is read in chunks and laid out as it comes, so memory never exceeds the grid
// whatever the file holds. The read stops as soon as no later byte can change what is loaded
// (the fill position is past the last row and the cut is known), and at kCodeFileReadLimit
// at the latest: a file of zeros, or one that never ends, is cut there. A byte watcher (the
// layout check) sees every byte read and keeps the read going to that limit, while the layout
// stops taking bytes where it would have stopped reading.
//
// "-" is standard input, which may be a pipe or a terminal as well as a file.
#include "shell/loader.h"

#include "interp/grid_write.h"
#include "interp/machine.h"
#include "media/events.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint8_t kStartMark = '@';
constexpr uint8_t kFirstProgramCharacter = 32;
// How much is read between two looks at the window during a long read.
constexpr uint64_t kBytesBetweenLooks = uint64_t{1} << 20;

// The fill state of one layout. Positions are 64-bit: a row is as long as the first line,
// however long that is.
struct Layout {
    uint8_t* cells; // kGridSize x kGridSize, column-major like the grid, zero at the start
    bool started;
    bool inFirstLine;
    uint64_t width;
    uint64_t column, row;
    uint32_t startX, startY;
    bool cut;
};

Layout beginLayout(uint8_t* cells) {
    Layout l{};
    l.cells = cells;
    l.inFirstLine = true;
    return l;
}

// Every cell that falls inside the grid is written, the rest only noted.
void place(Layout& l, uint64_t column, uint64_t row, uint8_t b) {
    if (column >= kGridSize || row >= kGridSize) {
        l.cut = true;
        return;
    }
    l.cells[gridIndex(static_cast<uint32_t>(column), static_cast<uint32_t>(row))] = b;
    if (b == kStartMark) {
        l.startX = static_cast<uint32_t>(column);
        l.startY = static_cast<uint32_t>(row);
    }
}

// Bytes came, but the first of them was a control byte: the first line is empty.
bool refusedFirstLine(const Layout& l) {
    return l.started && l.width == 0;
}

// Once the fill position is past the last row and the cut is known, later characters only
// fall outside the grid; a first line that begins with a control byte is refused at once.
bool settled(const Layout& l) {
    return refusedFirstLine(l) || (l.cut && l.row >= kGridSize);
}

// Lays out the next bytes of the file; false once no later byte can change the layout.
bool layOutBytes(Layout& l, const uint8_t* bytes, size_t count) {
    size_t i = 0;
    if (count > 0) l.started = true;
    if (l.inFirstLine) {
        while (i < count && bytes[i] >= kFirstProgramCharacter) {
            place(l, l.width, 0, bytes[i]);
            ++l.width;
            ++i;
        }
        if (i == count) return true;
        // The byte that ends the first line is a control byte, skipped like the later ones.
        l.inFirstLine = false;
        l.column = 0;
        l.row = 1;
        if (l.width == 0) return false;
    }
    for (; i < count; ++i) {
        if (bytes[i] < kFirstProgramCharacter) continue;
        place(l, l.column, l.row, bytes[i]);
        if (++l.column == l.width) {
            l.column = 0;
            ++l.row;
        }
        if (settled(l)) return false;
    }
    return true;
}

// A file that ends inside its first line has that line as its only row.
LayoutResult finishLayout(const Layout& l, uint32_t& width, uint32_t& height, uint32_t& startX,
                          uint32_t& startY) {
    if (!l.started) return LayoutResult::empty;
    if (refusedFirstLine(l)) return LayoutResult::emptyFirstLine;
    const uint64_t rows = l.inFirstLine ? 1 : l.row;
    width = static_cast<uint32_t>(l.width < kGridSize ? l.width : kGridSize);
    height = static_cast<uint32_t>(rows < kGridSize ? rows : kGridSize);
    // A start mark in the unfinished last row stays the start; the first step wraps it in.
    startX = l.startX;
    startY = l.startY;
    return l.cut ? LayoutResult::cut : LayoutResult::loaded;
}

// A stream (standard input that is not a file) may have been left non-blocking by whoever
// opened it, and may never send anything: wait for its bytes in slices, looking for a close of
// the window between them when asked to.
ssize_t readSome(int fd, uint8_t* buffer, size_t count, bool stream, bool watchWindow) {
    for (;;) {
        if (stream) {
            pollfd ready{fd, POLLIN, 0};
            if (poll(&ready, 1, 100) == 0) {
                if (watchWindow && closeRequested()) endProgram();
                continue;
            }
        }
        const ssize_t n = read(fd, buffer, count);
        if (n >= 0) return n;
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return n;
    }
}

// Reads the open file into the layout, at most kCodeFileReadLimit bytes of it; a watcher sees
// every byte read and keeps the read going once the layout is settled.
void readInto(int fd, bool stream, Layout& layout, CodeFile& file, bool watchWindow,
              const CodeByteWatcher& watcher) {
    uint8_t chunk[65536];
    uint64_t total = 0, sinceLook = 0;
    bool layingOut = true;
    for (;;) {
        const uint64_t left = kCodeFileReadLimit - total;
        if (left == 0) {
            // At the limit: one more byte tells whether the layout missed anything.
            uint8_t probe;
            file.readCut = layingOut && readSome(fd, &probe, 1, stream, watchWindow) > 0;
            return;
        }
        const size_t want = left < sizeof chunk ? static_cast<size_t>(left) : sizeof chunk;
        const ssize_t n = readSome(fd, chunk, want, stream, watchWindow);
        if (n < 0 && total == 0) file.problem = FileProblem::cannotRead;
        if (n < 0) file.error = errno;
        // The bytes read before an error are used, as if the file ended there.
        if (n <= 0) return;
        total += static_cast<uint64_t>(n);
        if (watcher.see != nullptr) watcher.see(watcher.context, chunk, static_cast<size_t>(n));
        if (layingOut) layingOut = layOutBytes(layout, chunk, static_cast<size_t>(n));
        if (!layingOut && watcher.see == nullptr) return;
        sinceLook += static_cast<uint64_t>(n);
        if (watchWindow && sinceLook >= kBytesBetweenLooks) {
            sinceLook = 0;
            if (closeRequested()) endProgram();
        }
    }
}

// Standard input is taken as it is unless it is a folder; a named file must be a regular one.
bool readableType(const struct stat& info, bool standardInput) {
    return standardInput ? !S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
}

} // namespace

CodeFile readCodeFile(const std::string& path, bool watchWindow, const CodeByteWatcher& watcher) {
    CodeFile file{};
    file.layout = LayoutResult::empty;
    const bool standardInput = path == kStandardInputName;
    // Non-blocking, so that opening a FIFO never waits for a writer; the type is checked on
    // the open descriptor, and only that descriptor is read, so nothing can swap the file
    // between the check and the read.
    const int fd =
        standardInput ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        file.problem = FileProblem::cannotOpen;
        file.error = path.empty() ? ENOENT : errno;
        return file;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !readableType(info, standardInput)) {
        file.problem = FileProblem::notRegular;
        if (!standardInput) close(fd);
        return file;
    }
    file.cells.resize(size_t{kGridSize} * kGridSize);
    Layout layout = beginLayout(file.cells.data());
    readInto(fd, !S_ISREG(info.st_mode), layout, file, watchWindow, watcher);
    if (!standardInput) close(fd);
    file.layout = finishLayout(layout, file.width, file.height, file.startX, file.startY);
    return file;
}

void placeCodeFile(const CodeFile& file) {
    // A new program: what the last one rewrote says nothing about this one's cells. Only the
    // program's columns hold anything.
    loadGridColumns(file.cells.data(), file.width);
    machine.iw = file.width;
    machine.ih = file.height;
    machine.ix = file.startX;
    machine.iy = file.startY;
}

LayoutResult layOutProgram(const std::vector<uint8_t>& bytes) {
    // Laid over the grid as it stands, then loaded whole.
    std::vector<uint8_t> cells(gridView, gridView + kGridSize * kGridSize);
    Layout layout = beginLayout(cells.data());
    layOutBytes(layout, bytes.data(), bytes.size());
    loadGridCells(cells.data());
    uint32_t width = 0, height = 0, startX = 0, startY = 0;
    const LayoutResult result = finishLayout(layout, width, height, startX, startY);
    if (result == LayoutResult::loaded || result == LayoutResult::cut) {
        machine.iw = width;
        machine.ih = height;
        machine.ix = startX;
        machine.iy = startY;
    }
    return result;
}
