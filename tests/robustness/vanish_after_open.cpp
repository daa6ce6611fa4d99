// Preloaded into a child process by a test: the file named by KORVANE_VANISH_PATH is removed
// the moment it has been opened for the first time, as if someone deleted it right after. A
// program that opens the file once keeps reading what it opened; one that opens it again
// finds it gone.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void vanishOnFirstOpen(const char* path, bool opened) {
    static bool vanished = false;
    const char* watched = std::getenv("KORVANE_VANISH_PATH");
    if (!opened || vanished || watched == nullptr || path == nullptr ||
        std::strcmp(path, watched) != 0)
        return;
    vanished = true;
    unlink(path);
}

template <class Function> Function following(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The mode argument exists only when the flags create a file.
mode_t modeOf(int flags, va_list& rest) {
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(rest, int)) : 0;
}

using OpenFunction = int (*)(const char*, int, ...);
using OpenAtFunction = int (*)(int, const char*, int, ...);
using FopenFunction = FILE* (*)(const char*, const char*);

int openThrough(const char* name, const char* path, int flags, mode_t mode) {
    const int fd = following<OpenFunction>(name)(path, flags, mode);
    vanishOnFirstOpen(path, fd >= 0);
    return fd;
}

int openAtThrough(const char* name, int dir, const char* path, int flags, mode_t mode) {
    const int fd = following<OpenAtFunction>(name)(dir, path, flags, mode);
    vanishOnFirstOpen(path, fd >= 0);
    return fd;
}

FILE* fopenThrough(const char* name, const char* path, const char* mode) {
    FILE* file = following<FopenFunction>(name)(path, mode);
    vanishOnFirstOpen(path, file != nullptr);
    return file;
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = modeOf(flags, rest);
    va_end(rest);
    return openThrough("open", path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = modeOf(flags, rest);
    va_end(rest);
    return openAtThrough("openat", dir, path, flags, mode);
}

FILE* fopen(const char* path, const char* mode) {
    return fopenThrough("fopen", path, mode);
}

// On 64-bit systems the large-file names are the same functions.
int open64(const char* path, int flags, ...) __attribute__((alias("open")));
int openat64(int dir, const char* path, int flags, ...) __attribute__((alias("openat")));
FILE* fopen64(const char* path, const char* mode) __attribute__((alias("fopen")));
}
