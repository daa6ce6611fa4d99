// startup_probe: launches one program and prints how long it took and how much memory it held
// at most, for the start-up figures of scripts/bench.sh.
//
//   startup_probe [--cpu N] [--until-sleep] PROGRAM [ARGUMENT...]   prints "SECONDS PEAK_KB"
//
// The program runs on processor N (the probe itself watches from the others) with its output
// thrown away, and is timed from the launch to its end. With --until-sleep it is timed until its
// main thread first sleeps, and then ended with SIGTERM: the window program sleeps first in the
// wait of E, so this times its start-up on a program that is just E, which never ends by
// itself. The peak is the child's own getrusage, so a small launcher like this one adds little
// to it (a child of a large process starts out holding the parent's pages).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// True while the thread is blocked in a sleep; /proc says "running" while it runs.
bool sleeping(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/syscall", static_cast<int>(pid));
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[32];
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0 || text[0] < '0' || text[0] > '9') return false;
    text[n] = '\0';
    const long call = std::strtol(text, nullptr, 10);
    return call == SYS_nanosleep || call == SYS_clock_nanosleep;
}

int usage() {
    std::fprintf(stderr, "usage: startup_probe [--cpu N] [--until-sleep] PROGRAM [ARGUMENT...]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    int cpu = -1;
    bool untilSleep = false;
    int first = 1;
    for (; first < argc && argv[first][0] == '-'; first++) {
        if (std::strcmp(argv[first], "--cpu") == 0 && first + 1 < argc) {
            cpu = std::atoi(argv[++first]);
        } else if (std::strcmp(argv[first], "--until-sleep") == 0) {
            untilSleep = true;
        } else {
            return usage();
        }
    }
    if (first >= argc) return usage();

    const double started = now();
    const pid_t pid = fork();
    if (pid < 0) return 1;
    if (pid == 0) {
        if (cpu >= 0) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            sched_setaffinity(0, sizeof one, &one);
        }
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) dup2(quiet, 1);
        execv(argv[first], argv + first);
        std::fprintf(stderr, "startup_probe: cannot run %s: %s\n", argv[first],
                     std::strerror(errno));
        _exit(127);
    }
    if (cpu >= 0) {
        cpu_set_t others;
        if (sched_getaffinity(0, sizeof others, &others) == 0 && CPU_COUNT(&others) > 1) {
            CPU_CLR(cpu, &others);
            sched_setaffinity(0, sizeof others, &others);
        }
    }
    double seconds = -1;
    if (untilSleep) {
        while (now() - started < 30) {
            if (sleeping(pid)) {
                seconds = now() - started;
                break;
            }
            if (waitpid(pid, nullptr, WNOHANG | WNOWAIT) == pid) break;
        }
        kill(pid, SIGTERM);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return 1;
    if (!untilSleep) seconds = now() - started;
    if (seconds < 0) {
        std::fprintf(stderr, "startup_probe: %s ended before it slept\n", argv[first]);
        return 1;
    }
    if (!untilSleep && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
        std::fprintf(stderr, "startup_probe: %s failed (status %d)\n", argv[first], status);
        return 1;
    }
    std::printf("%.6f %ld\n", seconds, usage.ru_maxrss);
    return 0;
}
