// The window as a history keeps it (interp/checkpoints.h): its size and the picture it shows.
#pragma once

// Adds the window's parts to every checkpoint; installShellHost calls it.
void keepWindowInHistory();
