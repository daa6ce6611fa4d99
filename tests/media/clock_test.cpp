// The virtual clock: it stands still until something sleeps, and then moves by exactly the
// sleep, the 5 ms of a polling wait included; real time comes back when it is turned off.
#include "media/clock.h"
#include "media/events.h"
#include "media/screen.h"
#include "media/test_input.h"

#include <gtest/gtest.h>

namespace {

TEST(VirtualClock, MovesOnlyBySleeps) {
    setupScreen(256, 256, "Korvane - Hit esc for menu");
    useVirtualClock(true);
    EXPECT_TRUE(virtualClockOn());
    EXPECT_EQ(getTicks(), 0u);
    sleepMilliseconds(1000000); // returns at once
    EXPECT_EQ(getTicks(), 1000000u);
    pollEvent(true);
    EXPECT_EQ(getTicks(), 1000005u);
    queueKeyPress('a', 'a');
    waitForKeyPress(); // one pass that finds the key, then its 5 ms
    EXPECT_EQ(getTicks(), 1000010u);
    useVirtualClock(false);
    EXPECT_FALSE(virtualClockOn());
    const uint32_t before = getTicks();
    sleepMilliseconds(20);
    EXPECT_GE(getTicks() - before, 20u);
}

} // namespace
