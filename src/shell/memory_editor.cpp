// The memory editor: the pointer and grid size shown, and registers, the stack, single cells,
// the grid size and the pointer changed by hand.
//
// Every number read is reduced into the item it addresses (the register bank, the grid in
// use, the directions) before it is used, so no entry can reach outside the machine; an entry
// that is not a number of its kind reads as 0.
#include "interp/grid_write.h"
#include "interp/machine.h"
#include "media/events.h"
#include "shell/menu_pages.h"
#include "shell/text_entry.h"
#include "shell/text_print.h"

namespace {

const char* const kLines[] = {
    "Choose Option", " 0. Continue",   " 1. Show Info",          " 2. Modify Register",
    " 3. Pop Stack", " 4. Push Stack", " 5. Modify Instruction", " 6. Modify Instruction Array",
    " 7. Modify IP",
};
const MenuPage kPage{kLines, 9, false};

// The entry is drawn over the top lines of the page, which stays on screen below it.
EnteredValue ask(ValueKind kind, const char* prompt) {
    return enterValue(kind, prompt, false, 0, 0, colours::white, true, colours::black);
}

// Entries of the unsigned kind hold whole numbers 0 to 4294967295, so this is exact.
uint32_t askUnsigned(const char* prompt) {
    return toUint32(ask(ValueKind::unsignedInteger, prompt).number);
}

uint32_t askCharacter(const char* prompt) {
    return toUint32(ask(ValueKind::character, prompt).number);
}

// The grid sides are never 0; the guard only keeps a remainder from dividing by zero.
uint32_t reduce(uint32_t v, uint32_t size) {
    return size == 0 ? 0 : v % size;
}

uint32_t gridSide(uint32_t v) {
    const uint32_t side = v % kGridSize;
    return side <= 1 ? 1 : side;
}

void showInfo() {
    clearScreen(colours::black);
    const char* const labels[] = {"iw:", "ih:", "ix:", "iy:", "id:"};
    const uint32_t values[] = {machine.iw, machine.ih, machine.ix, machine.iy, machine.id};
    for (int32_t i = 0; i < 5; ++i) {
        printText(labels[i], 0, 8 * i, colours::white, false, colours::black);
        printValue(values[i], 24, 8 * i, colours::white, true, colours::black);
    }
    printText("Press any key to continue", 0, 40, colours::white, true, colours::black);
    showAndWaitForKey();
}

void modifyRegister() {
    const uint32_t n = askUnsigned("Enter Register Number: ") & kRingMask;
    machine.registers[n] = static_cast<double>(askUnsigned("Enter New Value: "));
    clearScreen(colours::black);
}

void pushStack() {
    const double v = ask(ValueKind::real, "Enter Value to Push: ").number;
    machine.sp = (machine.sp + 1) & kRingMask;
    machine.stack[machine.sp] = v;
    clearScreen(colours::black);
}

void modifyInstruction() {
    const uint32_t column = reduce(askUnsigned("Enter X Coordinate: "), machine.iw);
    const uint32_t row = reduce(askUnsigned("Enter Y Coordinate: "), machine.ih);
    const uint32_t code = askCharacter("Enter New Instruction: ");
    // The sides are at most 1024, so the cell lies inside the grid's storage.
    writeGridCell(gridIndex(column & (kGridSize - 1), row & (kGridSize - 1)),
                  static_cast<uint8_t>(code));
    clearScreen(colours::black);
}

void modifyInstructionArray() {
    machine.iw = gridSide(askUnsigned("Enter X Size: "));
    machine.ih = gridSide(askUnsigned("Enter Y Size: "));
    clearScreen(colours::black);
}

void modifyIp() {
    machine.ix = reduce(askUnsigned("Enter X Coordinate: "), machine.iw);
    machine.iy = reduce(askUnsigned("Enter Y Coordinate: "), machine.ih);
    // "0" to "3" are codes 48 to 51, so the digit typed is the direction.
    machine.id = askCharacter("Enter Direction: ") % 4;
    clearScreen(colours::black);
}

void act(int32_t c) {
    switch (c) {
    case '1': showInfo(); break;
    case '2': modifyRegister(); break;
    case '3': machine.sp = (machine.sp - 1) & kRingMask; break;
    case '4': pushStack(); break;
    case '5': modifyInstruction(); break;
    case '6': modifyInstructionArray(); break;
    case '7': modifyIp(); break;
    default: break;
    }
}

} // namespace

void runMemoryEditor() {
    clearScreen(colours::black);
    for (;;) {
        const int32_t c = showPageAndRead(kPage);
        act(c);
        // Escape does not leave the editor; asking keeps its press memory current.
        escapeNewlyPressed();
        pollOrEnd();
        if (c == '0') return;
    }
}
