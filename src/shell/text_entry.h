// One-line text entry in the window, and reading typed text as a value of a wanted kind.
#pragma once

#include "graphics/host.h"
#include "media/screen.h"

#include <cstdint>
#include <string>

// Shows the prompt at (x, y) and the typed text behind it until Enter; returns the typed
// text. With restore the window is put back as it was before the entry. Escape held or a
// window close during the entry ends the program.
std::string enterText(const std::string& prompt, bool restore, int32_t x, int32_t y,
                      RgbColor foreground, bool opaque, RgbColor background);

EnteredValue enterValue(ValueKind kind, const std::string& prompt, bool restore, int32_t x,
                        int32_t y, RgbColor foreground, bool opaque, RgbColor background);

EnteredValue textToValue(ValueKind kind, const std::string& text);
