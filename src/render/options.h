// The command line of build/korvane-render:
//   korvane-render FILE [--steps N] [--keys TEXT] [--out PICTURE.png] [--trace]
#pragma once

#include "render/key_text.h"

#include <cstdint>
#include <string>
#include <vector>

struct RenderOptions {
    std::string program;
    bool limited = false; // --steps given
    uint64_t steps = 0;
    std::vector<ScriptedKey> keys;
    std::string picturePath; // empty: no picture
    bool trace = false;
    bool help = false;
};

extern const char* const kRenderUsage;

// Reads the arguments after the program name. False with a message for an unknown option,
// a missing or malformed value, a repeated option or a missing or second code file.
bool parseRenderOptions(int argc, const char* const* argv, RenderOptions& options,
                        std::string& error);

// Whether the code file can be run: it must be a readable regular file that is not empty and
// whose first line is not empty (the loader would otherwise show a notice and wait for a key).
bool checkCodeFile(const std::string& path, std::string& error);

// Whether the picture's path names the code file itself, which opening it would wipe.
bool pictureWouldOverwrite(const std::string& picturePath, const std::string& codePath);
