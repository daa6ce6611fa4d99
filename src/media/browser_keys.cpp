// Keys and events in the browser. Emscripten's SDL gives letters and other characters their
// ASCII codes, as SDL 1.2 does, but keys without a character arrive as 1024 + their SDL 2
// scancode, with that code as their "character". They are mapped back to the SDL 1.2 codes a
// desktop reports, with no character.
#include "media/browser.h"
#include "media/event_state.h"

namespace {

constexpr int32_t kNoCharacterBase = 1024;

struct KeyPair {
    int32_t scancode; // emscripten's code less kNoCharacterBase
    int32_t classic;  // SDL 1.2's key code
};

constexpr KeyPair kKeys[] = {
    {58, 282},  {59, 283},  {60, 284},  {61, 285},  {62, 286},  {63, 287},
    {64, 288},  {65, 289},  {66, 290},  {67, 291},  {68, 292},  {69, 293},
    {104, 294}, {105, 295}, {106, 296},                        // F1 to F15
    {82, 273},  {81, 274},  {79, 275},  {80, 276},             // up, down, right, left
    {73, 277},  {74, 278},  {77, 279},  {75, 280},  {78, 281}, // insert, home, end, page up/down
    {83, 300},  {57, 301},  {71, 302},                         // num lock, caps lock, scroll lock
    {229, 303}, {225, 304}, {228, 305}, {224, 306}, {230, 307}, {226, 308}, // shift, ctrl, alt
    {227, 311}, {231, 312}, {101, 319}, // super left and right, menu
    {98, 256},  {89, 257},  {90, 258},  {91, 259},  {92, 260},  {93, 261},
    {94, 262},  {95, 263},  {96, 264},  {97, 265},  {99, 266},  {84, 267},
    {85, 268},  {86, 269},  {87, 270},  {88, 271}, // keypad 0 to 9, point, divide, multiply, minus,
                                                   // plus, enter
};

int32_t classicKey(int32_t code) {
    if (code >= 0 && code < kNoCharacterBase) return code < kKeyCodeCount ? code : 0;
    for (const KeyPair& k : kKeys)
        if (code == kNoCharacterBase + k.scancode) return k.classic;
    return 0; // SDLK_UNKNOWN
}

} // namespace

bool keepBrowserEvent(SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const int32_t code = e.key.keysym.sym;
        e.key.keysym.sym = static_cast<SDL_Keycode>(classicKey(code));
        if (code >= kNoCharacterBase) e.key.keysym.unicode = 0;
        return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_QUIT: return true;
    default: return false;
    }
}

int32_t browserKeyIndex(int32_t key) {
    if (key < 0 || key >= kKeyCodeCount) return -1;
    for (const KeyPair& k : kKeys)
        if (k.classic == key) return kNoCharacterBase + k.scancode;
    return key;
}
