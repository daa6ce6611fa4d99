// The step between two host polls allocates nothing and makes no system call. This binary
// replaces the global operator new to count allocations, and runs the passes a second time in
// a child process whose only permitted system call is exit_group: any other kills it.
//
// The program snakes through four rows of core instructions of every kind, strings, the X
// prefix, a jump, maths functions and a grid write over its own path included, and comes back
// to its start whatever it computes, so it runs for as many passes as asked.
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <new>

#include "core_fixture.h"

namespace {

long allocations = 0;

void* counted(size_t size) {
    allocations++;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* countedAligned(size_t size, std::align_val_t align) {
    allocations++;
    const size_t a = static_cast<size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(size_t size) {
    return counted(size);
}
void* operator new[](size_t size) {
    return counted(size);
}
void* operator new(size_t size, std::align_val_t align) {
    return countedAligned(size, align);
}
void* operator new[](size_t size, std::align_val_t align) {
    return countedAligned(size, align);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept {
    std::free(p);
}

namespace {

// The rows, each as wide as the first.
constexpr const char* kProgram = R"(>12.5w"'*s+z-:D3w4(u)d[]#@O`b;1?#0#38GgDD      v
v               a3}{A2#2#1 $1 Z2 Y3 q2#0 X"ba"X<
>1XT 2XT 7,1=!2%3~p n&x|_VoN 5Xs WSN 35#2#45Q# v
v                         D wX#1#0 SX3 X+2"ba"X<)";

void loadProgram() {
    loadGrid(kProgram);
    machine.workCharged = 0;
}

constexpr uint32_t kPasses = 200000;
constexpr uint32_t kBetweenPolls = 4096;

// The passes of the run loop between its polls, both ways the loops run them; false if
// runPasses stopped, which nothing in this program should make it do.
bool runBetweenPolls() {
    for (uint32_t done = 0; done < kPasses;) {
        const uint32_t ran = runPasses(kBetweenPolls);
        if (ran == 0) return false;
        done += ran;
    }
    for (uint32_t i = 0; i < kPasses; i++) runStep();
    return true;
}

TEST(QuietStep, AllocatesNothingBetweenPolls) {
    loadProgram();
    ASSERT_TRUE(runBetweenPolls()); // anything done once, at the first run, is done
    const long before = allocations;
    ASSERT_TRUE(runBetweenPolls());
    EXPECT_EQ(allocations, before);
}

// Only exit_group is allowed; any other system call kills the process with SIGSYS.
void allowOnlyExit() {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_exit_group, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
    };
    sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) _exit(2);
    if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) _exit(3);
}

TEST(QuietStep, MakesNoSystemCallBetweenPolls) {
    loadProgram();
    ASSERT_TRUE(runBetweenPolls());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        allowOnlyExit();
        // A plain system call: the sanitizers look at the signal stack before _exit.
        syscall(SYS_exit_group, runBetweenPolls() ? 0 : 4);
        std::abort();
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS)
        << "a pass between polls made a system call";
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2 or 3: no filter; 4: runPasses stopped";
}

} // namespace
