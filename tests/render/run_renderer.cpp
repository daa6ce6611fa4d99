// The child process runs with its standard output and error sent to files in the scratch
// folder, which are read back when it has exited: no pipes to drain, whatever it prints.
#include "run_renderer.h"

#include <png.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

// Runs the renderer as a child process and gathers what it leaves behind. A scratch folder is made
// first and lent to runRenderer, which points the child's output there, waits for it to exit and
// reads the texts back into a RendererRun. Pictures the child wrote are then decoded by
// readPicture, so the folder has to outlive both steps.
extern char** environ;

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

ScratchFolder::ScratchFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/korvane-render-XXXXXX";
    // mkdtemp overwrites the six X characters in place, so it needs a writable, null-terminated
    // copy. On failure path stays empty, and the destructor then removes nothing.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) != nullptr) path = name.data();
}

ScratchFolder::~ScratchFolder() {
    if (path.empty()) return;
    const std::string command = "rm -rf '" + path + "'";
    if (std::system(command.c_str()) != 0) {
        // Nothing to be done about a folder that will not go; the system cleans its own.
    }
}

std::string ScratchFolder::write(const std::string& name, const std::string& bytes) const {
    const std::string file = path + "/" + name;
    std::ofstream out(file, std::ios::binary);
    out << bytes;
    return file;
}

RendererRun runRenderer(const std::vector<std::string>& arguments, const ScratchFolder& folder) {
    RendererRun run;
    const std::string outPath = folder.path + "/stdout.txt";
    const std::string errPath = folder.path + "/stderr.txt";
    std::vector<std::string> words{KORVANE_RENDER_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of words, which must not grow or change until the spawn
    // has returned.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // Actions run in the order they were added, so relative file names among the arguments resolve
    // inside the scratch folder.
    posix_spawn_file_actions_addchdir_np(&actions, folder.path.c_str());
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // A failed spawn leaves no child to wait for; the caller gets status -1 and two empty texts.
    if (spawned != 0) return run;
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    return run;
}

std::string lastLine(const std::string& text) {
    std::string body = text;
    while (!body.empty() && body.back() == '\n') body.pop_back();
    // Trailing newlines are already gone, so "a\nb\n\n" gives "b"; text without an inner newline
    // comes back whole.
    const size_t newline = body.rfind('\n');
    return newline == std::string::npos ? body : body.substr(newline + 1);
}

uint32_t Picture::pixel(uint32_t x, uint32_t y) const {
    // Widened before multiplying so that large pictures do not overflow. With width 4, pixel (1,2)
    // starts at byte (2 * 4 + 1) * 3 = 27.
    const size_t at = (static_cast<size_t>(y) * width + x) * 3;
    return uint32_t{rgb[at]} << 16 | uint32_t{rgb[at + 1]} << 8 | rgb[at + 2];
}

bool readPicture(const std::string& path, Picture& picture) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
    // Set between the two read calls: libpng converts to this format, and PNG_IMAGE_SIZE depends
    // on it.
    image.format = PNG_FORMAT_RGB;
    picture.width = image.width;
    picture.height = image.height;
    // The zeros matter: with no background given, libpng composes transparent pixels onto what the
    // buffer holds, here black.
    picture.rgb.assign(PNG_IMAGE_SIZE(image), 0);
    const bool ok = png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}
