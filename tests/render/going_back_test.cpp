// korvane-render --back: the examples, with their scripted keys and mouse paths, gone back from
// N to their R frames give the summary, the window and the canvas of a plain run to each
// frame's count; and the option's mistakes.
#include "run_renderer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Runs the renderer as a separate process and compares its output, so going back is judged only by
// what a user would get. For each example a traced run first finds the counts at which frames were
// drawn. Each chosen count is then reached twice, by running to kSteps and going back and by
// running straight there, and the summary, window and canvas must match. Two further tests cover a
// program that ends early and the refused option combinations.
constexpr uint64_t kSteps = 200000;
// Frames checked per example, spread over the run: each costs two runs of the renderer.
constexpr size_t kFramesChecked = 8;

struct Example {
    const char* name;
    const char* keys;
    bool mouse; // paint.mouse as --mouse
};

// The doubled backslashes hand --keys a backslash followed by n, not a real line break.
const Example kExamples[] = {
    {"hello", "", false},
    {"bounce", "", false},
    {"paint", "", true},
    {"selfmod", "", false},
    {"ask", "Ada\\n36\\ng\\n", false},
    {"modes", "", false},
};

// Gives an empty string when the file cannot be opened.
std::string source(const std::string& path) {
    std::ifstream in(std::string(KORVANE_SOURCE_DIR) + "/" + path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> exampleArguments(const Example& e) {
    std::vector<std::string> a = {std::string(KORVANE_SOURCE_DIR) + "/examples/" + e.name + ".txt",
                                  "--virtual-clock", "--keys", e.keys};
    if (e.mouse) {
        a.push_back("--mouse");
        // The option gets the text of the file, not its path.
        a.push_back(source("tests/examples/paint.mouse"));
    }
    return a;
}

// The counts just after each R of the first kSteps instructions, from the trace.
std::vector<uint64_t> redrawCounts(const Example& e, const ScratchFolder& folder) {
    std::vector<std::string> a = exampleArguments(e);
    a.insert(a.end(), {"--steps", std::to_string(kSteps), "--trace"});
    const RendererRun run = runRenderer(a, folder);
    std::vector<uint64_t> counts;
    std::istringstream lines(run.out);
    // A trace line starts with the count before its instruction, so a line starting with 41 that
    // holds 'R' gives 42, the --steps value that stops just after the redraw.
    for (std::string line; std::getline(lines, line);)
        if (line.find(" 'R' ") != std::string::npos)
            counts.push_back(std::stoull(line.substr(0, line.find(' '))) + 1);
    return counts;
}

struct Outcome {
    RendererRun run;
    std::string window, canvas;
};

// Both pictures go to the same two paths on every call, so their bytes are read into the Outcome
// before the next run overwrites them.
Outcome render(const Example& e, std::vector<std::string> extra, const ScratchFolder& folder) {
    std::vector<std::string> a = exampleArguments(e);
    const std::string window = folder.path + "/window.png", canvas = folder.path + "/canvas.png";
    a.insert(a.end(), {"--out", window, "--canvas", canvas});
    a.insert(a.end(), extra.begin(), extra.end());
    Outcome o{runRenderer(a, folder), "", ""};
    std::ifstream w(window, std::ios::binary), c(canvas, std::ios::binary);
    std::stringstream wb, cb;
    wb << w.rdbuf();
    cb << c.rdbuf();
    o.window = wb.str();
    o.canvas = cb.str();
    return o;
}

TEST(GoingBack, TheExamplesGoneBackToTheirFramesGiveThePlainRunsToThem) {
    for (const Example& e : kExamples) {
        ScratchFolder folder;
        const std::vector<uint64_t> frames = redrawCounts(e, folder);
        // Without this an example that never redraws would skip the loop and pass unchecked.
        ASSERT_FALSE(frames.empty()) << e.name;
        // The division rounds down, so more than kFramesChecked frames can be checked: 20 frames
        // give a stride of 2 and 10 checks, while 5 frames give 0, raised to 1 so that the loop
        // advances.
        const size_t every = std::max<size_t>(1, frames.size() / kFramesChecked);
        for (size_t i = 0; i < frames.size(); i += every) {
            const uint64_t frame = frames[i];
            // For a frame at count 42 this goes back 199958 from 200000, and the plain run below
            // takes 42 steps.
            const Outcome back = render(
                e, {"--steps", std::to_string(kSteps), "--back", std::to_string(kSteps - frame)},
                folder);
            const Outcome plain = render(e, {"--steps", std::to_string(frame)}, folder);
            EXPECT_EQ(back.run.status, 0) << e.name << " " << back.run.err;
            EXPECT_EQ(back.run.out, plain.run.out) << e.name << " frame at " << frame;
            // A picture that was not written reads as empty, and two empty ones would compare
            // equal.
            EXPECT_FALSE(back.window.empty());
            // Compared inside EXPECT_TRUE so that a mismatch does not print the PNG bytes.
            EXPECT_TRUE(back.window == plain.window) << e.name << " window at " << frame;
            EXPECT_TRUE(back.canvas == plain.canvas) << e.name << " canvas at " << frame;
        }
    }
}

// A run that stopped at the end before N - K stays there, as --steps N - K would.
TEST(GoingBack, ARunThatEndedBeforeTheTargetStaysAtTheEnd) {
    ScratchFolder folder;
    const std::string program = folder.write("count.txt", "@5E");
    const RendererRun back = runRenderer({program, "--steps", "100", "--back", "10"}, folder);
    const RendererRun plain = runRenderer({program, "--steps", "90"}, folder);
    EXPECT_EQ(back.status, 0);
    EXPECT_EQ(back.out, plain.out);
    // Shows that the program really ended within the 90 steps, which equal outputs alone would
    // not.
    EXPECT_NE(back.out.find("stopped: end"), std::string::npos) << back.out;
}

TEST(GoingBack, MistakesInTheOptionEndWithStatusTwo) {
    ScratchFolder folder;
    const std::string program = folder.write("spin.txt", "@1+");
    const struct {
        std::vector<std::string> words;
        const char* message;
    } cases[] = {
        {{"--back", "5"}, "--back needs --steps"},
        {{"--steps", "4", "--back", "5"}, "--back cannot go back further than --steps"},
        {{"--steps", "9", "--back", "x"}, "--back needs a whole number"},
        {{"--steps", "9", "--back", "1", "--record", "a.gif"}, "cannot be combined with --record"},
        {{"--steps", "9", "--back", "1", "--frames", "2"}, "cannot be combined with --frames"},
        {{"--steps", "9", "--back", "1", "--trace"}, "cannot be combined with --trace"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words = {program};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const RendererRun run = runRenderer(words, folder);
        EXPECT_EQ(run.status, 2) << c.message;
        // The message is looked for as a part of the error output, so text around it may change
        // freely.
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

} // namespace
