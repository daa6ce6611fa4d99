// The Escape menu: continue, exit, load, memory editor, debug modes, execute command, about.
#pragma once

// Runs the menu until the user leaves it, then shows the canvas again. Does not return after
// Exit or a window close.
void showEscapeMenu();
