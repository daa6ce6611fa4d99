// Which code file korvane runs when it is given none: korvane.txt in the current folder, and
// when there is none there, the korvane.txt installed with the program.
#pragma once

#include <string>

// The path to load; "korvane.txt" (which the loader then reports missing) when neither
// exists. `executable` is the running program's own path, from which the installed copy is
// found (bin/korvane next to share/korvane/korvane.txt), so an installed tree that has been
// moved, or unpacked anywhere, still finds it; the configured install folder is tried last.
std::string findDefaultProgram(const std::string& executable);

// The running program's own path, or "" where the system does not tell.
std::string runningExecutable();
