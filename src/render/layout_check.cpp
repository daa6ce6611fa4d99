// Lines are the text's own, split at line feeds (a carriage return before one is part of the
// line end); the piece after the last line feed is a row only when it is not empty. Lengths
// count what the loader counts, the bytes of 32 and more, so a multi-byte character is as wide
// as its bytes.
#include "render/layout_check.h"

#include <algorithm>

namespace {

// Cuts the bytes into Line records, takes the program's width from the first one, and measures
// every row against it. checkLayout drives this: splitLines makes the records, and checkLine
// appends what it finds in each to one shared vector, so findings come out row by row, with the
// missing E, which has no row, last. A width of 0 means there is no usable first row and switches
// the length comparison off. Nothing is kept between calls.
struct Line {
    std::string text; // without its line end
    uint32_t cells;   // bytes of 32 and more
    bool nonAscii;
};

std::vector<Line> splitLines(const std::string& bytes) {
    std::vector<Line> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        // Fixed before end is moved back over a carriage return, so the next line starts after the
        // line feed either way.
        const size_t next = end == std::string::npos ? bytes.size() : end + 1;
        if (end == std::string::npos) end = bytes.size();
        // Only a carriage return with a line feed behind it is cut: "ab\r\n" gives "ab", while
        // "ab\r" at the end of the file keeps its \r, which checkLine then reports as control
        // character 13.
        if (end > start && bytes[end - 1] == '\r' && end < bytes.size()) --end;
        Line line{bytes.substr(start, end - start), 0, false};
        for (unsigned char c : line.text) {
            if (c >= 32) ++line.cells;
            if (c >= 128) line.nonAscii = true;
        }
        lines.push_back(std::move(line));
        start = next;
    }
    return lines;
}

// A position too large for 32 bits stays at the maximum instead of wrapping to a small, misleading
// number.
uint32_t toCount(size_t n) {
    return static_cast<uint32_t>(std::min<size_t>(n, UINT32_MAX));
}

void checkLine(const Line& line, uint32_t row, uint32_t width, std::vector<LayoutProblem>& out) {
    for (size_t i = 0; i < line.text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line.text[i]);
        if (c == '\t')
            out.push_back({row, toCount(i + 1),
                           "tab character: the loader drops it, so the rest of the row moves one "
                           "column left; use spaces"});
        else if (c < 32)
            out.push_back({row, toCount(i + 1),
                           "control character " + std::to_string(c) +
                               ": the loader drops it, so the rest of the row moves one column "
                               "left"});
    }
    if (line.text.size() > kLayoutLimit)
        out.push_back({row, kLayoutLimit + 1,
                       "line of " + std::to_string(line.text.size()) +
                           " characters: only the first 1024 columns are loaded"});
    // Row 1 sets the width, so it is not compared with itself.
    if (row > 1 && width > 0 && line.cells != width) {
        std::string message = "row is " + std::to_string(line.cells) +
                              (line.cells == 1 ? " byte" : " bytes") + " long, the first " +
                              std::to_string(width) +
                              ": every later byte slides into another column";
        if (line.nonAscii) message += " (a non-ASCII character takes one cell per byte)";
        // Points at the first cell that differs. With a width of 5, a row of 3 gives column 4, the
        // first one missing, and a row of 8 gives column 6, the first one too many.
        out.push_back({row, std::min(line.cells, width) + 1, message});
    }
}

} // namespace

std::vector<LayoutProblem> checkLayout(const std::string& bytes) {
    std::vector<LayoutProblem> problems;
    const std::vector<Line> lines = splitLines(bytes);
    // Counts cells, not bytes, so a first line holding only tabs is empty too.
    const bool emptyFirst = lines.empty() || lines[0].cells == 0;
    if (emptyFirst)
        problems.push_back({1, 1,
                            "the first line is empty: it sets the program's width and must hold "
                            "at least one character"});
    const uint32_t width = emptyFirst ? 0 : lines[0].cells;
    for (size_t i = 0; i < lines.size(); ++i) {
        const uint32_t row = toCount(i + 1);
        // Equality reports the excess once, at row 1025, not again for each row after it.
        if (row == kLayoutLimit + 1)
            problems.push_back({row, 1,
                                "more than 1024 rows (" + std::to_string(lines.size()) +
                                    "): only the first 1024 are loaded"});
        checkLine(lines[i], row, width, problems);
    }
    if (bytes.find('E') == std::string::npos)
        problems.push_back({0, 0, "no E anywhere, so the program never ends by itself"});
    return problems;
}

std::string layoutProblemLine(const std::string& path, const LayoutProblem& problem) {
    if (problem.row == 0) return path + ": " + problem.message;
    return path + ":" + std::to_string(problem.row) + ":" + std::to_string(problem.column) + ": " +
           problem.message;
}
