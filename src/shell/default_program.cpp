// The installed copy lives at KORVANE_DATA_FROM_BIN relative to the folder of the executable
// and at KORVANE_DATA_DIR absolutely; both come from the install layout in CMake.
#include "shell/default_program.h"

#include <sys/stat.h>
#include <unistd.h>

#ifndef KORVANE_DATA_FROM_BIN
#define KORVANE_DATA_FROM_BIN "../share/korvane"
#endif
#ifndef KORVANE_DATA_DIR
#define KORVANE_DATA_DIR "/usr/local/share/korvane"
#endif

namespace {

constexpr const char* kDefaultName = "korvane.txt";

bool isRegularFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

std::string findDefaultProgram(const std::string& executable) {
    if (isRegularFile(kDefaultName)) return kDefaultName;
    const size_t slash = executable.rfind('/');
    if (slash != std::string::npos) {
        const std::string beside =
            executable.substr(0, slash + 1) + KORVANE_DATA_FROM_BIN + "/" + kDefaultName;
        if (isRegularFile(beside)) return beside;
    }
    const std::string installed = std::string(KORVANE_DATA_DIR) + "/" + kDefaultName;
    if (isRegularFile(installed)) return installed;
    return kDefaultName;
}

std::string runningExecutable() {
#ifdef __linux__
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n > 0) return std::string(buffer, static_cast<size_t>(n));
#endif
    return "";
}
