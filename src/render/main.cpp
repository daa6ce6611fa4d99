// The entry point of build/korvane-render, the headless renderer: runs a Korvane program with
// SDL's dummy drivers, types the keys given on the command line, and stops at the end
// instruction, after a number of instructions, or when a wait finds no keys left; then it
// writes the canvas as a PNG and prints a one-line summary. Errors in the command line, the
// code file or the picture's path end it with exit status 2 before anything runs.
//
// SDL.h is included for its platform entry point, as in the interpreter's own.
#include <SDL.h>

#include "graphics/graphics_ops.h"
#include "interp/cycle.h"
#include "render/finish.h"
#include "render/key_feed.h"
#include "render/options.h"
#include "render/render_loop.h"
#include "render/render_state.h"
#include "shell/run_loop.h"
#include "shell/shell_host.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The usage follows a mistake in the command line, not a file that cannot be read or written.
int failWith(const std::string& message, bool showUsage = false) {
    std::fprintf(stderr, "korvane-render: %s\n%s", message.c_str(), showUsage ? kRenderUsage : "");
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    // No window: the dummy drivers, whatever the environment asked for.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    RenderOptions options;
    std::string error;
    if (!parseRenderOptions(argc, argv, options, error)) return failWith(error, true);
    if (options.help) {
        std::fputs(kRenderUsage, stdout);
        return 0;
    }
    if (!checkCodeFile(options.program, error)) return failWith(error);
    if (!options.picturePath.empty()) {
        if (pictureWouldOverwrite(options.picturePath, options.program))
            return failWith("--out " + options.picturePath + " is the code file itself");
        render.picture = std::fopen(options.picturePath.c_str(), "wb");
        if (render.picture == nullptr)
            return failWith("cannot write " + options.picturePath + ": " + std::strerror(errno));
        render.picturePath = options.picturePath.c_str();
    }
    render.keys = options.keys;
    // A large buffer keeps a long trace from writing line by line.
    if (options.trace) std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    std::atexit(finishAtExit);

    installCoreInstructions();
    installGraphicsInstructions();
    installShellHost();
    installRenderInstructions();
    startKeyFeed();
    render.loading = true;
    startInterpreter(options.program.c_str());
    render.loading = false;
    finishRender(runRender(options.limited, options.steps, options.trace));
}
