// build/korvane-render as a child process under conditions a plain run cannot set up: a file
// size limit that stands for a full disk (with SIGXFSZ ignored, a write past it fails with
// EFBIG as one on a full disk fails with ENOSPC), a cap on its data memory, a file as its
// standard input (a file, or bytes through a pipe), and a signal while it runs. Its standard output
// and error come back through pipes, which no file size limit touches; a child that outlives its
// time is killed.
#pragma once

#include "../render/run_renderer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

struct ChildSetup {
    rlim_t fileSizeLimit = RLIM_INFINITY;
    rlim_t dataLimit = RLIM_INFINITY;
    std::string input = "/dev/null"; // its standard input
    bool pipeInput = false;          // give it `piped` through a pipe instead
    std::string piped;
    uint64_t pipedZeros = 0; // and then so many zero bytes
};

struct RenderChild {
    pid_t pid = -1;
    int out = -1, err = -1; // the read ends of its standard output and error
    std::thread feeder;     // writes the piped input
};

struct ChildEnd {
    RendererRun run;     // status -1 unless it exited
    int signal = 0;      // the signal that ended it, if one did
    bool killed = false; // it ran out of time
};

// Starts the renderer in `folder`; only async-signal-safe calls between fork and exec.
inline RenderChild startRenderChild(const std::vector<std::string>& arguments,
                                    const ScratchFolder& folder, const ChildSetup& setup = {}) {
    std::vector<std::string> words{KORVANE_RENDER_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int outPipe[2], errPipe[2], inPipe[2] = {-1, -1};
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0 || (setup.pipeInput && pipe(inPipe) != 0))
        return {};
    // A child that stops reading early must not end the test with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    const pid_t pid = fork();
    if (pid == 0) {
        const rlimit size{setup.fileSizeLimit, setup.fileSizeLimit};
        const rlimit data{setup.dataLimit, setup.dataLimit};
        signal(SIGXFSZ, SIG_IGN);
        if ((size.rlim_cur != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &size) != 0) ||
            (data.rlim_cur != RLIM_INFINITY && setrlimit(RLIMIT_DATA, &data) != 0))
            _exit(126);
        const int in = setup.pipeInput ? inPipe[0] : open(setup.input.c_str(), O_RDONLY);
        if (setup.pipeInput) close(inPipe[1]);
        if (in < 0 || dup2(in, 0) < 0 || dup2(outPipe[1], 1) < 0 || dup2(errPipe[1], 2) < 0 ||
            chdir(folder.path.c_str()) != 0)
            _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    RenderChild child{pid, outPipe[0], errPipe[0], {}};
    if (setup.pipeInput) {
        close(inPipe[0]);
        child.feeder = std::thread([fd = inPipe[1], &setup] {
            const std::string zeros(65536, '\0');
            bool open = true;
            auto writeAll = [&](const char* bytes, size_t count) {
                for (size_t at = 0; open && at < count;) {
                    const ssize_t n = write(fd, bytes + at, count - at);
                    open = n > 0;
                    if (open) at += static_cast<size_t>(n);
                }
            };
            writeAll(setup.piped.data(), setup.piped.size());
            for (uint64_t left = setup.pipedZeros; open && left > 0;) {
                const size_t count = static_cast<size_t>(std::min<uint64_t>(left, zeros.size()));
                writeAll(zeros.data(), count);
                left -= count;
            }
            close(fd);
        });
    }
    return child;
}

// Collects what the child prints until it ends, killing it after `seconds`.
inline ChildEnd waitForRenderChild(RenderChild& child, int seconds = 60) {
    ChildEnd end;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    bool exited = false;
    while (!exited || child.out >= 0 || child.err >= 0) {
        pollfd fds[2] = {{child.out, POLLIN, 0}, {child.err, POLLIN, 0}};
        poll(fds, 2, 50);
        for (int i = 0; i < 2; ++i) {
            int& fd = i == 0 ? child.out : child.err;
            if (fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? end.run.out : end.run.err).append(buffer, static_cast<size_t>(n));
            } else {
                close(fd);
                fd = -1;
            }
        }
        if (!exited && waitpid(child.pid, &status, WNOHANG) == child.pid) exited = true;
        if (!exited && std::chrono::steady_clock::now() > deadline) {
            kill(child.pid, SIGKILL);
            end.killed = true;
        }
    }
    if (child.feeder.joinable()) child.feeder.join();
    if (WIFEXITED(status)) end.run.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
    return end;
}

inline ChildEnd runRenderChild(const std::vector<std::string>& arguments,
                               const ScratchFolder& folder, const ChildSetup& setup = {}) {
    RenderChild child = startRenderChild(arguments, folder, setup);
    return waitForRenderChild(child);
}
