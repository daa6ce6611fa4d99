// Interpreter reset and the code-file loader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Machine reset, black canvas, frame timer, and the 256 x 256 window set up anew.
void resetInterpreter();

// Lays the file's characters into the grid and places the pointer on the start cell; a
// missing, unreadable or empty file shows a message, waits for a key and installs the 1 x 1
// empty program.
void loadCodeFile(const std::string& path);

// The file's bytes, empty when it cannot be read.
std::vector<uint8_t> readWholeFile(const std::string& path);

// How the bytes of a code file fitted the grid.
enum class LayoutResult {
    loaded,         // every program character is in the grid
    cut,            // characters beyond column 1023 or row 1023 were left out
    emptyFirstLine, // the first byte is a control byte: no width, nothing laid out
    empty,          // no bytes at all: nothing laid out
};

// Lays the bytes into the grid (which a reset has cleared) and sets iw, ih, ix and iy, as
// loadCodeFile does for a file that can be run; leaves the machine alone for the two
// refusals.
LayoutResult layOutProgram(const std::vector<uint8_t>& bytes);
