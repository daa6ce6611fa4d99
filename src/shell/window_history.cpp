// The window's parts of a checkpoint. The size comes back first, through setupScreen, since the
// picture's words are laid out for it; the picture is the surface read back as canvas words and
// put back on the surface and the display, so the window shows again what it showed then
// (prompts and overlays included, which the canvas does not hold).
#include "shell/window_history.h"

#include "interp/checkpoints.h"
#include "media/screen.h"
#include "media/window.h"

#include <cstring>
#include <vector>

namespace {

struct WindowSize {
    int32_t width;
    int32_t height;
};

std::vector<uint32_t> picture;

void saveSize(std::vector<uint8_t>& bytes) {
    const WindowSize size{screenWidth, screenHeight};
    bytes.resize(sizeof size);
    std::memcpy(bytes.data(), &size, sizeof size);
}

void restoreSize(const std::vector<uint8_t>& bytes) {
    WindowSize size{};
    if (bytes.size() != sizeof size) return;
    std::memcpy(&size, bytes.data(), sizeof size);
    if (size.width != screenWidth || size.height != screenHeight)
        setupScreen(size.width, size.height, kWindowCaption);
}

void savePicture(std::vector<uint8_t>& bytes) {
    captureScreen(picture);
    bytes.resize(picture.size() * sizeof(uint32_t));
    if (!picture.empty()) std::memcpy(bytes.data(), picture.data(), bytes.size());
}

void restorePicture(const std::vector<uint8_t>& bytes) {
    const size_t words = static_cast<size_t>(screenWidth > 0 ? screenWidth : 0) *
                         static_cast<size_t>(screenHeight > 0 ? screenHeight : 0);
    if (bytes.size() != words * sizeof(uint32_t)) return;
    picture.resize(words);
    if (words > 0) std::memcpy(picture.data(), bytes.data(), bytes.size());
    presentCanvas(picture.data());
    updateDisplay();
}

} // namespace

void keepWindowInHistory() {
    addHistoryPart(savedPart(saveSize, restoreSize));
    addHistoryPart(savedPart(savePicture, restorePicture));
}
