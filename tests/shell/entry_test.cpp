// The one-line text entry driven by keys on SDL's queue: editing, the typed-character rule,
// what stays on the window, and the two ways an entry ends the program.
#include "shell/text_entry.h"

#include "media/events.h"
#include "media/test_input.h"
#include "shell/text_print.h"
#include "shell_fixture.h"

namespace {

using EntryTest = ShellTest;

std::string enter(const std::string& prompt = "> ", bool restore = false) {
    return enterText(prompt, restore, 0, 0, colours::white, true, colours::black);
}

TEST_F(EntryTest, BackspaceRemovesTheLastCharacterAndDoesNothingOnAnEmptyLine) {
    setScript({typeKeys("\b\bab\b\bc\bxyz\b\r")});
    EXPECT_EQ(enter(), "xy");
    EXPECT_TRUE(scriptFinished());
}

TEST_F(EntryTest, AKeyCountsOncePerKeyDown) {
    // Two key-downs with no event between them are one character; a release lets the next
    // press of the same key through.
    setScript({atWait([] {
        queueKeyDown('a', 'a');
        queueKeyDown('a', 'a');
        queueKeyUp('a');
        queueKeyDown('a', 'a');
        queueKeyPress(13, 13);
    })});
    EXPECT_EQ(enter(), "aa");
}

TEST_F(EntryTest, AcceptsCodes32To127AndIgnoresOtherKeys) {
    setScript({atWait([] {
        queueKeyPress(' ', ' ');
        queueKeyPress(127, 127);
        queueKeyPress('~', '~');
        queueKeyPress(304, 0);    // Shift: no character
        queueKeyPress(9, 9);      // Tab
        queueKeyPress('e', 0xe9); // a letter beyond ASCII
        queueKeyPress(273, 0);    // an arrow
        queueMouseButton(1, true, 5, 5);
        queueKeyPress(13, 13);
    })});
    EXPECT_EQ(enter(), " \x7f~");
}

TEST_F(EntryTest, TypedTextFollowsAWrappedPromptAndStaysWithoutRestore) {
    const std::string prompt(30, '=');
    setScript({typeKeys("abc\r")});
    EXPECT_EQ(enterText(prompt, false, 0, 8, colours::yellow, false, colours::black), "abc");
    const ScreenCopy s = copyScreen();
    EXPECT_EQ(readText(s, 0, 8, 32, colours::yellow), prompt + "ab");
    EXPECT_EQ(readText(s, 0, 16, 2, colours::yellow), "c ");
}

TEST_F(EntryTest, RestorePutsTheWindowBackAsItWas) {
    clearScreen(colours::darkCyan);
    printText("before", 10, 100, colours::red, true, colours::black);
    const ScreenCopy before = copyScreen();
    ScreenCopy during;
    setScript({typeKeys("hello"), copyScreenInto(during), typeKeys("\r")});
    EXPECT_EQ(enter("? ", true), "hello");
    EXPECT_EQ(readText(during, 0, 0, 7, colours::white), "? hello");
    EXPECT_EQ(readText(during, 10, 100, 6, colours::red), "before");
    EXPECT_EQ(copyScreen().words, before.words);
}

TEST_F(EntryTest, EnterValueReadsTheWantedKind) {
    setScript({typeKeys("  12ab\r"), typeKeys("  5x  \r"), typeKeys("-3\r")});
    EXPECT_EQ(
        enterValue(ValueKind::real, "", false, 0, 0, colours::white, true, colours::black).number,
        12);
    EXPECT_EQ(
        enterValue(ValueKind::word, "", false, 0, 0, colours::white, true, colours::black).word,
        "5x");
    // Not accepted: a minus sign for an unsigned number.
    EXPECT_EQ(enterValue(ValueKind::unsignedInteger, "", false, 0, 0, colours::white, true,
                         colours::black)
                  .number,
              0);
}

TEST_F(EntryTest, EscapeHeldDuringAnEntryEndsTheProgram) {
    EXPECT_EXIT_STATUS(
        {
            setScript({typeKeys("ab"), pressEscape()});
            enter();
        },
        1);
}

TEST_F(EntryTest, ClosingTheWindowDuringAnEntryEndsTheProgram) {
    EXPECT_EXIT_STATUS(
        {
            setScript({typeKeys("ab"), closeWindow()});
            enter();
        },
        1);
}

} // namespace
