// The entry point of build/korvane: installs the instruction tables, starts the interpreter
// on the code file named by the first argument (korvane.txt without one) and runs it until
// the window is closed. Further arguments are ignored.
//
// SDL.h is included for its platform entry point: where SDL needs to wrap main (Windows,
// macOS), it renames this function and supplies the real one.
#include <SDL.h>

#include "graphics/graphics_ops.h"
#include "interp/cycle.h"
#include "shell/run_loop.h"
#include "shell/shell_host.h"

int main(int argc, char* argv[]) {
    installCoreInstructions();
    installGraphicsInstructions();
    installShellHost();
    startInterpreter(argc > 1 ? argv[1] : nullptr);
    return runLoop();
}
