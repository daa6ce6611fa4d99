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
