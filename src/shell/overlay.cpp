// The debug overlay: yellow labels and white values for the pointer, the modes and the
// counters, registers 0 to 12 in red and the top twelve stack slots in green, each text opaque
// on black so it reads over any picture. It only draws; the caller presents and updates.
#include "shell/overlay.h"

#include "interp/machine.h"
#include "media/screen.h"
#include "shell/text_print.h"

#include <string>

namespace {

constexpr int32_t kDecimals = 4;
constexpr int32_t kRegisterRows = 13;
constexpr int32_t kStackRows = 12;
constexpr int32_t kRegisterTop = 48;
constexpr int32_t kStackTop = 152;

struct Item {
    const char* label;
    int32_t labelX, y, valueX;
    std::string value;
};

} // namespace

void drawDebugOverlay() {
    const Item items[] = {
        {"ix:", 0, 0, 24, valueToText(machine.ix)},
        {"iy:", 0, 8, 24, valueToText(machine.iy)},
        {"id:", 0, 16, 24, valueToText(machine.id)},
        {"instr:", 0, 24, 48, valueToText(machine.instr)},
        {"im:", 64, 24, 88, valueToText(machine.im)},
        {"ticks:", 0, 32, 48, valueToText(machine.ticks)},
        {"dc:", 0, 40, 24, valueToText(machine.dc, kDecimals)},
    };
    for (const Item& item : items) {
        printText(item.label, item.labelX, item.y, colours::yellow, true, colours::black);
        printText(item.value, item.valueX, item.y, colours::white, true, colours::black);
    }
    for (int32_t i = 0; i < kRegisterRows; ++i)
        printValue(machine.registers[i], kDecimals, 0, kRegisterTop + 8 * i, colours::red, true,
                   colours::black);
    for (int32_t k = 0; k < kStackRows; ++k)
        printValue(stackAt(static_cast<uint32_t>(k)), kDecimals, 0, kStackTop + 8 * k,
                   colours::green, true, colours::black);
}
