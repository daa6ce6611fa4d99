// The entry point of build/korvane: installs the instruction tables, starts the interpreter
// on the code file named by the first argument and runs it until the window is closed.
// Without an argument it runs korvane.txt from the current folder, or the installed one;
// further arguments are ignored. --help and --version answer and exit, unless a file of that
// name exists: the first argument always names the code file first.
//
// SDL.h is included for its platform entry point: where SDL needs to wrap main (Windows,
// macOS), it renames this function and supplies the real one.
#include <SDL.h>

#include "graphics/graphics_ops.h"
#include "interp/cycle.h"
#include "shell/command_help.h"
#include "shell/default_program.h"
#include "shell/run_loop.h"
#include "shell/shell_host.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool exists(const char* path) {
    struct stat info;
    return stat(path, &info) == 0;
}

} // namespace

int main(int argc, char* argv[]) {
    const char* first = argc > 1 ? argv[1] : nullptr;
    if (first != nullptr && !exists(first)) {
        if (std::strcmp(first, "--help") == 0) {
            std::fputs(helpText(kKorvaneHelp).c_str(), stdout);
            return 0;
        }
        if (std::strcmp(first, "--version") == 0) {
            std::printf("korvane %s\n", kKorvaneVersion);
            return 0;
        }
    }
    const std::string program = first != nullptr ? first : findDefaultProgram(runningExecutable());
    installCoreInstructions();
    installGraphicsInstructions();
    installShellHost();
    startInterpreter(program.c_str());
    return runLoop();
}
