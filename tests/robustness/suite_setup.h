// What the robustness suites share: SDL's dummy window opened once per suite, with death-test
// children started afresh rather than forked from a process in which SDL runs threads, a hang
// guard for those children, and readable names for table cases.
#pragma once

#include "media/screen.h"
#include "media/window.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

inline void openSuiteWindow() {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setupScreen(256, 256, kWindowCaption);
}

// Ends a death test's child with status 124 after `seconds`, so a hang fails the test instead
// of stalling the suite. A thread rather than alarm(): SDL keeps signals for its own use
// (SIGTERM becomes a quit event), and an alarm did not stop a busy child here.
inline void startHangGuard(unsigned seconds) {
    std::thread([seconds] {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        _exit(124);
    }).detach();
}

// A case's name without its blanks, as GoogleTest wants it.
template <class Case> std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (char c : std::string(info.param.name))
        if (c != ' ') name += c;
    return name;
}
