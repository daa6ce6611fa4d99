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
#include "render/key_feed.h"
#include "render/layout_check.h"
#include "render/options.h"
#include "render/recorder.h"
#include "render/render_loop.h"
#include "render/render_state.h"
#include "shell/run_loop.h"
#include "shell/shell_host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A mistake on the command line is followed by the pointer to --help, as GNU tools do; a
// file that cannot be read or written is not a mistake in the words.
int failWith(const std::string& message, bool commandLine = false) {
    const std::string hint = commandLine ? tryHelpLine("korvane-render") : "";
    std::fprintf(stderr, "korvane-render: %s\n%s", message.c_str(), hint.c_str());
    return 2;
}

// --check: every problem on standard output; 1 when there is one, 2 for an unreadable file
// or one longer than the loader reads. Read as the loader reads: the type checked on the open
// descriptor (a FIFO never blocks the open), and never more than kCodeFileReadLimit bytes.
int checkFileLayout(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0) close(fd);
        return failWith(path + " is not a readable regular file");
    }
    std::string bytes;
    char chunk[65536];
    bytes.reserve(static_cast<size_t>(
        std::min<uint64_t>(static_cast<uint64_t>(info.st_size), kCodeFileReadLimit) +
        sizeof chunk));
    ssize_t n = 0;
    while (bytes.size() <= kCodeFileReadLimit && (n = read(fd, chunk, sizeof chunk)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        bytes.append(chunk, static_cast<size_t>(n));
    }
    const int readError = errno;
    close(fd);
    if (n < 0) return failWith("cannot read " + path + ": " + std::strerror(readError));
    if (bytes.size() > kCodeFileReadLimit) return failWith(codeFileTooLong(path));
    const std::vector<LayoutProblem> problems = checkLayout(bytes);
    for (const LayoutProblem& p : problems) std::puts(layoutProblemLine(path, p).c_str());
    return problems.empty() ? 0 : 1;
}

// Opens every output before the run, so that a path that cannot be written stops it at once.
// Nothing is truncated yet: a mistake in a later output must not wipe an earlier picture.
bool openOutput(OutputKind kind, const std::string& path, const std::string& program,
                std::string& error) {
    if (path.empty()) return true;
    if (pictureWouldOverwrite(path, program)) {
        error = path + " is the code file itself";
        return false;
    }
    struct stat info;
    const bool existed = stat(path.c_str(), &info) == 0;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    FILE* file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (file == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        if (fd >= 0) close(fd);
        return false;
    }
    // The names were compared as written; "a.png" and "./a.png", or a link, reach one file too,
    // and the picture written last would silently replace the other.
    struct stat opened, earlier;
    for (const RenderOutput& other : render.outputs)
        if (fstat(fd, &opened) == 0 && fstat(fileno(other.file), &earlier) == 0 &&
            opened.st_dev == earlier.st_dev && opened.st_ino == earlier.st_ino) {
            error = "two outputs are the same file: " + std::string(other.path) + " and " + path;
            std::fclose(file);
            return false;
        }
    render.outputs.push_back(RenderOutput{kind, file, path.c_str(), !existed});
    return true;
}

// A run that does not start leaves no file behind that it created.
int failWithOutputs(const std::string& message) {
    for (const RenderOutput& output : render.outputs) {
        std::fclose(output.file);
        if (output.created) std::remove(output.path);
    }
    render.outputs.clear();
    return failWith(message);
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
    if (options.check) return checkFileLayout(options.program);
    // Opened and read once, before anything runs: what was checked is what runs.
    const CodeFile program = readCodeFile(options.program, false);
    if (!checkCodeFile(options.program, program, error)) return failWith(error);
    if (!openOutput(OutputKind::window, options.picturePath, options.program, error) ||
        !openOutput(OutputKind::canvas, options.canvasPath, options.program, error) ||
        !openOutput(OutputKind::animation, options.recordPath, options.program, error))
        return failWithOutputs(error);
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
    finishRender(runRender(options.limited, options.steps, options.trace ? stdout : nullptr,
                           options.traceFull ? TraceDetail::full : TraceDetail::names));
}
