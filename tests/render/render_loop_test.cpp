// The renderer's run loop: a traced run is the untraced run (the same instructions, the host
// polled at the same instruction numbers, the same end and machine), and a long instruction
// looks for a close request while it runs, as in the window program.
#include "graphics/graphics_ops.h"
#include "interp/cycle.h"
#include "interp/machine.h"
#include "interp/runner.h"
#include "media/screen.h"
#include "media/test_input.h"
#include "render/render_loop.h"
#include "render/render_state.h"
#include "shell/loader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<uint64_t> pollsAt;

bool recordHostPolls(EmptyQueue who) {
    if (who == EmptyQueue::hostPoll) pollsAt.push_back(instructionsRun());
    return false;
}

class RenderLoop : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setupScreen(256, 256, "Korvane - Hit esc for menu");
        installCoreInstructions();
        installGraphicsInstructions();
        installRenderInstructions();
    }
    void TearDown() override { resetInput(); }
};

void startProgram(const std::string& program) {
    resetInterpreter();
    layOutProgram(std::vector<uint8_t>(program.begin(), program.end()));
    resetInput();
    machine.quitRequested = 0;
    machine.workCharged = 0;
    resetRunner();
    render = RenderState{};
}

std::string readAll(FILE* f) {
    std::string text;
    std::rewind(f);
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    return text;
}

struct Outcome {
    StopReason reason;
    uint64_t count;
    uint32_t ix, iy, id, sp, rp, ticks;
    double top;
    std::vector<uint64_t> polls;
    std::vector<std::string> lines;
};

Outcome run(const std::string& program, uint64_t limit, bool traced) {
    startProgram(program);
    pollsAt.clear();
    setEmptyQueueHook(recordHostPolls);
    FILE* trace = traced ? std::tmpfile() : nullptr;
    Outcome o{};
    o.reason = runRender(limit != 0, limit, trace);
    o.count = o.reason == StopReason::end ? render.endCount : instructionsRun();
    o.ix = machine.ix;
    o.iy = machine.iy;
    o.id = machine.id;
    o.sp = machine.sp;
    o.rp = machine.rp;
    o.ticks = machine.ticks;
    o.top = stackAt(0);
    o.polls = pollsAt;
    if (trace != nullptr) {
        const std::string text = readAll(trace);
        std::fclose(trace);
        size_t from = 0;
        for (size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
            o.lines.push_back(text.substr(from, end - from));
    }
    return o;
}

TEST_F(RenderLoop, ATracedRunRunsAndPollsAsTheUntracedOne) {
    const struct {
        const char* program;
        uint64_t limit;
    } cases[] = {
        // Turns, literals and redraws whose work brings polls forward.
        {">\"BRv\n^   <", 30000},
        // The grid rewritten under the pointer, registers, a call and its return.
        {"5#34#0#9Q u(d)1+w0#7XG\n       Xg", 20000},
        {"12+E", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const Outcome plain = run(c.program, c.limit, false);
        const Outcome traced = run(c.program, c.limit, true);
        EXPECT_EQ(traced.reason, plain.reason);
        EXPECT_EQ(traced.count, plain.count);
        EXPECT_EQ(traced.polls, plain.polls);
        EXPECT_EQ(traced.ix, plain.ix);
        EXPECT_EQ(traced.iy, plain.iy);
        EXPECT_EQ(traced.id, plain.id);
        EXPECT_EQ(traced.sp, plain.sp);
        EXPECT_EQ(traced.rp, plain.rp);
        EXPECT_EQ(traced.ticks, plain.ticks);
        EXPECT_EQ(traced.top, plain.top);
        if (c.limit != 0) {
            EXPECT_GE(plain.polls.size(), 4u);
        }
        // One line per instruction, numbered in order; the E that ends a run has one too.
        const uint64_t lines = plain.count + (plain.reason == StopReason::end ? 1 : 0);
        ASSERT_EQ(traced.lines.size(), lines);
        for (uint64_t i = 0; i < lines; i += 997)
            EXPECT_EQ(traced.lines[i].rfind(std::to_string(i) + " (", 0), 0u) << traced.lines[i];
    }
}

// Xr checks once every 65536 characters: a close queued before it stops it at the first check.
TEST_F(RenderLoop, ALongStackStringStopsAtACloseRequest) {
    startProgram("Xr");
    for (int i = 0; i < 70000; i++) push(65);
    ASSERT_TRUE(queueQuit());
    EXPECT_EQ(runRender(false, 0), StopReason::windowClosed);
    EXPECT_EQ(machine.sp, 70000u - 65536u);
    EXPECT_EQ(stackAt(0), 65);
}

} // namespace
