// The graphics host before the shell fills it in: prompts give 0, the menu and the overlay
// show nothing, so the instructions run (in the benchmarks, say) without a shell.
#include "graphics/host.h"

namespace {

EnteredValue noEntry(ValueKind, const std::string&, bool, int32_t, int32_t, RgbColor, bool,
                     RgbColor) {
    return {};
}

void showNothing() {}

} // namespace

GraphicsHost graphicsHost = {noEntry, showNothing, showNothing};
