// The layout check of korvane-render --check: what in a code file's text would load otherwise
// than it looks. The loader fills rows by counting bytes of 32 and more, so a row shorter or
// longer than the first moves every later byte into another column, a tab (dropped, being
// below 32) shifts its row, and the grid keeps only 1024 columns and 1024 rows.
//
// The check reads the file as it comes, through the loader's own read, so its memory does not
// grow with the file: it keeps the first kListedProblems problems and counts the rest, and
// reports each kind of problem once per row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kLayoutLimit = 1024;
constexpr size_t kListedProblems = 100;

struct LayoutProblem {
    uint64_t row, column; // from 1; 0 when the problem has no place (no E anywhere)
    std::string message;
    bool note = false; // what the loader does with something harmless; not a problem
};

// The state of a check as the bytes come in.
struct LayoutCheck {
    std::vector<LayoutProblem> listed; // the first kListedProblems problems, then the notes
    uint64_t unlisted = 0;             // problems found beyond those
    uint64_t offset = 0;               // bytes seen
    uint64_t row = 1;                  // the line being read
    uint64_t lineBytes = 0, lineCells = 0;
    bool lineNonAscii = false;
    uint64_t tabs = 0, firstTab = 0;
    uint64_t controls = 0, firstControl = 0;
    unsigned firstControlCode = 0;
    bool afterCarriageReturn = false;
    uint64_t width = 0;    // cells of the first line, a byte-order mark left out
    uint8_t markBytes = 0; // bytes of a byte-order mark at the start
    bool byteOrderMark = false;
    uint64_t blankRows = 0, firstBlankRow = 0; // rows without a cell, not yet known as the end
    uint64_t carriageReturnEnds = 0;           // line ends that are a carriage return alone
    bool sawEnd = false;                       // an E somewhere
};

// Takes the next bytes of the file.
void checkLayoutBytes(LayoutCheck& check, const uint8_t* bytes, size_t count);
// The end of the file; `readCut` when the loader stopped at its read limit with more to come.
void finishLayoutCheck(LayoutCheck& check, bool readCut);

// The problems and notes listed for the whole of `bytes`, in the order they are found (those
// of the whole file last).
std::vector<LayoutProblem> checkLayout(const std::string& bytes);

// "FILE:ROW:COLUMN: message", "FILE:ROW:COLUMN: note: message", or "FILE: message" for a
// problem without a place.
std::string layoutProblemLine(const std::string& path, const LayoutProblem& problem);

// --check FILE: reads the file as the run does ("-": standard input) and prints what it finds
// on standard output, then "FILE: and N more problems" past the listed ones. 0 when there is
// no problem, 1 when there is; 2 with `error` set when the file cannot be read.
int checkFileLayout(const std::string& path, std::string& error);
