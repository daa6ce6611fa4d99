// What the robustness suites share: SDL's dummy window opened once per suite, with death-test
// children started afresh rather than forked from a process in which SDL runs threads, and
// readable names for table cases.
#pragma once

#include "media/screen.h"

#include <gtest/gtest.h>

#include <string>

inline void openSuiteWindow() {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setupScreen(256, 256, "Korvane - Hit esc for menu");
}

// A case's name without its blanks, as GoogleTest wants it.
template <class Case> std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (char c : std::string(info.param.name))
        if (c != ' ') name += c;
    return name;
}
