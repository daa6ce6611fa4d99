// The canvas size, the window and the debug mode: reading W and H, resizing the window,
// presenting the canvas, and stepping or clearing the debug mode.
//
// Resizing neither clears nor rearranges the canvas: its words are read with the new height
// as the column length from then on, so a program redraws after it. A resize and a redraw
// each charge the work meter a unit per window pixel, as each goes over the whole window.
#include <algorithm>

#include "graphics/canvas.h"
#include "graphics/coordinates.h"
#include "graphics/graphics_units.h"
#include "graphics/host.h"
#include "interp/history.h"
#include "interp/machine.h"
#include "media/screen.h"
#include "media/window.h"

namespace {

constexpr uint32_t kMinSide = 64;
constexpr uint32_t kMaxWidth = 1600;
constexpr uint32_t kMaxHeight = 1200;
// A set-up or a redraw hands the window to the system, whose round trips cost something
// whatever the size; charged on top of the window's pixels.
constexpr uint64_t kWindowSystemWork = 65536;

void pushHeight() {
    push(static_cast<double>(canvasHeight()) - 1.0);
}

void pushWidth() {
    push(static_cast<double>(canvasWidth()) - 1.0);
}

// A negative register is a very large unsigned number and so gives the largest side.
void resizeWindow() {
    const uint32_t w = std::clamp(toUint32(machine.registers[0]), kMinSide, kMaxWidth);
    const uint32_t h = std::clamp(toUint32(machine.registers[1]), kMinSide, kMaxHeight);
    setupScreen(static_cast<int32_t>(w), static_cast<int32_t>(h), kWindowCaption);
    chargeWork(uint64_t{w} * h + kWindowSystemWork);
}

void redraw() {
    chargeWork(uint64_t{canvasWidth()} * canvasHeight() + kWindowSystemWork);
    const CanvasChanges changed = takeCanvasChanges();
    presentCanvasChanges(Canvas, changed.x0, changed.y0, changed.x1, changed.y1);
    if (machine.debugMode != 0) graphicsHost.drawDebugOverlay();
    updateDisplay();
    noteRedraw();
}

void stepDebugMode() {
    machine.debugMode = static_cast<int32_t>((static_cast<uint32_t>(machine.debugMode) + 1u) & 3u);
}

void clearDebugMode() {
    machine.debugMode = 0;
}

const InstructionRow kPlainRows[] = {
    {'h', pushHeight, "height", "( -- H-1 )", "height: the canvas's last row"},
    {'y', pushWidth, "width", "( -- W-1 )", "width: the canvas's last column"},
    {'l', resizeWindow, "window size", "( -- )",
     "window size: reg 0 x reg 1, clamped to 64..1600 x 64..1200; the canvas keeps its words"},
    {'R', redraw, "redraw", "( -- )",
     "redraw: shows the canvas in the window, with the debug overlay when a debug mode is on"},
    {'U', stepDebugMode, "debug mode", "( -- )",
     "debug mode: steps it through 0, 1, 2, 3 and back to 0"},
};

const InstructionRow kExtendedRows[] = {
    {'U', clearDebugMode, "debug mode off", "( -- )", "debug mode off: sets it to 0"},
};

} // namespace

const InstructionUnit windowUnit = makeUnit("Window and debugging", kPlainRows, kExtendedRows);
