// Finishing a run. Every way a run stops comes here once: the run loop's own stops, a wait
// that runs out of keys (from inside the event layer's hook), and the interpreter ending the
// process itself (through atexit). The picture is the canvas at its current size.
#include "render/finish.h"

#include "graphics/canvas.h"
#include "interp/machine.h"
#include "media/screen.h"
#include "render/png_writer.h"

#include <cstdlib>

namespace {

const char* reasonText(StopReason reason) {
    switch (reason) {
    case StopReason::end: return "end";
    case StopReason::steps: return "steps";
    case StopReason::inputExhausted: return "input exhausted";
    case StopReason::windowClosed: return "window closed";
    case StopReason::exited: return "program exit";
    }
    return "unknown";
}

// Returns false, with a message on standard error, when the picture cannot be written.
bool writeOutcome(StopReason reason) {
    render.finished = true;
    bool pictureOk = true;
    if (render.picture != nullptr) {
        std::string error;
        pictureOk = writeCanvasPng(render.picture, Canvas, screenWidth, screenHeight, error);
        if (std::fclose(render.picture) != 0 && pictureOk) {
            pictureOk = false;
            error = "could not finish writing";
        }
        render.picture = nullptr;
        if (!pictureOk)
            std::fprintf(stderr, "korvane-render: %s: %s\n", render.picturePath, error.c_str());
    }
    const uint64_t count = reason == StopReason::end ? render.endCount : instructionsRun();
    const std::string line =
        summaryLine(reason, machine.ix, machine.iy, count, machine.stack[machine.sp & kRingMask]);
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return pictureOk;
}

} // namespace

std::string summaryLine(StopReason reason, uint32_t x, uint32_t y, uint64_t instructions,
                        double top) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "stopped: %s at (%u,%u); instructions: %llu; top: %.17g",
                  reasonText(reason), x, y, static_cast<unsigned long long>(instructions), top);
    return buffer;
}

void finishRender(StopReason reason) {
    const bool ok = writeOutcome(reason);
    std::exit(ok ? 0 : 2);
}

void finishAtExit() {
    if (!render.finished) writeOutcome(StopReason::exited);
}
