// The layout check: each problem with its row and column, nothing for a clean file.
#include "render/layout_check.h"

#include <gtest/gtest.h>

namespace {

// Rows and columns count from 1; a problem of the whole file, such as a missing E, has 0 for both.
struct Expected {
    uint32_t row, column;
    const char* part; // a part of the message
};

// The first row sets the width. A short row is reported at its first missing cell (45 under a
// width of 4 gives column 3), a long one at its first extra cell (3456E under a width of 3 gives
// column 4).
TEST(LayoutCheck, ReportsEachProblemWhereItIs) {
    // With the E added the line has 1031 characters, and column 1025 is the first beyond the
    // limit.
    const std::string longLine(1030, 'x');
    std::string manyRows;
    // Rows of equal width that each hold an E leave the number of rows as the only problem.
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
    };
    for (const auto& c : cases) {
        const std::vector<LayoutProblem> found = checkLayout(c.text);
        // The counts must agree before the loop indexes both lists; problems are also compared in
        // order, as the tab case with its two problems shows.
        ASSERT_EQ(found.size(), c.problems.size()) << c.name;
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].row, c.problems[i].row) << c.name;
            EXPECT_EQ(found[i].column, c.problems[i].column) << c.name;
            EXPECT_NE(found[i].message.find(c.problems[i].part), std::string::npos)
                << c.name << ": " << found[i].message;
        }
    }
}

TEST(LayoutCheck, LinesNameTheFileRowAndColumn) {
    EXPECT_EQ(layoutProblemLine("a.txt", {3, 7, "tab"}), "a.txt:3:7: tab");
    // Row 0 drops the position from the line altogether.
    EXPECT_EQ(layoutProblemLine("a.txt", {0, 0, "no E"}), "a.txt: no E");
}

} // namespace
