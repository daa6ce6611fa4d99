// The entry point of build/korvane-render, the headless renderer: runs a Korvane program with
// SDL's dummy drivers, types the keys given on the command line, and stops at the end
// instruction, after a number of instructions or frames, or when a wait finds no keys left;
// then it writes the pictures asked for (the window, the canvas, the animation of every frame)
// and prints a one-line summary. Errors in the command line, the code file or a picture's path
// end it with exit status 2 before anything runs. --check only reads the file's layout.
//
// SDL.h is included for its platform entry point, as in the interpreter's own.
#include <SDL.h>

#include "graphics/graphics_ops.h"
#include "interp/cycle.h"
#include "media/clock.h"
#include "render/finish.h"
#include "render/going_back.h"
#include "render/key_feed.h"
#include "render/layout_check.h"
#include "render/options.h"
#include "render/recorder.h"
#include "render/render_loop.h"
#include "render/render_state.h"
#include "shell/run_loop.h"
#include "shell/shell_host.h"

#include <cstdio>
#include <cstdlib>

namespace {

// A mistake on the command line is followed by the pointer to --help, as GNU tools do; a
// file that cannot be read or written is not a mistake in the words.
int failWith(const std::string& message, bool commandLine = false) {
    const std::string hint = commandLine ? tryHelpLine("korvane-render") : "";
    std::fprintf(stderr, "korvane-render: %s\n%s", message.c_str(), hint.c_str());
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
        std::fputs(helpText(kRenderHelp).c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(versionText("korvane-render").c_str(), stdout);
        return 0;
    }
    if (options.check) {
        const int status = checkFileLayout(options.program, error);
        return status == 2 ? failWith(error) : status;
    }
    // Opened and read once, before anything runs: what was checked is what runs.
    const CodeFile program = readCodeFile(options.program, false);
    if (!checkCodeFile(options.program, program, error)) return failWith(error);
    if (!openRenderOutput(OutputKind::window, options.picturePath, options.program, error) ||
        !openRenderOutput(OutputKind::canvas, options.canvasPath, options.program, error) ||
        !openRenderOutput(OutputKind::animation, options.recordPath, options.program, error)) {
        dropRenderOutputs();
        return failWith(error);
    }
    render.scale = options.scale;
    render.keys = options.keys;
    // A large buffer keeps a long trace from writing line by line.
    if (options.trace) std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    std::atexit(finishAtExit);

    installCoreInstructions();
    installGraphicsInstructions();
    installShellHost();
    installRenderInstructions();
    startKeyFeed();
    useVirtualClock(options.virtualClock);
    render.loading = true;
    startInterpreter(options.program.c_str(), &program);
    render.loading = false;
    startRecorder(RecorderSettings{!options.recordPath.empty(), !options.picturePath.empty(),
                                   options.scale, options.framesLimited, options.frames,
                                   options.mouse});
    if (options.goesBack) startGoingBack(options.steps - options.back);
    finishRender(runRender(options.limited, options.steps, options.trace ? stdout : nullptr,
                           options.traceFull ? TraceDetail::full : TraceDetail::names));
}
