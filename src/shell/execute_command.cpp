// Execute Command: instructions typed in the menu and run at once, either as characters or
// as their codes, until the user ends the loop.
//
// A typed instruction runs through executeInstruction exactly as a fetched one would, with
// sp and rp first brought into range as the run loop does; the pointer is not stepped and
// ticks and instr are left alone, so the program continues where it was.
#include "graphics/canvas.h"
#include "interp/cycle.h"
#include "interp/machine.h"
#include "media/events.h"
#include "shell/menu_pages.h"
#include "shell/text_entry.h"

namespace {

const char* const kLines[] = {
    "How to enter commands?",
    " 0. Continue",
    " 1. Type Character",
    " 2. Type ASCII Value",
};
const MenuPage kPage{kLines, 4, false};

enum class CommandMode { none, character, number };

CommandMode chooseMode() {
    clearScreen(colours::black);
    for (;;) {
        const int32_t c = showPageAndRead(kPage);
        const bool escape = escapeNewlyPressed();
        pollOrEnd();
        if (c == '1') return CommandMode::character;
        if (c == '2') return CommandMode::number;
        if (c == '0' || escape) return CommandMode::none;
    }
}

// The entry puts the window back after each command, so the page stays visible between them.
uint32_t readCommand(CommandMode mode) {
    if (mode == CommandMode::character) {
        const EnteredValue v = enterValue(ValueKind::word, "Enter command, E ends: ", true, 0, 0,
                                          colours::yellow, true, colours::black);
        return v.word.empty() ? 0 : static_cast<uint8_t>(v.word[0]);
    }
    const EnteredValue v =
        enterValue(ValueKind::signedInteger, "Enter command number, 0 ends: ", true, 0, 0,
                   colours::yellow, true, colours::black);
    // The low 8 bits of the 32-bit value: -200 is code 56, 256 is 0 and ends the loop.
    return static_cast<uint32_t>(toInt32(v.number)) & 0xFFu;
}

void execute(uint32_t c) {
    if (machine.sp > kRingMask) machine.sp &= kRingMask;
    if (machine.rp > kRingMask) machine.rp &= kRingMask;
    executeInstruction(c);
}

} // namespace

void runExecuteCommand() {
    const CommandMode mode = chooseMode();
    if (mode == CommandMode::none) return;
    for (bool last = false; !last;) {
        // Only a close is looked for here: the entry below reads the keys, in order.
        if (pollEventUnfed(true)) endProgram();
        if (escapeNewlyPressed()) last = true;
        const uint32_t command = readCommand(mode);
        if (command == 0) last = true;
        if (mode == CommandMode::character && command == 'E')
            last = true;
        else if (command >= 32 && command <= 127)
            execute(command);
    }
    presentCanvas(Canvas);
    updateDisplay();
}
