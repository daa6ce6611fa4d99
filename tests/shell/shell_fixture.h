// The fixture of the windowed shell tests: a fresh interpreter in the dummy window, the core
// instructions installed, SDL's queue empty and the key table under the test's control.
#pragma once

#include "scripted_input.h"

#include <gtest/gtest.h>

#include <string>

class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file in a directory of the test's own and returns its path.
    std::string writeFile(const std::string& name, const std::string& content);
    std::string dir;
};

// Runs a statement in a child process of its own, as the statements that end the program do.
#define EXPECT_EXIT_STATUS(statement, status)                                                      \
    do {                                                                                           \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                                            \
        EXPECT_EXIT(statement, ::testing::ExitedWithCode(status), "");                             \
    } while (false)
