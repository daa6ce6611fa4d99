// The window in the browser: SDL started once, and the screen's pixel buffer as the only copy
// of the picture, pushed to the canvas at the page's next turn after the display is updated.
#include "media/browser.h"
#include "media/screen_state.h"

#include <emscripten.h>

#include <algorithm>

namespace {

bool sdlStarted = false;
// A picture was shown since the canvas last got the buffer. The page can only paint while it
// has the thread, so the copy onto the canvas waits for the page's next turn: a program that
// shows many pictures between two turns pays for the one the page can paint.
bool pictureWaiting = false;
constexpr uint32_t kHandBackInterval = 16; // a frame; well inside the page's 33 ms
uint32_t lastHandBack = 0;

} // namespace

void (*watchAtHandBack)() = nullptr;

void showWaitingPicture() {
    SDL_Surface* surface = screenState.surface;
    if (!pictureWaiting || surface == nullptr) return;
    pictureWaiting = false;
    SDL_UnlockSurface(surface); // copies the buffer onto the canvas
    SDL_LockSurface(surface);
}

void handToPage(uint32_t ms) {
    if (watchAtHandBack != nullptr) watchAtHandBack();
    showWaitingPicture();
    browserPause(ms);
}

void handBackWhenDue(uint32_t now) {
    // Every poll, not only those that hand back: a count kept across resets must see the last
    // poll before the menu resets the machine.
    if (watchAtHandBack != nullptr) watchAtHandBack();
    if (now - lastHandBack < kHandBackInterval) return;
    handToPage(0);
    // The time the page took is not computing.
    lastHandBack = SDL_GetTicks();
}

int startSdlOnce(Uint32 flags) {
    if (sdlStarted) return 0;
    const int result = SDL_Init(flags);
    if (result >= 0) sdlStarted = true;
    return result;
}

void holdSurface(SDL_Surface* surface) {
    // A locked screen normally reads the canvas back into the buffer on every lock; the
    // buffer is kept as the truth instead, so the one read is this first lock's.
    EM_ASM(Module['screenIsReadOnly'] = true;);
    SDL_LockSurface(surface);
}

void showSurface() {
    pictureWaiting = true;
}

void fillSurface(SDL_Surface* surface, uint32_t word) {
    auto* pixels = static_cast<uint32_t*>(surface->pixels);
    if (pixels == nullptr) return;
    const size_t count = static_cast<size_t>(surface->pitch / 4) * static_cast<size_t>(surface->h);
    std::fill(pixels, pixels + count, word);
}
