// Filling in the graphics host with the shell's text entry, Escape menu and debug overlay.
#pragma once

// Every program that runs instructions with the shell calls this once at start-up, after
// installing the instructions and before running them.
void installShellHost();
