// Running build/korvane-render as a child process from a test, and reading back the pictures
// it writes. Each test works in a fresh folder of its own, so tests can run in parallel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RendererRun {
    int status = -1; // the exit status, or -1 when the child did not exit normally
    std::string out; // standard output
    std::string err; // standard error
};

// A fresh folder under the system's temporary folder, removed by the destructor.
struct ScratchFolder {
    ScratchFolder();
    ~ScratchFolder();
    std::string path;
    // Writes a file in the folder and returns its path.
    std::string write(const std::string& name, const std::string& bytes) const;
};

RendererRun runRenderer(const std::vector<std::string>& arguments, const ScratchFolder& folder);

// The last line of the output: the renderer's summary.
std::string lastLine(const std::string& text);

struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;                     // row-major, three bytes a pixel
    uint32_t pixel(uint32_t x, uint32_t y) const; // 0xRRGGBB
};

// False when the file is not a PNG that libpng can read.
bool readPicture(const std::string& path, Picture& picture);
