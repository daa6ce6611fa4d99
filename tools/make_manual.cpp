// Rewrites the generated tables of docs/manual.md from the instruction rows, or with --check
// only reports whether the committed manual is up to date (for the test suite), or with
// --installed writes the copy that is installed, to be read in a terminal:
//   make_manual docs/manual.md
//   make_manual --check docs/manual.md
//   make_manual --installed docs/manual.md OUTPUT
//   make_manual --page docs/manual.md OUTPUT VERSION DATE    (the manual page korvane(7))
#include "graphics/graphics_ops.h"
#include "interp/cycle.h"
#include "tools/manual_roff.h"
#include "tools/manual_tables.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// Outside code, a backslash before ASCII punctuation only escapes it for Markdown; in a table
// row, a bar is escaped even inside code.
std::string withoutEscapes(const std::string& line) {
    const bool tableRow = !line.empty() && line[0] == '|';
    std::string out;
    size_t fence = 0; // the length of the backtick run that opened the code span, or 0
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '`') {
            size_t run = 1;
            while (i + run < line.size() && line[i + run] == '`') ++run;
            if (fence == 0)
                fence = run;
            else if (run == fence)
                fence = 0;
            out.append(line, i, run);
            i += run - 1;
        } else if (line[i] == '\\' && i + 1 < line.size() &&
                   (fence == 0 ? std::ispunct(static_cast<unsigned char>(line[i + 1])) != 0
                               : tableRow && line[i + 1] == '|')) {
            out += line[++i];
        } else {
            out += line[i];
        }
    }
    return out;
}

// The manual as its reader meets it once installed: without the markers of the generated
// tables and examples, without Markdown's escapes in the text, and with the commands by their
// installed names rather than their place in a build tree.
std::string installedManual(const std::string& text) {
    std::istringstream in(text);
    std::string out, line;
    bool inFence = false, lastBlank = false;
    while (std::getline(in, line)) {
        for (size_t at; (at = line.find("build/korvane")) != std::string::npos;)
            line.erase(at, std::strlen("build/"));
        const size_t start = line.find_first_not_of(' ');
        const bool blank = start == std::string::npos;
        if (!blank && line.compare(start, 3, "```") == 0) inFence = !inFence;
        const bool code = inFence || line.compare(0, 4, "    ") == 0;
        if (!code && !blank && line.compare(start, 4, "<!--") == 0 && line.size() >= 3 &&
            line.compare(line.size() - 3, 3, "-->") == 0)
            continue;
        if (blank && lastBlank) continue;
        lastBlank = blank;
        out += (code ? line : withoutEscapes(line)) + "\n";
    }
    return out;
}

} // namespace

int main(int argc, char* argv[]) {
    const bool page = argc == 6 && std::strcmp(argv[1], "--page") == 0;
    if ((argc == 4 && std::strcmp(argv[1], "--installed") == 0) || page) {
        std::ifstream in(argv[2], std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        std::ofstream out(argv[3], std::ios::binary);
        out << (page ? manualPage(text.str(), argv[4], argv[5]) : installedManual(text.str()));
        out.close();
        if (!in || !out) {
            std::fprintf(stderr, "make_manual: cannot write %s from %s\n", argv[3], argv[2]);
            return 2;
        }
        return 0;
    }
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (!(argc == 2 || check)) {
        std::fprintf(stderr, "usage: make_manual [--check] MANUAL.md\n"
                             "       make_manual --installed MANUAL.md OUTPUT\n"
                             "       make_manual --page MANUAL.md OUTPUT VERSION DATE\n");
        return 2;
    }
    const char* path = argv[argc - 1];
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "make_manual: cannot read %s\n", path);
        return 2;
    }
    std::ostringstream text;
    text << in.rdbuf();
    in.close();

    installCoreInstructions();
    installGraphicsInstructions();
    std::string result, error;
    if (!regenerateManual(text.str(), result, error)) {
        std::fprintf(stderr, "make_manual: %s: %s\n", path, error.c_str());
        return 2;
    }
    if (result == text.str()) return 0;
    if (check) {
        std::fprintf(stderr,
                     "make_manual: %s is out of date with the instruction rows; rewrite it "
                     "with: cmake --build <build dir> --target manual\n",
                     path);
        return 1;
    }
    std::ofstream out(path, std::ios::binary);
    out << result;
    if (!out) {
        std::fprintf(stderr, "make_manual: cannot write %s\n", path);
        return 2;
    }
    return 0;
}
