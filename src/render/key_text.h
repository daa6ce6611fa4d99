// The keys of --keys: each character of the text is typed as one key press (a key-down with
// the character as its Unicode value, then the key-up). Backslash escapes name the keys that
// have no character of their own: \n Enter, \b Backspace, \t Tab, \e Escape, \\ a backslash.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ScriptedKey {
    int32_t key;        // SDL 1.2 key code
    uint16_t character; // the Unicode value the key types, 0 for none
};

// Appends the keys of the text; false with a message for a bad escape or broken UTF-8.
bool parseKeyText(const std::string& text, std::vector<ScriptedKey>& keys, std::string& error);
