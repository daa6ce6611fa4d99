// Writing beside the target, then renaming. The temporary file is named after the target with
// a dot in front, in the same folder, so the rename never crosses file systems; it gets the
// old file's permissions (or those a new file would get) before anything is written. The names
// of the temporaries in progress are kept in fixed storage that a signal handler can read
// without allocating, and signals are held off while that storage changes or a rename runs.
// During the run a signal is first only noted, so the run can stop as a window close stops it
// and write its files whole, as it does without outputs.
#include "render/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kSlots = 8;
const int kCleanedSignals[] = {SIGHUP, SIGINT, SIGTERM};

struct Temporaries {
    char names[kSlots][PATH_MAX];
    volatile sig_atomic_t used[kSlots];
    volatile sig_atomic_t deferring, stopAsked;
    bool handlersSet;
};

Temporaries temporaries;

void removeTemporaries(int signal) {
    if (temporaries.deferring && !temporaries.stopAsked) {
        temporaries.stopAsked = 1;
        return;
    }
    for (int i = 0; i < kSlots; ++i)
        if (temporaries.used[i]) unlink(temporaries.names[i]);
    // Back to the default: the signal, raised again, ends the process as it would have without
    // us once this returns. (The handler stays set after a deferred signal, for the next one.)
    struct sigaction standard;
    std::memset(&standard, 0, sizeof standard);
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal, &standard, nullptr);
    raise(signal);
}

void setHandlers() {
    if (temporaries.handlersSet) return;
    temporaries.handlersSet = true;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = removeTemporaries;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int s : kCleanedSignals) sigaddset(&action.sa_mask, s);
    for (int s : kCleanedSignals) {
        struct sigaction old;
        // A signal ignored by whoever started us (nohup) stays ignored.
        if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(s, &action, nullptr);
    }
}

// Holds the cleaned signals off for its lifetime.
struct SignalsHeld {
    sigset_t old;
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int s : kCleanedSignals) sigaddset(&held, s);
        sigprocmask(SIG_BLOCK, &held, &old);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &old, nullptr); }
};

void releaseSlot(OutputFile& output) {
    if (output.slot >= 0) temporaries.used[output.slot] = 0;
    output.slot = -1;
}

std::string reason(int error) {
    return std::strerror(error);
}

// Where a link that points at nothing yet leads, followed as opening it to write would
// follow it; the path itself when it is not a link.
bool followDanglingLinks(std::string& path, int& error) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
        char link[PATH_MAX];
        const ssize_t length = readlink(path.c_str(), link, sizeof link - 1);
        if (length < 0) {
            error = errno;
            return false;
        }
        link[length] = '\0';
        const size_t slash = path.rfind('/');
        path = link[0] == '/' || slash == std::string::npos ? std::string(link)
                                                            : path.substr(0, slash + 1) + link;
    }
    error = ELOOP;
    return false;
}

// The target with links and folders resolved; for a new name, its folder resolved.
bool resolveTarget(std::string path, std::string& target, int& error) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) != nullptr) {
        target = resolved;
        return true;
    }
    if (errno != ENOENT) {
        error = errno;
        return false;
    }
    // A link to a name not yet taken is kept: the picture goes where it points.
    if (!followDanglingLinks(path, error)) return false;
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || realpath(folder.c_str(), resolved) == nullptr) {
        error = name.empty() ? EISDIR : errno;
        return false;
    }
    target = std::string(resolved) + (resolved[1] != '\0' ? "/" : "") + name;
    return true;
}

const char* kindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

mode_t newFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

void deferOutputSignals(bool defer) {
    temporaries.deferring = defer;
}

bool takeOutputStopRequest() {
    if (!temporaries.stopAsked || !temporaries.deferring) return false;
    // Still deferring, so a second signal finds the request taken and ends the process.
    temporaries.deferring = 0;
    return true;
}

bool openOutputFile(const std::string& path, OutputFile& output, std::string& error) {
    output = OutputFile{};
    output.path = path;
    int failure = 0;
    if (!resolveTarget(path, output.target, failure)) {
        error = "cannot write " + path + ": " + reason(failure);
        return false;
    }
    struct stat info;
    output.existed = stat(output.target.c_str(), &info) == 0;
    if (output.existed && !S_ISREG(info.st_mode)) {
        error = "cannot write " + path + ": it is " + kindOf(info.st_mode) +
                ", and pictures are written only to regular files";
        return false;
    }
    // The rename would replace a file its owner made read-only; writing in place never did.
    if (output.existed && access(output.target.c_str(), W_OK) != 0) {
        error = "cannot write " + path + ": " + reason(errno);
        return false;
    }
    const size_t slash = output.target.rfind('/');
    std::string name =
        output.target.substr(0, slash + 1) + "." + output.target.substr(slash + 1) + ".XXXXXX";
    if (name.size() >= PATH_MAX) {
        error = "cannot write " + path + ": " + reason(ENAMETOOLONG);
        return false;
    }
    setHandlers();
    SignalsHeld held;
    int slot = 0;
    while (slot < kSlots && temporaries.used[slot]) ++slot;
    if (slot == kSlots) {
        error = "cannot write " + path + ": " + reason(EMFILE);
        return false;
    }
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "cannot write " + path + ": " + reason(errno);
        return false;
    }
    std::memcpy(temporaries.names[slot], name.c_str(), name.size() + 1);
    temporaries.used[slot] = 1;
    output.slot = slot;
    output.temporary = name;
    if (output.existed) {
        output.device = info.st_dev;
        output.inode = info.st_ino;
        // Best effort: a file written by another user's run stays theirs where we may say so.
        if (fchown(fd, info.st_uid, info.st_gid) != 0) {
        }
    }
    fchmod(fd, output.existed ? info.st_mode & 07777 : newFileMode());
    output.file = fdopen(fd, "wb");
    if (output.file == nullptr) {
        error = "cannot write " + path + ": " + reason(errno);
        close(fd);
        unlink(name.c_str());
        releaseSlot(output);
        return false;
    }
    return true;
}

bool commitOutputFile(OutputFile& output, std::string& error) {
    if (output.file == nullptr) return false;
    // On disk before the rename, so a crash cannot leave the new name with nothing behind it.
    bool ok = std::fflush(output.file) == 0 && fsync(fileno(output.file)) == 0;
    int failure = ok ? 0 : errno;
    if (std::fclose(output.file) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    output.file = nullptr;
    SignalsHeld held;
    if (ok && rename(output.temporary.c_str(), output.target.c_str()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        unlink(output.temporary.c_str());
        error = reason(failure);
    }
    releaseSlot(output);
    return ok;
}

void discardOutputFile(OutputFile& output) {
    if (output.file != nullptr) std::fclose(output.file);
    output.file = nullptr;
    SignalsHeld held;
    if (output.slot >= 0) unlink(output.temporary.c_str());
    releaseSlot(output);
}

bool sameOutputTarget(const OutputFile& a, const OutputFile& b) {
    if (a.target == b.target) return true;
    return a.existed && b.existed && a.device == b.device && a.inode == b.inode;
}
