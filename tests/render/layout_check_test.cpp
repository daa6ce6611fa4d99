// The layout check: each problem with its row and column, nothing for a clean file, notes for
// what the loader takes as it looks; the same whatever the chunks the bytes come in, and a
// bounded listing however many problems a file has.
#include "render/layout_check.h"

#include <gtest/gtest.h>

namespace {

struct Expected {
    uint32_t row, column;
    const char* part; // a part of the message
    bool note = false;
};

// The check of `text` fed one byte at a time, as a pipe may give it.
std::vector<LayoutProblem> checkBytewise(const std::string& text) {
    LayoutCheck check;
    for (char c : text) {
        const uint8_t byte = static_cast<uint8_t>(c);
        checkLayoutBytes(check, &byte, 1);
    }
    finishLayoutCheck(check, false);
    return check.listed;
}

TEST(LayoutCheck, ReportsEachProblemWhereItIs) {
    const std::string longLine(1030, 'x');
    std::string manyRows;
    for (int i = 0; i < 1030; ++i) manyRows += "E\n";
    const struct {
        const char* name;
        std::string text;
        std::vector<Expected> problems;
    } cases[] = {
        {"clean", "@12\n34E\n", {}},
        {"clean with CRLF line ends", "@12\r\n34E\r\n", {}},
        {"clean with an unfinished last row of full width", "@12\n34E", {}},
        {"short row", "@123\n45\n678E\n", {{2, 3, "2 bytes long, the first 4"}}},
        {"long row", "@12\n3456E\n", {{2, 4, "5 bytes long, the first 3"}}},
        {"empty row in the middle", "@1E\n\n234\n", {{2, 1, "0 bytes long"}}},
        {"short last row", "@12E\n3\n", {{2, 2, "1 byte long"}}},
        {"non-ASCII character",
         "@12E\n\xc3\xa9"
         "3\n",
         {{2, 4, "one cell per byte"}}},
        {"tab", "@1E\n1\t2\n", {{2, 2, "tab character"}, {2, 3, "2 bytes long"}}},
        {"empty first line", "\n@E\n", {{1, 1, "first line is empty"}}},
        {"empty file", "", {{1, 1, "first line is empty"}, {0, 0, "no E anywhere"}}},
        {"no E", "@12\n345\n", {{0, 0, "no E anywhere"}}},
        {"line over 1024", longLine + "E\n", {{1, 1025, "1031 characters"}}},
        {"more than 1024 rows", manyRows, {{1025, 1, "more than 1024 rows (1030)"}}},
        {"empty lines after 1024 rows",
         manyRows.substr(0, 2048) + "\n\n",
         {{1025, 1, "last 2 lines hold no program character", true}}},
        {"trailing empty lines", "@1E\n\n\n", {{2, 1, "last 2 lines hold no program", true}}},
        {"trailing line of NUL bytes",
         std::string("@1E\n\0\0", 6),
         {{2, 1, "2 control characters (the first is 0)"},
          {2, 1, "last line holds no program character", true}}},
        {"carriage returns alone", "@12\r34E\r", {{0, 0, "carriage return alone (2)", true}}},
        {"mixed line ends", "@12\r\n34E\r56E\n", {{0, 0, "carriage return alone (1)", true}}},
        {"byte-order mark",
         "\xef\xbb\xbf@12\n34E\n",
         {{1, 1, "byte-order mark: the loader takes its 3 bytes"}}},
        {"byte-order mark and a short row",
         "\xef\xbb\xbf@12\n3E\n",
         {{1, 1, "byte-order mark"}, {2, 3, "2 bytes long, the first 3"}}},
        {"one line per kind in a row",
         "@1234\n\t1\x01\t2\x01\x02"
         "34E\n",
         {{2, 1, "2 tab characters"}, {2, 3, "3 control characters (the first is 1)"}}},
        {"control characters before tabs",
         "@12\n\x1b\t34E\n",
         {{2, 1, "control character 27"}, {2, 2, "tab character"}}},
    };
    for (const auto& c : cases) {
        const std::vector<LayoutProblem> found = checkLayout(c.text);
        ASSERT_EQ(found.size(), c.problems.size()) << c.name;
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].row, c.problems[i].row) << c.name;
            EXPECT_EQ(found[i].column, c.problems[i].column) << c.name;
            EXPECT_EQ(found[i].note, c.problems[i].note) << c.name;
            EXPECT_NE(found[i].message.find(c.problems[i].part), std::string::npos)
                << c.name << ": " << found[i].message;
        }
        const std::vector<LayoutProblem> bytewise = checkBytewise(c.text);
        ASSERT_EQ(bytewise.size(), found.size()) << c.name;
        for (size_t i = 0; i < found.size(); ++i)
            EXPECT_EQ(layoutProblemLine("f", bytewise[i]), layoutProblemLine("f", found[i]))
                << c.name;
    }
}

// Every empty line and every control byte used to be a problem of its own, each kept with a
// message: ten million empty rows took gigabytes. Only the first problems are kept now.
TEST(LayoutCheck, ListsTheFirstProblemsAndCountsTheRest) {
    const uint64_t emptyRows = 3000000;
    const std::string text =
        "@E\n" + std::string(emptyRows, '\n') + "xx\n" + std::string(1000, '\t') + "\nx\n";
    LayoutCheck check;
    checkLayoutBytes(check, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    finishLayoutCheck(check, false);
    ASSERT_EQ(check.listed.size(), kListedProblems);
    EXPECT_EQ(layoutProblemLine("f", check.listed[0]),
              "f:2:1: row is 0 bytes long, the first 2: every later byte slides into another "
              "column");
    EXPECT_EQ(check.listed.back().row, kListedProblems + 1);
    // The rest of the empty rows, the tabs' row (one for its tabs, one for its length, one
    // for being short) and the short last row.
    EXPECT_EQ(check.unlisted, emptyRows - kListedProblems + 3 + 1);
}

TEST(LayoutCheck, LinesNameTheFileRowAndColumn) {
    EXPECT_EQ(layoutProblemLine("a.txt", {3, 7, "tab"}), "a.txt:3:7: tab");
    EXPECT_EQ(layoutProblemLine("a.txt", {0, 0, "no E"}), "a.txt: no E");
    EXPECT_EQ(layoutProblemLine("a.txt", {2, 1, "skipped", true}), "a.txt:2:1: note: skipped");
}

} // namespace
