// The event layer's empty-queue hook, which the renderer uses to type its keys: who asks, that
// what the hook queues is taken by the same poll, that a key wait stops asking once it has its
// key, and that nothing asks when no hook is set.
#include "media/events.h"
#include "media/screen.h"
#include "media/test_input.h"
#include "media/window.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<EmptyQueue> asked;
int pressesToGive = 0;

bool recordAndGive(EmptyQueue who) {
    asked.push_back(who);
    if (pressesToGive == 0) return false;
    --pressesToGive;
    return queueKeyPress('k', 'k');
}

class EmptyQueueHookTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setupScreen(256, 256, kWindowCaption);
        resetInput();
        overrideKeyTable();
        asked.clear();
        pressesToGive = 0;
        setEmptyQueueHook(recordAndGive);
    }
    void TearDown() override { resetInput(); }
};

TEST_F(EmptyQueueHookTest, PollsSayWhoIsAsking) {
    EXPECT_FALSE(pollEvent(false));
    EXPECT_FALSE(lastPollTookEvent());
    EXPECT_EQ(interruptCheck(false), 0);
    EXPECT_EQ(interruptCheck(true), 0);
    EXPECT_EQ(asked, (std::vector<EmptyQueue>{EmptyQueue::inputWait, EmptyQueue::hostPoll,
                                              EmptyQueue::hostPoll}));
}

TEST_F(EmptyQueueHookTest, WhatTheHookQueuesIsTakenAtOnce) {
    pressesToGive = 1;
    EXPECT_FALSE(pollEvent(true));
    EXPECT_TRUE(lastPollTookEvent());
    EXPECT_EQ(typedCharacter(), 'k');
    // The key-up is still queued, so the next poll does not ask.
    EXPECT_FALSE(pollEvent(true));
    EXPECT_TRUE(lastPollTookEvent());
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(EmptyQueueHookTest, KeyWaitAsksUntilItHasItsKeyThenDrains) {
    pressesToGive = 1;
    waitForKeyPress();
    // Asked once and given a press; the key-up and the empty queue after it are drained
    // without asking again.
    EXPECT_EQ(asked, std::vector<EmptyQueue>{EmptyQueue::inputWait});
}

TEST_F(EmptyQueueHookTest, QueuedEventsComeFirst) {
    ASSERT_TRUE(queueKeyPress('q', 'q'));
    EXPECT_FALSE(pollEvent(false));
    EXPECT_EQ(typedCharacter(), 'q');
    EXPECT_TRUE(asked.empty());
}

TEST_F(EmptyQueueHookTest, ResetInputTurnsItOff) {
    resetInput();
    EXPECT_FALSE(pollEvent(false));
    EXPECT_EQ(interruptCheck(false), 0);
    EXPECT_TRUE(asked.empty());
}

} // namespace
