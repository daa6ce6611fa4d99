// The interpreter reset and loading a code file, with the messages shown for files that cannot
// run as they are. Every message waits for a key, so it is read before the program starts; a
// host without a screen to read (the renderer) also gets each one as a notice.
#include "shell/loader.h"

#include "graphics/canvas.h"
#include "interp/grid_write.h"
#include "interp/history.h"
#include "interp/machine.h"
#include "interp/zero_pages.h"
#include "media/events.h"
#include "media/screen.h"
#include "media/window.h"
#include "shell/text_print.h"

#include <string>

namespace {

const char kMissingMessage[] =
    "File not found or empty. Default code file is korvane.txt, load other files with command "
    "line parameter or from within this program with escape, then option 3.";

const char kEmptyFirstLineMessage[] =
    "File starts with an empty line. The first line of a code file sets the width of the "
    "program and must hold at least one character.";

const char kLongFileMessage[] = "Code file longer than 256 MiB. Only its first 256 MiB are read.";

const char kCutMessage[] =
    "Program larger than 1024 x 1024. Only its first 1024 columns and 1024 rows are loaded.";

void (*noticeHook)(const char* notice) = nullptr;

void showMessage(const char* message) {
    if (noticeHook != nullptr) noticeHook(message);
    const std::string shown = std::string(message) + " Press any key to continue.";
    clearScreen(colours::black);
    printText(shown.c_str(), 0, 0, colours::white, false, colours::black);
    updateDisplay();
    const WaitKind previous = beginWait(WaitKind::loaderMessage);
    waitForKeyPress();
    endWait(previous);
}

// The program of a file that cannot be run: one empty cell.
void installEmptyProgram() {
    writeGridCell(gridIndex(0, 0), 0);
    machine.iw = 1;
    machine.ih = 1;
    machine.ix = 0;
    machine.iy = 0;
    machine.id = 0;
}

} // namespace

void (*beforeMachineReset)() = nullptr;

void resetInterpreter() {
    if (beforeMachineReset != nullptr) beforeMachineReset();
    restartHistory();
    resetMachine();
    // All of the canvas, not just W x H: a later, larger window must find it black too. Its
    // pages go back to the kernel's zero pages, so those never drawn on are never touched.
    zeroPages(Canvas, sizeof Canvas);
    machine.frameTime = static_cast<double>(getTicks());
    setupScreen(kWindowWidth, kWindowHeight, kWindowCaption);
}

void setLoaderNoticeHook(void (*hook)(const char* notice)) {
    noticeHook = hook;
}

void loadCodeFile(const std::string& path) {
    installCodeFile(readCodeFile(path, true));
}

void installCodeFile(const CodeFile& file) {
    if (file.readCut) showMessage(kLongFileMessage);
    switch (file.layout) {
    case LayoutResult::loaded: placeCodeFile(file); return;
    case LayoutResult::cut:
        placeCodeFile(file);
        showMessage(kCutMessage);
        return;
    case LayoutResult::emptyFirstLine:
        showMessage(kEmptyFirstLineMessage);
        installEmptyProgram();
        return;
    case LayoutResult::empty:
        showMessage(kMissingMessage);
        installEmptyProgram();
        return;
    }
}
