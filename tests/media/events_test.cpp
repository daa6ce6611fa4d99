// The event functions driven through SDL's own queue, with the key table and the mouse set
// through the test-input overrides (SDL's own follow only real drivers).
#include "media/events.h"
#include "media/screen.h"
#include "media/setup_keeping.h"
#include "media/test_input.h"
#include "media/window.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>

namespace {

class EventsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setupScreen(256, 256, kWindowCaption);
        resetInput();
        overrideKeyTable();
    }
    void TearDown() override { resetInput(); }
};

TEST_F(EventsTest, EscapeHeldIsReportedOncePerPress) {
    holdKey(kKeyEscape, true);
    EXPECT_EQ(interruptCheck(false), 2);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(interruptCheck(false), 0) << "check " << i;
    holdKey(kKeyEscape, false);
    EXPECT_EQ(interruptCheck(false), 0);
    holdKey(kKeyEscape, true);
    EXPECT_EQ(interruptCheck(true), 2);
    EXPECT_EQ(interruptCheck(true), 0);
}

// Only the key table, no events: a release and a press between two checks leave it as it was.
TEST_F(EventsTest, TableAloneShowsNoReleaseAndPressBetweenTwoChecks) {
    holdKey(kKeyEscape, true);
    EXPECT_EQ(interruptCheck(false), 2);
    holdKey(kKeyEscape, false);
    holdKey(kKeyEscape, true);
    EXPECT_EQ(interruptCheck(false), 0);
}

// A press that comes and goes between two checks, its key-down and key-up both taken by other
// polls (a frame wait's), still opens the menu at the next check, once; so does a release and
// a new press after a press already reported.
TEST_F(EventsTest, ShortEscapePressBetweenTwoChecksIsReportedOnce) {
    const auto tapBetweenChecks = [] {
        ASSERT_TRUE(queueKeyPress(kKeyEscape, 27));
        pollEvent(true);
        pollEvent(true);
        EXPECT_FALSE(keyHeld(kKeyEscape));
    };
    tapBetweenChecks();
    EXPECT_EQ(interruptCheck(false), 2);
    EXPECT_EQ(interruptCheck(false), 0);
    holdKey(kKeyEscape, true);
    EXPECT_EQ(interruptCheck(false), 2);
    holdKey(kKeyEscape, false);
    tapBetweenChecks();
    EXPECT_EQ(interruptCheck(false), 2);
    EXPECT_EQ(interruptCheck(false), 0);
}

// The table can show a press before its key-down is taken: it is reported then, and its
// key-down, taken later, reports nothing more.
TEST_F(EventsTest, PressSeenInTheTableFirstIsNotReportedAgainByItsKeyDown) {
    ASSERT_TRUE(queueKeyPress('a', 'a'));
    ASSERT_TRUE(queueKeyDown(kKeyEscape, 27));
    restoreKeyTable();
    overrideKeyTable();
    holdKey(kKeyEscape, true);
    EXPECT_EQ(interruptCheck(false), 2); // takes the 'a' key-down
    EXPECT_EQ(interruptCheck(false), 0); // the 'a' key-up
    EXPECT_EQ(interruptCheck(false), 0); // Escape's own key-down
    EXPECT_EQ(interruptCheck(false), 0);
    // A key-down lost on the way: the empty queue ends the wait for it, so the next press
    // counts.
    holdKey(kKeyEscape, false);
    EXPECT_EQ(interruptCheck(false), 0);
    holdKey(kKeyEscape, true);
    EXPECT_EQ(interruptCheck(false), 2);
    EXPECT_EQ(interruptCheck(false), 0);
    holdKey(kKeyEscape, false);
    EXPECT_EQ(interruptCheck(false), 0);
    ASSERT_TRUE(queueKeyPress(kKeyEscape, 27));
    pollEvent(false);
    pollEvent(false);
    EXPECT_EQ(interruptCheck(false), 2);
}

TEST_F(EventsTest, InterruptCheckResults) {
    // An empty queue reports nothing and keeps the last event.
    EXPECT_EQ(interruptCheck(false), 0);
    EXPECT_FALSE(lastPollTookEvent());
    ASSERT_TRUE(queueQuit());
    EXPECT_EQ(interruptCheck(false), 1);
    EXPECT_TRUE(lastPollTookEvent());
    // Escape newly pressed wins over a quit request taken by the same poll.
    holdKey(kKeyEscape, true);
    ASSERT_TRUE(queueQuit());
    EXPECT_EQ(interruptCheck(false), 2);
    ASSERT_TRUE(queueQuit());
    EXPECT_EQ(interruptCheck(false), 1);
}

TEST_F(EventsTest, PollTakesOneEventAtATime) {
    ASSERT_TRUE(queueKeyPress('q', 'q'));
    ASSERT_TRUE(queueQuit());
    EXPECT_FALSE(pollEvent(false));
    EXPECT_FALSE(pollEvent(true));
    EXPECT_TRUE(lastPollTookEvent());
    EXPECT_TRUE(pollEvent(false));
    EXPECT_FALSE(pollEvent(false));
    EXPECT_FALSE(lastPollTookEvent());
}

TEST_F(EventsTest, QueuedKeysPressAndReleaseTheOverrideTable) {
    ASSERT_TRUE(queueKeyDown(kKeyEscape, 27));
    ASSERT_TRUE(queueKeyUp(kKeyEscape));
    ASSERT_TRUE(queueKeyDown(kKeyEscape, 27));
    EXPECT_EQ(interruptCheck(false), 2);
    EXPECT_TRUE(keyHeld(kKeyEscape));
    EXPECT_EQ(interruptCheck(false), 0);
    EXPECT_FALSE(keyHeld(kKeyEscape));
    EXPECT_EQ(interruptCheck(false), 2);
}

TEST_F(EventsTest, WithoutTheOverrideQueuedKeysLeaveSdlsTableAlone) {
    restoreKeyTable();
    ASSERT_TRUE(queueKeyDown(kKeyEscape, 27));
    // The key-down itself is remembered, though the table never shows the key.
    EXPECT_EQ(interruptCheck(false), 2);
    EXPECT_EQ(interruptCheck(false), 0);
    EXPECT_FALSE(keyHeld(kKeyEscape));
    EXPECT_FALSE(keyHeld(-1));
    EXPECT_FALSE(keyNewlyPressed(1 << 20));
}

TEST_F(EventsTest, TypedCharacterReportsEachKeyDownOnce) {
    ASSERT_TRUE(queueKeyDown('a', 'a'));
    pollEvent(false);
    EXPECT_EQ(typedCharacter(), 97);
    EXPECT_EQ(typedCharacter(), 0);
    pollEvent(false); // empty queue: the last event stays the same key-down
    EXPECT_EQ(typedCharacter(), 0);
    // A repeat without a release between is suppressed.
    ASSERT_TRUE(queueKeyDown('a', 'a'));
    pollEvent(false);
    EXPECT_EQ(typedCharacter(), 0);
    // The release clears the memory, so the next press comes through.
    ASSERT_TRUE(queueKeyUp('a'));
    ASSERT_TRUE(queueKeyDown('a', 'a'));
    pollEvent(false);
    EXPECT_EQ(typedCharacter(), 0);
    pollEvent(false);
    EXPECT_EQ(typedCharacter(), 97);
    // A different character needs no release between.
    ASSERT_TRUE(queueKeyDown('b', 'B'));
    pollEvent(false);
    EXPECT_EQ(typedCharacter(), 'B');
}

TEST_F(EventsTest, TypedCharacterKeepsOnlyUsableCharacters) {
    struct Row {
        int32_t key;
        uint16_t unicode;
        int32_t typed;
    };
    const Row rows[] = {
        {SDLK_RETURN, 13, 13},
        {SDLK_BACKSPACE, 8, 8},
        {SDLK_SPACE, 32, 32},
        {'~', 126, 126},
        {SDLK_DELETE, 127, 127},
        {SDLK_LSHIFT, 0, 0},
        {SDLK_UP, 0, 0},
        {SDLK_TAB, 9, 0},
        {SDLK_ESCAPE, 27, 0},
        {SDLK_WORLD_73, 233, 0},
        {SDLK_WORLD_0, 128, 0},
        {'x', 0x20AC, 0}, // a non-ASCII character whose low byte would be usable
    };
    for (const Row& r : rows) {
        ASSERT_TRUE(queueKeyDown(r.key, r.unicode));
        pollEvent(false);
        EXPECT_EQ(typedCharacter(), r.typed) << "key " << r.key << " unicode " << r.unicode;
        ASSERT_TRUE(queueKeyUp(r.key));
        pollEvent(false);
        EXPECT_EQ(typedCharacter(), 0);
    }
}

TEST_F(EventsTest, WaitForKeyPressIgnoresClicksAndReleases) {
    ASSERT_TRUE(queueMouseButton(1, true, 3, 4));
    ASSERT_TRUE(queueMouseButton(1, false, 3, 4));
    ASSERT_TRUE(queueKeyUp('z'));
    ASSERT_TRUE(queueKeyDown('k', 'k'));
    ASSERT_TRUE(queueKeyUp('k'));
    waitForKeyPress();
    // The events behind the key-down went with it; the last one taken is the last event.
    EXPECT_FALSE(pollEvent(false));
    EXPECT_FALSE(lastPollTookEvent());
    EXPECT_EQ(typedCharacter(), 0);
    EXPECT_FALSE(keyHeld('k'));
}

TEST_F(EventsTest, MouseButtonsReportLeftAndRightOnly) {
    struct Row {
        uint8_t mask;
        bool left, right;
    };
    const Row rows[] = {{0, false, false}, {1, true, false}, {2, false, false},
                        {4, false, true},  {5, true, true},  {7, true, true}};
    for (const Row& r : rows) {
        overrideMouse(12, 34, r.mask);
        int32_t x = -1, y = -1;
        bool left = !r.left, right = !r.right;
        mouseButtons(x, y, left, right);
        EXPECT_EQ(x, 12);
        EXPECT_EQ(y, 34);
        EXPECT_EQ(left, r.left) << "mask " << int(r.mask);
        EXPECT_EQ(right, r.right) << "mask " << int(r.mask);
    }
}

TEST_F(EventsTest, QueuedButtonsMoveTheOverrideMouse) {
    overrideMouse(0, 0, 0);
    ASSERT_TRUE(queueMouseButton(SDL_BUTTON_RIGHT, true, 30, 40));
    ASSERT_TRUE(queueMouseButton(SDL_BUTTON_MIDDLE, true, 31, 41));
    pollEvent(false);
    pollEvent(false);
    int32_t x, y;
    bool left, right;
    mouseButtons(x, y, left, right);
    EXPECT_EQ(x, 31);
    EXPECT_EQ(y, 41);
    EXPECT_FALSE(left);
    EXPECT_TRUE(right);
    ASSERT_TRUE(queueMouseButton(SDL_BUTTON_RIGHT, false, 50, 60));
    pollEvent(false);
    mousePosition(x, y);
    mouseButtons(x, y, left, right);
    EXPECT_EQ(x, 50);
    EXPECT_FALSE(right);
}

// Motion events used to fill SDL's 127-event queue while a prompt took one event every 5 ms,
// pushing out keys and the close request. They are no longer queued; the mouse state still
// follows the pointer.
TEST_F(EventsTest, MouseMotionCannotCrowdOutTheCloseRequest) {
    EXPECT_EQ(SDL_EventState(SDL_MOUSEMOTION, SDL_QUERY), SDL_IGNORE);
    for (int i = 0; i < 300; ++i) SDL_WarpMouse(static_cast<Uint16>(i % 256), 17);
    ASSERT_TRUE(queueQuit());
    EXPECT_TRUE(pollEvent(false));
    int32_t x, y;
    mousePosition(x, y);
    EXPECT_EQ(x, 299 % 256);
    EXPECT_EQ(y, 17);
}

// Turning an event type off empties SDL's whole queue, so a program that set its window up
// again every frame lost each close request and key queued in between.
TEST_F(EventsTest, SettingTheWindowUpAgainKeepsTheQueuedEvents) {
    ASSERT_TRUE(queueKeyDown('a', 'a'));
    ASSERT_TRUE(queueQuit());
    setupScreen(640, 200, kWindowCaption);
    setupScreen(640, 200, kWindowCaption);
    EXPECT_FALSE(pollEvent(false));
    EXPECT_EQ(typedCharacter(), 'a');
    EXPECT_TRUE(pollEvent(false));
    EXPECT_EQ(SDL_EventState(SDL_MOUSEMOTION, SDL_QUERY), SDL_IGNORE);
}

// A window set-up reads the keyboard's state anew, and SDL then drops the key-down of a key
// its table already shows down: an Escape tapped during a set-up (a program that resizes its
// window in a loop is nearly always in one) used to arrive only as its release. Here SDL's
// table is set as the driver's read would set it.
TEST_F(EventsTest, AnEscapePressedDuringAWindowSetUpIsReportedOnce) {
    struct Case {
        bool downBefore;    // in SDL's table before the set-up
        bool keyDownQueued; // the key-down came through after all
        int reports;
    };
    for (const Case c : {Case{false, false, 1}, Case{false, true, 1}, Case{true, false, 0}}) {
        resetInput();
        overrideKeyTable();
        Uint8* table = SDL_GetKeyState(nullptr);
        table[SDLK_ESCAPE] = c.downBefore ? 1 : 0;
        startKeepingEvents();
        table[SDLK_ESCAPE] = 1;
        if (c.keyDownQueued) {
            ASSERT_TRUE(queueKeyDown(kKeyEscape, 27));
        }
        stopKeepingEvents();
        table[SDLK_ESCAPE] = 0; // released before anyone asked
        int reports = 0;
        for (int i = 0; i < 3; ++i) reports += interruptCheck(false) == 2 ? 1 : 0;
        EXPECT_EQ(reports, c.reports) << c.downBefore << c.keyDownQueued;
    }
}

TEST_F(EventsTest, TicksAdvanceAcrossASleep) {
    const uint32_t before = getTicks();
    sleepMilliseconds(20);
    EXPECT_GE(getTicks() - before, 20u);
}

TEST_F(EventsTest, QueueRefusesKeysOutsideSdlsRange) {
    EXPECT_FALSE(queueKeyDown(-1, 'a'));
    EXPECT_FALSE(queueKeyDown(SDLK_LAST, 'a'));
    EXPECT_FALSE(queueMouseButton(0, true, 0, 0));
    EXPECT_FALSE(pollEvent(false));
    EXPECT_FALSE(lastPollTookEvent());
}

// Ending on the user's behalf exits with status 1; these run in a child process.
class EventsDeathTest : public EventsTest {};

TEST_F(EventsDeathTest, CloseRequestDuringAKeyWaitEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            queueQuit();
            waitForKeyPress();
        },
        ::testing::ExitedWithCode(1), "");
    // Behind a click, and behind the key-down that would have ended the wait.
    EXPECT_EXIT(
        {
            queueMouseButton(1, true, 0, 0);
            queueKeyDown('a', 'a');
            queueQuit();
            waitForKeyPress();
        },
        ::testing::ExitedWithCode(1), "");
}

TEST_F(EventsDeathTest, EndProgramExitsWithStatusOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(endProgram(), ::testing::ExitedWithCode(1), "");
}

} // namespace
