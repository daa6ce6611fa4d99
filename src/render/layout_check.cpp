// Lines are the text's own, ended by a line feed, a carriage return and line feed, or a
// carriage return alone (the loader skips all of them, being below 32, so each looks as it
// loads); the piece after the last line end is a row only when it is not empty. Lengths count
// what the loader counts, the bytes of 32 and more, so a multi-byte character is as wide as its
// bytes. Rows without a cell are held back until a later row shows they are not the end.
#include "render/layout_check.h"

#include "render/options.h"
#include "shell/loader.h"

#include <algorithm>
#include <cstdio>

namespace {

const uint8_t kByteOrderMark[3] = {0xEF, 0xBB, 0xBF};

// True when the next problem is to be listed; otherwise it is only counted. Messages are made
// only for the problems listed, so a file of a million bad rows costs no more than counting.
bool listNext(LayoutCheck& c) {
    if (c.listed.size() < kListedProblems) return true;
    ++c.unlisted;
    return false;
}

void report(LayoutCheck& c, uint64_t row, uint64_t column, const std::string& message) {
    if (listNext(c)) c.listed.push_back({row, column, message});
}

std::string plural(uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + (n == 1 ? one : many);
}

void reportTabs(LayoutCheck& c) {
    if (c.tabs == 0 || !listNext(c)) return;
    c.listed.push_back(
        {c.row, c.firstTab,
         c.tabs == 1 ? "tab character: the loader drops it, so the rest of the row moves one "
                       "column left; use spaces"
                     : std::to_string(c.tabs) +
                           " tab characters: the loader drops them, so the rest of the row "
                           "moves left; use spaces"});
}

void reportControls(LayoutCheck& c) {
    if (c.controls == 0 || !listNext(c)) return;
    const std::string code = std::to_string(c.firstControlCode);
    c.listed.push_back({c.row, c.firstControl,
                        c.controls == 1
                            ? "control character " + code +
                                  ": the loader drops it, so the rest of the row moves one column "
                                  "left"
                            : std::to_string(c.controls) + " control characters (the first is " +
                                  code +
                                  "): the loader drops them, so the rest of the row moves "
                                  "left"});
}

std::string shortRowMessage(uint64_t cells, uint64_t width, bool nonAscii) {
    std::string message = "row is " + plural(cells, " byte", " bytes") + " long, the first " +
                          std::to_string(width) + ": every later byte slides into another column";
    if (nonAscii) message += " (a non-ASCII character takes one cell per byte)";
    return message;
}

// The rows held back were not the end after all: each is a row too short.
void reportBlankRows(LayoutCheck& c) {
    for (uint64_t i = 0; i < c.blankRows; ++i) {
        if (c.listed.size() == kListedProblems) {
            c.unlisted += c.blankRows - i;
            break;
        }
        c.listed.push_back({c.firstBlankRow + i, 1, shortRowMessage(0, c.width, false)});
    }
    c.blankRows = 0;
}

void endLine(LayoutCheck& c) {
    if (c.row == 1) {
        c.width = c.lineCells - (c.byteOrderMark ? 3 : 0);
        if (c.byteOrderMark)
            report(c, 1, 1,
                   "UTF-8 byte-order mark: the loader takes its 3 bytes as the first cells of "
                   "row 1, so the program is 3 columns wider than it looks and every later row "
                   "slides; save the file without it");
        if (c.lineCells == 0)
            report(c, 1, 1,
                   "the first line is empty: it sets the program's width and must hold at least "
                   "one character");
    }
    const bool blank = c.row > 1 && c.width > 0 && c.lineCells == 0;
    if (!blank && c.row > 1) reportBlankRows(c);
    // Each kind once a row, in the order of their first columns.
    const bool tabsFirst = c.controls == 0 || (c.tabs > 0 && c.firstTab < c.firstControl);
    if (tabsFirst) reportTabs(c);
    reportControls(c);
    if (!tabsFirst) reportTabs(c);
    if (c.lineBytes > kLayoutLimit && listNext(c))
        c.listed.push_back({c.row, kLayoutLimit + 1,
                            "line of " + std::to_string(c.lineBytes) +
                                " characters: only the first 1024 columns are loaded"});
    if (blank) {
        if (c.blankRows == 0) c.firstBlankRow = c.row;
        ++c.blankRows;
    } else if (c.row > 1 && c.width > 0 && c.lineCells != c.width && listNext(c)) {
        c.listed.push_back({c.row, std::min(c.lineCells, c.width) + 1,
                            shortRowMessage(c.lineCells, c.width, c.lineNonAscii)});
    }
    ++c.row;
    c.lineBytes = c.lineCells = c.tabs = c.controls = 0;
    c.lineNonAscii = false;
}

} // namespace

void checkLayoutBytes(LayoutCheck& c, const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i, ++c.offset) {
        const uint8_t b = bytes[i];
        if (c.offset < 3 && c.offset == c.markBytes && b == kByteOrderMark[c.offset])
            c.byteOrderMark = ++c.markBytes == 3;
        if (c.afterCarriageReturn) {
            c.afterCarriageReturn = false;
            if (b == '\n') continue; // the second half of a CR LF
            ++c.carriageReturnEnds;
        }
        if (b == '\n' || b == '\r') {
            endLine(c);
            c.afterCarriageReturn = b == '\r';
            continue;
        }
        ++c.lineBytes;
        if (b >= 32) {
            ++c.lineCells;
            if (b >= 128) c.lineNonAscii = true;
            if (b == 'E') c.sawEnd = true;
        } else if (b == '\t') {
            if (c.tabs++ == 0) c.firstTab = c.lineBytes;
        } else if (c.controls++ == 0) {
            c.firstControl = c.lineBytes;
            c.firstControlCode = b;
        }
    }
}

void finishLayoutCheck(LayoutCheck& c, bool readCut) {
    if (c.afterCarriageReturn) ++c.carriageReturnEnds;
    c.afterCarriageReturn = false;
    if (c.lineBytes > 0) endLine(c);
    if (c.row == 1)
        report(c, 1, 1,
               "the first line is empty: it sets the program's width and must hold at least one "
               "character");
    const uint64_t rows = c.row - 1 - c.blankRows;
    if (rows > kLayoutLimit)
        report(c, kLayoutLimit + 1, 1,
               "more than 1024 rows (" + std::to_string(rows) +
                   "): only the first 1024 are loaded");
    if (readCut)
        report(c, 0, 0,
               "longer than 256 MiB, more than the loader reads: only its first 256 MiB are "
               "checked");
    if (!c.sawEnd) report(c, 0, 0, "no E anywhere, so the program never ends by itself");
    if (c.blankRows > 0)
        c.listed.push_back({c.firstBlankRow, 1,
                            c.blankRows == 1
                                ? "the last line holds no program character: the loader skips it"
                                : "the last " + std::to_string(c.blankRows) +
                                      " lines hold no program character: the loader skips them",
                            true});
    if (c.carriageReturnEnds > 0)
        c.listed.push_back({0, 0,
                            "lines end in a carriage return alone (" +
                                std::to_string(c.carriageReturnEnds) +
                                "): the loader skips it as it skips every byte below 32, so the "
                                "rows load as they look",
                            true});
}

std::vector<LayoutProblem> checkLayout(const std::string& bytes) {
    LayoutCheck check;
    checkLayoutBytes(check, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    finishLayoutCheck(check, false);
    return check.listed;
}

std::string layoutProblemLine(const std::string& path, const LayoutProblem& problem) {
    const std::string message = (problem.note ? "note: " : "") + problem.message;
    if (problem.row == 0) return path + ": " + message;
    return path + ":" + std::to_string(problem.row) + ":" + std::to_string(problem.column) + ": " +
           message;
}

int checkFileLayout(const std::string& path, std::string& error) {
    LayoutCheck check;
    const CodeByteWatcher watcher{[](void* context, const uint8_t* bytes, size_t count) {
                                      checkLayoutBytes(*static_cast<LayoutCheck*>(context), bytes,
                                                       count);
                                  },
                                  &check};
    const CodeFile file = readCodeFile(path, false, watcher);
    // The run's own messages for a file that cannot be opened or read; what it says of the
    // layout is the check's to say.
    CodeFile opened{};
    opened.layout = LayoutResult::loaded;
    opened.problem = file.problem;
    opened.error = file.error;
    if (!checkCodeFile(path, opened, error)) return 2;
    finishLayoutCheck(check, file.readCut);
    bool problems = check.unlisted > 0;
    for (const LayoutProblem& p : check.listed) {
        std::puts(layoutProblemLine(path, p).c_str());
        problems = problems || !p.note;
    }
    if (check.unlisted > 0)
        std::printf("%s: and %llu more %s\n", path.c_str(),
                    static_cast<unsigned long long>(check.unlisted),
                    check.unlisted == 1 ? "problem" : "problems");
    return problems ? 1 : 0;
}
