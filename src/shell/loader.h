// Interpreter reset and the code-file loader.
#pragma once

#include "interp/grid_write.h"
#include "shell/zeroed_allocator.h"
#include <cstdint>
#include <string>
#include <vector>

// Machine reset, black canvas, frame timer, and the 256 x 256 window set up anew.
void resetInterpreter();
// Called by resetInterpreter before the machine is reset, for a host that keeps counts across
// resets (the browser page's instruction total); null for none.
extern void (*beforeMachineReset)();

// Reads the file and installs it (installCodeFile); a close of the window during a long read
// ends the program with status 1.
void loadCodeFile(const std::string& path);

// How the bytes of a code file fitted the grid.
enum class LayoutResult {
    loaded,         // every program character is in the grid
    cut,            // characters beyond column 1023 or row 1023 were left out
    emptyFirstLine, // the first byte is a control byte: no width, nothing laid out
    empty,          // no bytes at all: nothing laid out
};

// Why a code file gave no bytes, if it did not open or read as a file.
enum class FileProblem { none, cannotOpen, notRegular, cannotRead };

// At most this much of a code file is read: 256 MiB.
constexpr uint64_t kCodeFileReadLimit = uint64_t{256} << 20;

// A code file read once and laid out as the grid will hold it, not yet in the machine, so
// that a caller can look at it before anything runs.
struct CodeFile {
    LayoutResult layout;
    bool readCut; // longer than kCodeFileReadLimit: the rest was not read
    FileProblem problem;
    int error; // errno of a failed open or read
    uint32_t width, height, startX, startY;
    // The grid's cells, column-major like the grid; only the first `width` columns are
    // written, so the pages of the others are never touched.
    std::vector<uint8_t, ZeroedAllocator<uint8_t>> cells;
};

// The name that reads the code file from standard input.
constexpr const char kStandardInputName[] = "-";

// Sees every byte of a code file as it is read (the layout check), in chunks in file order.
struct CodeByteWatcher {
    void (*see)(void* context, const uint8_t* bytes, size_t count) = nullptr;
    void* context = nullptr;
};

// Opens the file once ("-": standard input, which need not be a regular file) and lays out
// what it reads as it reads it: the memory is the grid's, whatever the file. Stops as soon as
// nothing later in the file can change the layout, and after kCodeFileReadLimit bytes at the
// latest; with a watcher, it reads on to that limit, and readCut still says only whether the
// layout was cut there. With `watchWindow`, a long read looks for a close request every
// megabyte and ends the program (status 1) at one; other events stay queued.
CodeFile readCodeFile(const std::string& path, bool watchWindow,
                      const CodeByteWatcher& watcher = {});

// Called with each of the loader's messages, without the "Press any key" that the screen adds,
// before it is shown; nullptr for none.
void setLoaderNoticeHook(void (*hook)(const char* notice));

// Puts a file that was read into the machine after a reset, as loadCodeFile does: its
// notices (cut at the read limit, cut to the grid, empty first line, missing or empty) each
// wait for a key, and the refusals install the 1 x 1 empty program.
void installCodeFile(const CodeFile& file);

// The grid, iw, ih, ix and iy of a file that can be run.
void placeCodeFile(const CodeFile& file);

// Lays the bytes into the grid (which a reset has cleared) and sets iw, ih, ix and iy, as
// loadCodeFile does for a file that can be run; leaves the machine alone for the two
// refusals.
LayoutResult layOutProgram(const std::vector<uint8_t>& bytes);
