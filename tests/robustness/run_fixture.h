// The fixture of the suites that run whole programs: the window and every instruction set up
// once per suite, and before each case a fresh machine and input with no close pending, no
// work charged and the poll counter at the start of its interval.
#pragma once

#include "graphics/graphics_ops.h"
#include "interp/cycle.h"
#include "interp/machine.h"
#include "media/test_input.h"
#include "shell/loader.h"
#include "shell/run_loop.h"
#include "shell/shell_host.h"
#include "suite_setup.h"

#include <gtest/gtest.h>

class RunFixture : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        openSuiteWindow();
        installCoreInstructions();
        installGraphicsInstructions();
        installShellHost();
    }

    void SetUp() override {
        resetInterpreter();
        resetInput();
        machine.quitRequested = 0;
        machine.workCharged = 0;
        pollCounter = 0;
    }
};
