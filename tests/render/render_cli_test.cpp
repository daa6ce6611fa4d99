// build/korvane-render run as a user runs it: its errors, its summary line, the step limit,
// typed keys answering the input instructions, a wait that runs out of keys, the trace and
// the picture.
#include "run_renderer.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>

namespace {

// A countdown from 999 that ends on the E at (0,1): 7 instructions to reach the loop, 998 full
// turns of 10 instructions, and the last 3 ( ' w ? ) whose ? skips onto the E.
constexpr const char* kCountdown = " >   v\n"
                                   "E^?w'<\n"
                                   "@999 ^\n";

// Adds 1 on every second instruction, forever: after an even number n of instructions the
// top is n / 2 and the pointer is back on the 1, after an odd one the top is the 1 pushed.
constexpr const char* kCounter = "1+";

struct ErrorCase {
    const char* name;
    std::vector<std::string> arguments; // "PROGRAM" stands for a good code file
    const char* message;                // a part of the message on standard error
    bool commandLine; // a mistake in the words, answered with the pointer to --help
};

// Names the case in test output in place of its bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class RendererErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(RendererErrors, EndWithStatusTwoAndAMessage) {
    ScratchFolder folder;
    const std::string program = folder.write("good.txt", "E");
    folder.write("empty.txt", "");
    folder.write("blank-first-line.txt", "\nE\n");
    folder.write("code.png", "E");
    std::vector<std::string> arguments;
    for (const std::string& a : GetParam().arguments)
        arguments.push_back(a == "PROGRAM" ? program : a);
    const RendererRun run = runRenderer(arguments, folder);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind("korvane-render: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    // One line naming the mistake, and for a mistake in the words the pointer to --help: never
    // the whole usage.
    const std::string tryHelp = "Try 'korvane-render --help' for more information.\n";
    const size_t firstLineEnd = run.err.find('\n');
    ASSERT_NE(firstLineEnd, std::string::npos) << run.err;
    EXPECT_EQ(run.err.substr(firstLineEnd + 1), GetParam().commandLine ? tryHelp : "") << run.err;
    EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, RendererErrors,
    ::testing::Values(
        ErrorCase{"NoFile", {}, "no code file given", true},
        ErrorCase{"MissingFile", {"missing.txt"}, "cannot open missing.txt", false},
        ErrorCase{"Folder", {"."}, "is not a regular file", false},
        ErrorCase{"EmptyFile", {"empty.txt"}, "empty.txt is empty", false},
        ErrorCase{"EmptyFirstLine", {"blank-first-line.txt"}, "begins with an empty line", false},
        ErrorCase{"UnknownOption", {"PROGRAM", "--fast"}, "unknown option --fast", true},
        ErrorCase{"StepsWithoutValue", {"PROGRAM", "--steps"}, "--steps needs a value", true},
        ErrorCase{"StepsNotANumber", {"PROGRAM", "--steps", "12x"}, "whole number", true},
        ErrorCase{"NegativeSteps", {"PROGRAM", "--steps=-5"}, "whole number", true},
        ErrorCase{"StepsTwice", {"PROGRAM", "--steps", "1", "--steps", "2"}, "given twice", true},
        ErrorCase{"BadKeyEscape", {"PROGRAM", "--keys", "a\\q"}, "unknown escape \\q", true},
        ErrorCase{"TwoFiles", {"PROGRAM", "PROGRAM"}, "only one code file", true},
        ErrorCase{"OptionAfterDashes", {"--", "PROGRAM", "--trace"}, "only one code file", true},
        ErrorCase{
            "PictureOverCodeFile", {"code.png", "--out", "code.png"}, "is the code file", false},
        ErrorCase{"UnwritablePicture",
                  {"PROGRAM", "--out", "no/such/folder/p.png"},
                  "cannot write no/such/folder/p.png",
                  false},
        ErrorCase{"PictureNotPng", {"PROGRAM", "--out", "p.jpg"}, "must end in .png", true},
        ErrorCase{"CanvasNotPng", {"PROGRAM", "--canvas=p"}, "must end in .png", true},
        ErrorCase{"RecordingNotGif", {"PROGRAM", "--record", "a.png"}, "must end in .gif", true},
        ErrorCase{"ScaleTooLarge", {"PROGRAM", "--scale", "9"}, "from 1 to 8", true},
        ErrorCase{"NoFrames", {"PROGRAM", "--frames", "0"}, "above 0", true},
        ErrorCase{"TwoOutputsOneFile",
                  {"PROGRAM", "--out", "a.png", "--canvas", "a.png"},
                  "the same file",
                  true},
        ErrorCase{"TwoOutputsOneFileByTwoNames",
                  {"PROGRAM", "--out", "a.png", "--canvas", "./a.png"},
                  "two outputs are the same file",
                  false},
        ErrorCase{
            "CheckWithOptions", {"PROGRAM", "--check", "--trace"}, "only the code file", true},
        ErrorCase{"FlagWithValue", {"PROGRAM", "--trace=1"}, "takes no value", true},
        ErrorCase{"AmbiguousPrefix",
                  {"PROGRAM", "--s", "5"},
                  "option --s is ambiguous; it could be --steps or --scale",
                  true},
        ErrorCase{"BadMousePath", {"PROGRAM", "--mouse", "1,2 x"}, "not 'x'", true}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

// The usage line first, where to report bugs last; -h is the same.
TEST(Renderer, HelpGoesToStandardOutput) {
    ScratchFolder folder;
    const RendererRun run = runRenderer({"--help"}, folder);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("Usage: korvane-render FILE", 0), 0u) << run.out;
    const std::string bugs = "\nReport bugs to the issue tracker of the Korvane repository.\n";
    ASSERT_GT(run.out.size(), bugs.size());
    EXPECT_EQ(run.out.substr(run.out.size() - bugs.size()), bugs);
    EXPECT_EQ(runRenderer({"-h"}, folder).out, run.out);
}

// --check reports on standard output and tells by its status whether it found something. It
// used to read the whole file, however large; it now stops where the loader stops, and says
// so among its findings, having checked what the loader reads.
TEST(Renderer, CheckReadsNoMoreThanTheLoader) {
    ScratchFolder folder;
    const RendererRun good = runRenderer({"--check", folder.write("good.txt", "12+E\n")}, folder);
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(good.out, "");
    const std::string bad = folder.write("bad.txt", "ab\n\tcE\n");
    const RendererRun found = runRenderer({"--check", bad}, folder);
    EXPECT_EQ(found.status, 1) << found.err;
    EXPECT_EQ(found.out, bad + ":2:1: tab character: the loader drops it, so the rest of the row "
                               "moves one column left; use spaces\n");
    const std::string huge = folder.write("huge.txt", "E\n");
    ASSERT_EQ(truncate(huge.c_str(), (off_t{256} << 20) + 1), 0);
    const RendererRun tooLong = runRenderer({"--check", huge}, folder);
    EXPECT_EQ(tooLong.status, 1);
    EXPECT_NE(tooLong.out.find(huge + ": longer than 256 MiB, more than the loader reads"),
              std::string::npos)
        << tooLong.out;
    EXPECT_EQ(tooLong.err, "");
}

// The installed renderer answers --version as korvane does, from the same version, with the
// copyright and the licence; -V is the same.
TEST(Renderer, VersionGoesToStandardOutput) {
    ScratchFolder folder;
    for (const char* option : {"--version", "-V"}) {
        const RendererRun run = runRenderer({option}, folder);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "korvane-render " KORVANE_VERSION "\n"
                           "Copyright (c) 2026 The Korvane authors\n"
                           "License MIT: <https://opensource.org/licenses/MIT>\n"
                           "This is free software: you are free to change and redistribute it.\n"
                           "There is NO WARRANTY, to the extent permitted by law.\n");
    }
}

struct SummaryCase {
    const char* name;
    const char* program;
    std::vector<std::string> options;
    int status;
    const char* summary;
};

// Names the case in test output in place of its bytes.
void PrintTo(const SummaryCase& c, std::ostream* os) {
    *os << c.name;
}

class RendererSummary : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(RendererSummary, PrintsWhyAndWhereItStopped) {
    ScratchFolder folder;
    const std::string program = folder.write("program.txt", GetParam().program);
    std::vector<std::string> arguments{program};
    arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
    const RendererRun run = runRenderer(arguments, folder);
    EXPECT_EQ(run.status, GetParam().status) << run.err;
    EXPECT_EQ(run.out, std::string(GetParam().summary) + "\n") << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RendererSummary,
    ::testing::Values(
        // The E itself is not counted, and the pointer stays on it.
        SummaryCase{"EndRightAway", "E", {}, 0, "stopped: end at (0,0); instructions: 0; top: 0"},
        SummaryCase{"TinyEnd", "12+E", {}, 0, "stopped: end at (3,0); instructions: 3; top: 12"},
        SummaryCase{
            "FractionOnTop", "1.5E", {}, 0, "stopped: end at (3,0); instructions: 3; top: 1.5"},
        SummaryCase{"TopAsSeventeenDigits",
                    "1#3:E",
                    {},
                    0,
                    "stopped: end at (4,0); instructions: 4; top: 0.33333333333333331"},
        // Exact across host polls, which come every 4097 instructions.
        SummaryCase{"CountdownAcrossPolls",
                    kCountdown,
                    {},
                    0,
                    "stopped: end at (0,1); instructions: 9990; top: 0"},
        SummaryCase{"StepsBeforeTheEnd",
                    kCountdown,
                    {"--steps", "9980"},
                    0,
                    "stopped: steps at (1,1); instructions: 9980; top: 1"},
        SummaryCase{"StepsPastTheEnd",
                    kCountdown,
                    {"--steps=20000"},
                    0,
                    "stopped: end at (0,1); instructions: 9990; top: 0"},
        SummaryCase{"ZeroSteps",
                    kCounter,
                    {"--steps", "0"},
                    0,
                    "stopped: steps at (0,0); instructions: 0; top: 0"},
        SummaryCase{"StepsBelowAPoll",
                    kCounter,
                    {"--steps", "4096"},
                    0,
                    "stopped: steps at (0,0); instructions: 4096; top: 2048"},
        SummaryCase{"StepsAtAPoll",
                    kCounter,
                    {"--steps", "4097"},
                    0,
                    "stopped: steps at (1,0); instructions: 4097; top: 1"},
        SummaryCase{"StepsPastAPoll",
                    kCounter,
                    {"--steps", "8194"},
                    0,
                    "stopped: steps at (0,0); instructions: 8194; top: 4097"},
        // The input instructions, answered by typed keys; selector 1 gives the prompt ">".
        SummaryCase{"NumberTyped",
                    "1JE",
                    {"--keys", "42.5\\n"},
                    0,
                    "stopped: end at (2,0); instructions: 2; top: 42.5"},
        SummaryCase{"BackspaceCorrects",
                    "1JE",
                    {"--keys", "49\\b3\\n"},
                    0,
                    "stopped: end at (2,0); instructions: 2; top: 43"},
        SummaryCase{"CharacterTyped",
                    "1IE",
                    {"--keys", "Hello\\n"},
                    0,
                    "stopped: end at (2,0); instructions: 2; top: 72"},
        SummaryCase{"TextTyped",
                    "1XIE",
                    {"--keys", "ab\\n"},
                    0,
                    "stopped: end at (3,0); instructions: 3; top: 97"},
        SummaryCase{"KeyWaitsTakeOneKeyEach",
                    "eeE",
                    {"--keys", "ab"},
                    0,
                    "stopped: end at (2,0); instructions: 2; top: 0"},
        SummaryCase{"EntriesTakeTheirOwnKeys",
                    "1J1J+E",
                    {"--keys", "2\\n3\\n"},
                    0,
                    "stopped: end at (5,0); instructions: 5; top: 5"},
        // A wait that no key will answer stops the run; the waiting instruction does not count.
        SummaryCase{"NoKeysForAnEntry",
                    "1JE",
                    {},
                    0,
                    "stopped: input exhausted at (1,0); instructions: 1; top: 0"},
        SummaryCase{"EntryWithoutEnter",
                    "1JE",
                    {"--keys", "7"},
                    0,
                    "stopped: input exhausted at (1,0); instructions: 1; top: 0"},
        SummaryCase{"KeysRunOutInASecondWait",
                    "eeE",
                    {"--keys", "a"},
                    0,
                    "stopped: input exhausted at (1,0); instructions: 1; top: 0"},
        // Debug mode 3 waits for a key after every instruction, the end included.
        SummaryCase{"StepModeTakesAKeyEachStep",
                    "UUU12+E",
                    {"--keys", "abcd"},
                    0,
                    "stopped: end at (6,0); instructions: 6; top: 12"},
        SummaryCase{"StepModeRunsOutOfKeys",
                    "UUU12+E",
                    {"--keys", "abc"},
                    0,
                    "stopped: input exhausted at (6,0); instructions: 6; top: 12"},
        // Escape opens the menu at the next host poll; its Exit ends the interpreter with
        // status 1, and the renderer still reports.
        SummaryCase{"MenuExit",
                    kCounter,
                    {"--keys", "\\e2"},
                    1,
                    "stopped: program exit at (0,0); instructions: 4096; top: 2048"},
        // Each resize to the largest window charges its pixels to the work meter, so the host
        // is looked at after the third, long before 4097 instructions.
        SummaryCase{"CostlyInstructionsBringThePollSooner",
                    "1a1600#1200}l",
                    {"--keys", "\\e2"},
                    1,
                    "stopped: program exit at (0,0); instructions: 39; top: 0"},
        SummaryCase{"MenuWaitsForAChoice",
                    kCounter,
                    {"--keys", "\\e"},
                    0,
                    "stopped: input exhausted at (0,0); instructions: 4096; top: 2048"},
        SummaryCase{"MenuContinues",
                    kCounter,
                    {"--keys", "\\e1", "--steps", "5000"},
                    0,
                    "stopped: steps at (0,0); instructions: 5000; top: 2500"}),
    [](const ::testing::TestParamInfo<SummaryCase>& info) { return info.param.name; });

TEST(Renderer, TracePrintsOneLinePerInstructionNamingIt) {
    ScratchFolder folder;
    const std::string program = folder.write("program.txt", "12+E");
    const RendererRun run = runRenderer({program, "--trace"}, folder);
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    std::vector<std::string> line;
    for (std::string l; std::getline(lines, l);) line.push_back(l);
    ASSERT_EQ(line.size(), 5u) << run.out;
    EXPECT_EQ(line[0], "0 (0,0) right '1' digit | stack: 0 0 0 1 | rp 0");
    EXPECT_EQ(line[2], "2 (2,0) right '+' add | stack: 0 0 0 12 | rp 0");
    EXPECT_EQ(line[3], "3 (3,0) right 'E' end | stack: 0 0 0 12 | rp 0");
    EXPECT_EQ(line[4], "stopped: end at (3,0); instructions: 3; top: 12");
}

TEST(Renderer, TraceFullPrintsOneLinePerInstructionWithItsRow) {
    ScratchFolder folder;
    const std::string program = folder.write("program.txt", "12+E");
    const RendererRun run = runRenderer({program, "--trace=full"}, folder);
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    std::vector<std::string> line;
    for (std::string l; std::getline(lines, l);) line.push_back(l);
    ASSERT_EQ(line.size(), 5u) << run.out;
    EXPECT_EQ(line[0].rfind("0 (0,0) right '1' ( -- d ) or ( n -- n' ) digit", 0), 0u) << line[0];
    EXPECT_NE(line[0].find("| stack: 0 0 0 1 | rp 0"), std::string::npos) << line[0];
    EXPECT_NE(line[1].find("| stack: 0 0 0 12 | rp 0"), std::string::npos) << line[1];
    EXPECT_EQ(line[2].rfind("2 (2,0) right '+' ( b a -- b+a )", 0), 0u) << line[2];
    EXPECT_EQ(line[3].rfind("3 (3,0) right 'E'", 0), 0u) << line[3];
    EXPECT_EQ(line[4], "stopped: end at (3,0); instructions: 3; top: 12");
}

TEST(Renderer, TraceStopsWithTheStepLimit) {
    ScratchFolder folder;
    const std::string program = folder.write("program.txt", kCounter);
    const RendererRun run = runRenderer({program, "--trace", "--steps", "5000"}, folder);
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    size_t count = 0;
    for (std::string l; std::getline(lines, l);) ++count;
    EXPECT_EQ(count, 5001u);
    EXPECT_EQ(lastLine(run.out), "stopped: steps at (0,0); instructions: 5000; top: 2500");
    EXPECT_NE(run.out.find("\n4999 (1,0) right '+'"), std::string::npos);
}

struct PictureCase {
    const char* name;
    const char* program;
    uint32_t width, height;
    std::vector<std::array<uint32_t, 3>> pixels; // x, y, 0xRRGGBB
};

// Names the case in test output in place of its bytes.
void PrintTo(const PictureCase& c, std::ostream* os) {
    *os << c.name;
}

class RendererPicture : public ::testing::TestWithParam<PictureCase> {};

TEST_P(RendererPicture, WritesTheCanvasAsAnRgbPng) {
    ScratchFolder folder;
    const std::string program = folder.write("program.txt", GetParam().program);
    const RendererRun run = runRenderer({program, "--canvas", "picture.png"}, folder);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string path = folder.path + "/picture.png";
    std::ifstream file(path, std::ios::binary);
    std::string header(26, '\0');
    file.read(header.data(), 26);
    EXPECT_EQ(header[24], 8) << "bit depth";
    EXPECT_EQ(header[25], 2) << "colour type RGB";
    Picture picture;
    ASSERT_TRUE(readPicture(path, picture));
    EXPECT_EQ(picture.width, GetParam().width);
    EXPECT_EQ(picture.height, GetParam().height);
    for (const auto& p : GetParam().pixels)
        EXPECT_EQ(picture.pixel(p[0], p[1]), p[2]) << "at " << p[0] << "," << p[1];
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, RendererPicture,
    ::testing::Values(
        // Register 0 = 10, register 1 = 20, then a white pixel there.
        PictureCase{"WhitePixel", "10)u20)dPE", 256, 256, {{10, 20, 0xFFFFFF}, {0, 0, 0}}},
        // Pen red 255, green 128, blue 0; a pixel at (3, 4).
        PictureCase{
            "PenColour", "2]255)u128)u0)0]3)u4)dPE", 256, 256, {{3, 4, 0xFF8000}, {4, 3, 0}}},
        // The window set to 100 x 80; the pixel at (100, 80) wraps to (0, 0).
        PictureCase{"ResizedWindow", "100)u80)dlPE", 100, 80, {{0, 0, 0xFFFFFF}, {99, 79, 0}}}),
    [](const ::testing::TestParamInfo<PictureCase>& info) { return info.param.name; });

TEST(Renderer, WritesThePictureWhenInputRunsOut) {
    ScratchFolder folder;
    const std::string program = folder.write("program.txt", "10)u20)dP1JE");
    const RendererRun run = runRenderer({program, "--canvas", "picture.png"}, folder);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lastLine(run.out).rfind("stopped: input exhausted at (10,0)", 0), 0u) << run.out;
    Picture picture;
    ASSERT_TRUE(readPicture(folder.path + "/picture.png", picture));
    EXPECT_EQ(picture.pixel(10, 20), 0xFFFFFFu);
}

// --out saves what the window shows: the canvas as last presented, with the shell's text over
// it; the pixel drawn after the last R is only on the canvas. The number prompt ">" and the
// typed 4 are drawn at the pen position (30, 20).
TEST(Renderer, OutSavesTheWindowAndCanvasTheBareCanvas) {
    ScratchFolder folder;
    const std::string program = folder.write("program.txt", "10)u20)dPR30)P1JE");
    const RendererRun run = runRenderer(
        {program, "--keys", "4", "--out", "window.png", "--canvas", "canvas.png"}, folder);
    ASSERT_EQ(run.status, 0) << run.err;
    Picture window, canvas;
    ASSERT_TRUE(readPicture(folder.path + "/window.png", window));
    ASSERT_TRUE(readPicture(folder.path + "/canvas.png", canvas));
    EXPECT_EQ(window.pixel(10, 20), 0xFFFFFFu);
    EXPECT_EQ(canvas.pixel(10, 20), 0xFFFFFFu);
    EXPECT_EQ(canvas.pixel(30, 20), 0xFFFFFFu);
    size_t windowInk = 0, canvasInk = 0;
    for (uint32_t x = 31; x < 46; ++x)
        for (uint32_t y = 20; y < 28; ++y) {
            windowInk += window.pixel(x, y) == 0xFFFFFFu;
            canvasInk += canvas.pixel(x, y) != 0;
        }
    EXPECT_GT(windowInk, 8u);
    EXPECT_EQ(canvasInk, 0u);
}

// The menu's Exit ends the process after SDL has shut down; the window picture is the menu.
TEST(Renderer, OutAfterTheMenusExitShowsTheMenu) {
    ScratchFolder folder;
    const std::string program = folder.write("program.txt", kCounter);
    const RendererRun run = runRenderer({program, "--keys", "\\e2", "--out", "menu.png"}, folder);
    ASSERT_EQ(run.status, 1) << run.err;
    Picture menu;
    ASSERT_TRUE(readPicture(folder.path + "/menu.png", menu));
    size_t ink = 0;
    for (uint32_t y = 0; y < menu.height; ++y)
        for (uint32_t x = 0; x < menu.width; ++x) ink += menu.pixel(x, y) != 0;
    EXPECT_GT(ink, 200u);
}

TEST(Renderer, ScaleEnlargesByWholePixels) {
    ScratchFolder folder;
    const std::string program = folder.write("program.txt", "100)u80)dl1)u2)dPRE");
    const RendererRun run = runRenderer({program, "--out", "big.png", "--scale=3"}, folder);
    ASSERT_EQ(run.status, 0) << run.err;
    Picture big;
    ASSERT_TRUE(readPicture(folder.path + "/big.png", big));
    EXPECT_EQ(big.width, 300u);
    EXPECT_EQ(big.height, 240u);
    for (uint32_t x = 0; x < 12; ++x)
        for (uint32_t y = 0; y < 12; ++y)
            EXPECT_EQ(big.pixel(x, y), x / 3 == 1 && y / 3 == 2 ? 0xFFFFFFu : 0u) << x << "," << y;
}

TEST(Renderer, FramesLimitStopsTheRun) {
    ScratchFolder folder;
    const std::string program = folder.write("program.txt", "R1+");
    const RendererRun run = runRenderer({program, "--frames", "3"}, folder);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "stopped: frames at (0,0); instructions: 6; top: 2\n");
}

// The clock stands still while instructions run and moves by what the waits wait: two frame
// waits of 30 ms.
TEST(Renderer, VirtualClockMovesOnlyByWhatTheProgramWaits) {
    ScratchFolder folder;
    const std::string program = folder.write("program.txt", "30XjjjtE");
    const RendererRun run = runRenderer({program, "--virtual-clock"}, folder);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("; top: 60\n"), std::string::npos) << run.out;
}

// The scripted mouse: the first point from the start, the next one after each frame shown.
TEST(Renderer, MouseFollowsItsPathFrameByFrame) {
    ScratchFolder folder;
    const std::string position = folder.write("position.txt", "MR");
    const RendererRun moved =
        runRenderer({position, "--mouse", "3,4 10,20,1", "--frames", "2"}, folder);
    EXPECT_EQ(moved.out, "stopped: frames at (1,0); instructions: 3; top: 10\n") << moved.err;
    const std::string buttons = folder.write("buttons.txt", "mR");
    const RendererRun pressed =
        runRenderer({buttons, "--mouse", " 0,0  0,0,1 ", "--frames", "2"}, folder);
    EXPECT_EQ(pressed.out, "stopped: frames at (1,0); instructions: 3; top: 1\n") << pressed.err;
}

// An output that cannot be written stops the run before it starts, and the outputs named
// before it are left as they were: an existing picture keeps its bytes, a new one is removed.
TEST(Renderer, AnUnwritableOutputLeavesTheOthersAlone) {
    ScratchFolder folder;
    const std::string program = folder.write("program.txt", "PRE");
    folder.write("old.png", "keep me");
    const RendererRun run = runRenderer(
        {program, "--out", "old.png", "--canvas", "new.png", "--record", "no/such/a.gif"}, folder);
    EXPECT_EQ(run.status, 2);
    std::ifstream old(folder.path + "/old.png");
    std::string kept;
    std::getline(old, kept);
    EXPECT_EQ(kept, "keep me");
    EXPECT_FALSE(std::ifstream(folder.path + "/new.png").good());
}

// A picture written over a longer file keeps none of the old file's bytes.
TEST(Renderer, APictureReplacesALongerFileWhole) {
    ScratchFolder folder;
    const std::string program = folder.write("program.txt", "PRE");
    folder.write("old.png", std::string(1 << 20, 'x'));
    const RendererRun run = runRenderer({program, "--out", "old.png"}, folder);
    ASSERT_EQ(run.status, 0) << run.err;
    Picture picture;
    ASSERT_TRUE(readPicture(folder.path + "/old.png", picture));
    std::ifstream file(folder.path + "/old.png", std::ios::binary | std::ios::ate);
    EXPECT_LT(static_cast<long>(file.tellg()), 1 << 20);
}

TEST(Renderer, NoPictureWithoutOut) {
    ScratchFolder folder;
    const std::string program = folder.write("program.txt", "E");
    const RendererRun run = runRenderer({program}, folder);
    ASSERT_EQ(run.status, 0) << run.err;
    std::ifstream picture(folder.path + "/picture.png");
    EXPECT_FALSE(picture.good());
}

} // namespace
