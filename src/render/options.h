// The command line of build/korvane-render (see kRenderHelp for every option).
#pragma once

#include "render/key_text.h"
#include "shell/command_help.h"
#include "shell/loader.h"

#include <cstdint>
#include <string>
#include <vector>

// One step of the scripted mouse: where it is and which buttons it holds (1 left, 2 middle,
// 4 right) from one frame shown to the next.
struct MousePoint {
    int32_t x, y;
    uint8_t buttons;
};

struct RenderOptions {
    std::string program;
    bool limited = false; // --steps given
    uint64_t steps = 0;
    bool goesBack = false; // --back given
    uint64_t back = 0;
    std::vector<ScriptedKey> keys;
    std::vector<MousePoint> mouse; // --mouse; empty: at (0, 0) with no button held
    std::string picturePath;       // --out: what the window shows; empty for none
    std::string canvasPath;        // --canvas: the bare canvas; empty for none
    std::string recordPath;        // --record: every frame shown, as a GIF; empty for none
    int32_t scale = 1;
    bool framesLimited = false; // --frames given
    uint64_t frames = 0;
    bool virtualClock = false; // given, or implied by --record
    bool trace = false;
    bool traceFull = false; // --trace=full: each instruction's whole row
    bool check = false;
    bool help = false;
    bool version = false;
};

extern const CommandHelp kRenderHelp;
constexpr int32_t kMaxScale = 8;

// Reads the arguments after the program name. Long options may be shortened to any prefix
// that names one option. A lone "-" is a code file name (standard input), passed on as it is.
// False with a one-line message for an unknown or ambiguous option, a missing or malformed
// value, a repeated option, a picture name with the wrong extension, or a missing or second
// code file.
bool parseRenderOptions(int argc, const char* const* argv, RenderOptions& options,
                        std::string& error);

// "X,Y" or "X,Y,BUTTONS" words separated by white space; false with a message for a malformed
// one.
bool parseMousePath(const std::string& text, std::vector<MousePoint>& path, std::string& error);

// Whether the code file read from `path` can be run: it must be a readable regular file that
// is not empty, whose first line is not empty and which the loader reads to its end (it would
// otherwise show a notice and wait for a key).
bool checkCodeFile(const std::string& path, const CodeFile& file, std::string& error);
// The message for a code file longer than kCodeFileReadLimit, which is not run or checked.
std::string codeFileTooLong(const std::string& path);

// Whether the picture's path names the code file itself, which opening it would wipe.
bool pictureWouldOverwrite(const std::string& picturePath, const std::string& codePath);
