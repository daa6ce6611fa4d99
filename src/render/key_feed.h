// Typing the scripted keys: the empty-queue hook of the event layer, which hands the program
// one key press whenever it looks for one and stops the run when a wait finds none left.
#pragma once

// Sets the hook and the key and mouse overrides (the dummy video driver keeps neither a key
// table nor a pointer, so the overrides follow the typed keys and hold the pointer at 0, 0).
void startKeyFeed();
