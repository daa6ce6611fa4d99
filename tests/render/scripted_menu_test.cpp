// Every path through the Escape menu, typed with --keys into a program that does nothing
// (or, where the menu writes into the grid, into what it wrote), each key taken in order by
// the wait it is for: the run's summary shows what the menu did.
#include "run_renderer.h"

#include <gtest/gtest.h>

namespace {

struct MenuPath {
    const char* name;
    const char* keys;    // --keys text
    const char* summary; // how the summary line begins
    const char* top;     // how it ends
    int status;
};

void PrintTo(const MenuPath& path, std::ostream* os) {
    *os << path.name;
}

class ScriptedMenu : public ::testing::TestWithParam<MenuPath> {};

// Three cells that do nothing; after 20000 instructions the pointer is on the last of them
// (on the second once the grid is two cells wide).
TEST_P(ScriptedMenu, TakesEveryKeyInOrder) {
    const MenuPath& path = GetParam();
    ScratchFolder folder;
    folder.write("other.txt", "7E");
    const RendererRun run = runRenderer(
        {folder.write("noop.txt", "#  "), "--steps", "20000", "--keys", path.keys}, folder);
    EXPECT_EQ(run.status, path.status) << run.err;
    const std::string summary = lastLine(run.out);
    EXPECT_EQ(summary.rfind(path.summary, 0), 0u) << summary;
    const std::string top = std::string("; top: ") + path.top;
    EXPECT_EQ(summary.size() >= top.size() ? summary.substr(summary.size() - top.size()) : "", top)
        << summary;
}

INSTANTIATE_TEST_SUITE_P(
    EscapeMenu, ScriptedMenu,
    ::testing::Values(
        MenuPath{"continue", "\\e1", "stopped: steps at (2,0)", "0", 0},
        MenuPath{"exit", "\\e2", "stopped: program exit", "0", 1},
        MenuPath{"load", "\\e3other.txt\\n", "stopped: end at (1,0)", "7", 0},
        MenuPath{"about", "\\e9 ", "stopped: steps at (2,0)", "0", 0},
        MenuPath{"memoryShowInfo", "\\e41 0", "stopped: steps at (2,0)", "0", 0},
        MenuPath{"memoryRegister", "\\e425\\n42\\n0\\e615\\n]\\n(\\nE\\n",
                 "stopped: steps at (2,0)", "42", 0},
        MenuPath{"memoryPushPop", "\\e443.5\\n44.5\\n30", "stopped: steps at (2,0)", "3.5", 0},
        MenuPath{"memoryInstruction", "\\e450\\n0\\nn\\n0", "stopped: steps at (2,0)", "255", 0},
        MenuPath{"memoryArray", "\\e462\\n1\\n0", "stopped: steps at (1,0)", "0", 0},
        MenuPath{"memoryIp", "\\e471\\n0\\n2\\n0", "stopped: steps at (1,0)", "0", 0},
        MenuPath{"debugSleep", "\\e53", "stopped: input exhausted", "0", 0},
        MenuPath{"debugOff", "\\e50", "stopped: steps at (2,0)", "0", 0},
        MenuPath{"debugContinue", "\\e54", "stopped: steps at (2,0)", "0", 0},
        MenuPath{"commandNoMode", "\\e60", "stopped: steps at (2,0)", "0", 0},
        MenuPath{"commandEscape", "\\e6\\e", "stopped: steps at (2,0)", "0", 0},
        // The first key after the mode used to be taken by the command loop's own poll.
        MenuPath{"commandCharacters", "\\e61pn\\nE\\n", "stopped: steps at (2,0)",
                 "3.1415926535897931", 0},
        // The key that chose the mode, typed again at once: a new press.
        MenuPath{"commandSameKeyAsTheMode", "\\e611\\nE\\n", "stopped: steps at (2,0)", "1", 0},
        MenuPath{"commandNumberOutOfRange", "\\e62255\\n0\\n", "stopped: steps at (2,0)", "0", 0},
        MenuPath{"commandNumber", "\\e6257\\n0\\n", "stopped: steps at (2,0)", "9", 0},
        MenuPath{"commandNegativeNumber", "\\e62-200\\n0\\n", "stopped: steps at (2,0)", "8", 0}),
    [](const ::testing::TestParamInfo<MenuPath>& info) { return std::string(info.param.name); });

} // namespace
