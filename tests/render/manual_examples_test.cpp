// The example programs of docs/manual.md, run through build/korvane-render. Each example is a
// fenced korvane block after a comment that states how to run it and what it must give:
//
//   <!-- example: keys="12\n" steps="100" expect="stopped: ..." pixels="x,y=rrggbb ..." -->
//
// keys and steps become --keys and --steps; pixels, when given, are checked in the picture.
#include "run_renderer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>

namespace {

struct ManualExample {
    std::string name; // from the heading above it
    size_t line = 0;  // of its comment in the manual
    std::map<std::string, std::string> settings;
    std::vector<std::string> program;
};

void PrintTo(const ManualExample& e, std::ostream* os) {
    *os << e.name << " (manual line " << e.line << ")";
}

// key="value" pairs; a value runs to the next quote.
std::map<std::string, std::string> readSettings(const std::string& text) {
    std::map<std::string, std::string> settings;
    size_t at = 0;
    for (;;) {
        const size_t eq = text.find("=\"", at);
        if (eq == std::string::npos) break;
        size_t keyStart = eq;
        while (keyStart > 0 && std::isalpha(static_cast<unsigned char>(text[keyStart - 1])))
            --keyStart;
        const size_t close = text.find('"', eq + 2);
        if (close == std::string::npos) break;
        settings[text.substr(keyStart, eq - keyStart)] = text.substr(eq + 2, close - eq - 2);
        at = close + 1;
    }
    return settings;
}

std::string identifier(const std::string& heading) {
    std::string name;
    bool upper = true;
    for (char c : heading) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
            upper = false;
        } else {
            upper = true;
        }
    }
    return name.empty() ? "Example" : name;
}

std::vector<ManualExample> loadExamples() {
    std::ifstream in(KORVANE_MANUAL_PATH);
    std::vector<ManualExample> examples;
    std::string line, heading;
    size_t number = 0;
    const std::string marker = "<!-- example:";
    while (std::getline(in, line)) {
        ++number;
        if (line.rfind("### ", 0) == 0) heading = line.substr(4);
        if (line.rfind(marker, 0) != 0) continue;
        ManualExample example;
        // Two examples under one heading are told apart by the line of the second.
        example.name = identifier(heading);
        for (const ManualExample& earlier : examples)
            if (earlier.name == example.name) example.name += "_line" + std::to_string(number);
        example.line = number;
        example.settings = readSettings(line.substr(marker.size()));
        if (std::getline(in, line) && line == "```korvane") {
            ++number;
            while (std::getline(in, line) && line != "```") {
                ++number;
                example.program.push_back(line);
            }
            ++number;
        }
        examples.push_back(example);
    }
    return examples;
}

class ManualExampleRun : public ::testing::TestWithParam<ManualExample> {};

TEST_P(ManualExampleRun, GivesTheStatedResult) {
    const ManualExample& example = GetParam();
    ASSERT_FALSE(example.program.empty()) << "no korvane block right after the comment";
    ASSERT_EQ(example.settings.count("expect"), 1u) << "no expect=\"...\"";
    // As shown, line for line: every row as wide as the first, none ending in a space that
    // an editor might strip.
    std::string program;
    for (const std::string& row : example.program) {
        EXPECT_EQ(row.size(), example.program[0].size()) << "row \"" << row << "\"";
        EXPECT_TRUE(row.empty() || row.back() != ' ') << "row \"" << row << "\"";
        program += row + "\n";
    }

    ScratchFolder folder;
    std::vector<std::string> arguments{folder.write("example.txt", program)};
    for (const char* option : {"keys", "steps"}) {
        const auto found = example.settings.find(option);
        if (found != example.settings.end()) {
            arguments.push_back(std::string("--") + option);
            arguments.push_back(found->second);
        }
    }
    const auto pixels = example.settings.find("pixels");
    if (pixels != example.settings.end()) {
        arguments.push_back("--out");
        arguments.push_back("example.png");
    }
    const RendererRun run = runRenderer(arguments, folder);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lastLine(run.out), example.settings.at("expect"));

    if (pixels == example.settings.end()) return;
    Picture picture;
    ASSERT_TRUE(readPicture(folder.path + "/example.png", picture));
    std::istringstream list(pixels->second);
    for (std::string item; list >> item;) {
        unsigned x = 0, y = 0, colour = 0;
        ASSERT_EQ(std::sscanf(item.c_str(), "%u,%u=%x", &x, &y, &colour), 3) << item;
        ASSERT_TRUE(x < picture.width && y < picture.height) << item;
        EXPECT_EQ(picture.pixel(x, y), colour) << item;
    }
}

INSTANTIATE_TEST_SUITE_P(Manual, ManualExampleRun, ::testing::ValuesIn(loadExamples()),
                         [](const ::testing::TestParamInfo<ManualExample>& info) {
                             return info.param.name;
                         });

} // namespace
