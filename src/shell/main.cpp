// The entry point of build/korvane: installs the instruction tables, starts the interpreter
// on the code file named by the first argument and runs it until the window is closed.
// Without an argument it runs korvane.txt from the current folder, or the installed one;
// further arguments are ignored. The first argument always names the code file first:
// -h/--help, -V/--version and an unknown option answer only when no file of that name exists.
// A code file that cannot be run is said on standard error as well as in the window, whose
// message a user who started korvane from a terminal might not connect with the command.
//
// SDL.h is included for its platform entry point: where SDL needs to wrap main (Windows,
// macOS), it renames this function and supplies the real one.
#include <SDL.h>

#include "graphics/graphics_ops.h"
#include "interp/cycle.h"
#include "shell/command_help.h"
#include "shell/default_program.h"
#include "shell/loader.h"
#include "shell/run_loop.h"
#include "shell/shell_host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool exists(const char* path) {
    struct stat info;
    return stat(path, &info) == 0;
}

// A one-line note for a code file that the loader will refuse; nothing for a good one.
void noteUnusableFile(const std::string& path) {
    // Standard input is seen only by reading it, which the loader does.
    if (path == kStandardInputName) return;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "korvane: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
        return;
    }
    struct stat info;
    if (fstat(fd, &info) == 0 && !S_ISREG(info.st_mode))
        std::fprintf(stderr, "korvane: %s is not a regular file\n", path.c_str());
    else if (fstat(fd, &info) == 0 && info.st_size == 0)
        std::fprintf(stderr, "korvane: %s is empty\n", path.c_str());
    close(fd);
}

} // namespace

int main(int argc, char* argv[]) {
    const char* first = argc > 1 ? argv[1] : nullptr;
    if (first != nullptr && !exists(first)) {
        if (std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0) {
            std::fputs(helpText(kKorvaneHelp).c_str(), stdout);
            return 0;
        }
        if (std::strcmp(first, "--version") == 0 || std::strcmp(first, "-V") == 0) {
            std::fputs(versionText("korvane").c_str(), stdout);
            return 0;
        }
        if (first[0] == '-' && first[1] != '\0') {
            std::fprintf(stderr, "korvane: unknown option %s\n%s", first,
                         tryHelpLine("korvane").c_str());
            return 2;
        }
    }
    const std::string program = first != nullptr ? first : findDefaultProgram(runningExecutable());
    noteUnusableFile(program);
    installCoreInstructions();
    installGraphicsInstructions();
    installShellHost();
    startInterpreter(program.c_str());
    return runLoop();
}
