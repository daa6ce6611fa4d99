// Finishing a run. Every way a run stops comes here once: the run loop's own stops, a wait
// that runs out of keys (from inside the event layer's hook), and the interpreter ending the
// process itself (through atexit, when SDL is already shut down). The window picture is the
// recorder's copy of the window as last shown, the canvas picture the canvas at the window's
// current size. Each picture goes to its output's temporary file and replaces the target only
// once it is whole.
#include "render/finish.h"

#include "graphics/canvas.h"
#include "interp/machine.h"
#include "media/events.h"
#include "media/screen.h"
#include "render/gif_writer.h"
#include "render/going_back.h"
#include "render/options.h"
#include "render/png_writer.h"
#include "render/recorder.h"

#include <cstdlib>
#include <vector>

namespace {

const char* reasonText(StopReason reason) {
    switch (reason) {
    case StopReason::end: return "end";
    case StopReason::steps: return "steps";
    case StopReason::frames: return "frames";
    case StopReason::inputExhausted: return "input exhausted";
    case StopReason::windowClosed: return "window closed";
    case StopReason::exited: return "program exit";
    }
    return "unknown";
}

bool writeOutput(const RenderOutput& output, std::string& error) {
    int32_t width = 0, height = 0;
    const std::vector<uint32_t>& window = lastWindowShown(width, height);
    FILE* file = output.file.file;
    switch (output.kind) {
    case OutputKind::canvas:
        return writeCanvasPng(file, Canvas, screenWidth, screenHeight, error, render.scale);
    case OutputKind::window:
        return writeCanvasPng(file, window.data(), width, height, error, render.scale);
    case OutputKind::animation:
        // A program that never showed a frame is recorded as the blank window it leaves.
        if (gifFramesAdded() == 0) addGifFrame(window.data(), width, height, getTicks());
        return finishGif(file, getTicks(), error);
    }
    return false;
}

// Returns false, with a message on standard error, when a picture cannot be written.
bool writeOutcome(StopReason reason) {
    render.finished = true;
    // From here a signal can only end the process: the old files stay, the temporaries go.
    deferOutputSignals(false);
    bool pictureOk = true;
    for (RenderOutput& output : render.outputs) {
        std::string error;
        bool ok = writeOutput(output, error);
        if (ok)
            ok = commitOutputFile(output.file, error);
        else
            discardOutputFile(output.file);
        if (!ok)
            std::fprintf(stderr, "korvane-render: cannot write %s: %s\n", output.file.path.c_str(),
                         error.c_str());
        pictureOk = pictureOk && ok;
    }
    render.outputs.clear();
    const uint64_t count = reason == StopReason::end ? render.endCount : instructionsRun();
    const std::string line =
        summaryLine(reason, machine.ix, machine.iy, count, machine.stack[machine.sp & kRingMask]);
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return pictureOk;
}

} // namespace

bool openRenderOutput(OutputKind kind, const std::string& path, const std::string& program,
                      std::string& error) {
    if (path.empty()) return true;
    if (pictureWouldOverwrite(path, program)) {
        error = path + " is the code file itself";
        return false;
    }
    RenderOutput output{kind, {}};
    if (!openOutputFile(path, output.file, error)) return false;
    // From now until the pictures are written, a signal stops the run at its next look at the
    // host (at its start, for one that comes while it is loading).
    deferOutputSignals(true);
    // The names were compared as written; "a.png" and "./a.png", or a link, reach one file too,
    // and the picture written last would silently replace the other.
    for (const RenderOutput& other : render.outputs)
        if (sameOutputTarget(output.file, other.file)) {
            error = "two outputs are the same file: " + other.file.path + " and " + path;
            discardOutputFile(output.file);
            return false;
        }
    render.outputs.push_back(output);
    return true;
}

void dropRenderOutputs() {
    for (RenderOutput& output : render.outputs) discardOutputFile(output.file);
    render.outputs.clear();
}

std::string summaryLine(StopReason reason, uint32_t x, uint32_t y, uint64_t instructions,
                        double top) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "stopped: %s at (%u,%u); instructions: %llu; top: %.17g",
                  reasonText(reason), x, y, static_cast<unsigned long long>(instructions), top);
    return buffer;
}

void finishRender(StopReason reason) {
    const bool ok = writeOutcome(goBackBeforeFinishing(reason));
    std::exit(ok ? 0 : 2);
}

void finishAtExit() {
    if (!render.finished) writeOutcome(StopReason::exited);
}
