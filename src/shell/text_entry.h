// One-line text entry in the window, and reading typed text as a value of a wanted kind.
#pragma once

#include "media/screen.h"

#include <cstdint>
#include <string>

enum class ValueKind { word, real, character, signedInteger, unsignedInteger };

// word holds the text for ValueKind::word; number holds the value for every other kind (a
// character's code, an integer as a double). Text that is not accepted gives 0 (empty word).
struct EnteredValue {
    std::string word;
    double number = 0.0;
};

// Shows the prompt at (x, y) and the typed text behind it until Enter; returns the typed
// text. With restore the window is put back as it was before the entry. Escape held or a
// window close during the entry ends the program.
std::string enterText(const std::string& prompt, bool restore, int32_t x, int32_t y,
                      RgbColor foreground, bool opaque, RgbColor background);

EnteredValue enterValue(ValueKind kind, const std::string& prompt, bool restore, int32_t x,
                        int32_t y, RgbColor foreground, bool opaque, RgbColor background);

EnteredValue textToValue(ValueKind kind, const std::string& text);
