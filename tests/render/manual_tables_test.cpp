// The manual generator: its tables come from the installed rows with Markdown's special
// characters escaped, the prose around the markers is kept, and a manual that misplaces a
// table is refused with a message rather than written half-generated.
#include "graphics/graphics_ops.h"
#include "interp/cycle.h"
#include "interp/instruction_table.h"
#include "tools/manual_tables.h"

#include <gtest/gtest.h>

namespace {

class ManualTables : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        installCoreInstructions();
        installGraphicsInstructions();
    }

    // A manual placing every unit, then `maths` for the maths table, then `extra`.
    static std::string
    completeManual(const std::string& extra = "",
                   const std::string& maths =
                       "<!-- generated: maths functions -->\n<!-- end generated -->\n") {
        std::string text = "# Manual\n\nprose stays\n";
        for (size_t i = 0; i < installedUnitCount(); ++i)
            text += std::string("<!-- generated: instructions \"") + installedUnit(i).name +
                    "\" -->\nold rows\n<!-- end generated -->\n";
        return text + maths + extra;
    }
};

TEST_F(ManualTables, WritesEveryTableBetweenItsMarkers) {
    std::string result, error;
    ASSERT_TRUE(regenerateManual(completeManual("tail\n"), result, error)) << error;
    EXPECT_EQ(result.find("old rows"), std::string::npos);
    EXPECT_EQ(result.rfind("# Manual\n\nprose stays\n", 0), 0u);
    EXPECT_EQ(result.substr(result.size() - 5), "tail\n");
    // Rewriting the result changes nothing.
    std::string again;
    ASSERT_TRUE(regenerateManual(result, again, error)) << error;
    EXPECT_EQ(again, result);
}

// What a GitHub-flavoured Markdown viewer would split, emphasise, strike or link is escaped;
// inside a code span only the '|' that ends a table cell is, and the fence outgrows any run of
// backticks in the text.
TEST(ManualCells, EscapeWhatTablesMangle) {
    const struct {
        const char* text;
        const char* prose;
        const char* code;
    } cases[] = {
        {"b|a", "b\\|a", "`b\\|a`"},
        {"|n| mod 3", "\\|n\\| mod 3", "`\\|n\\| mod 3`"},
        {"x*x + a_b", "x\\*x + a\\_b", "`x*x + a_b`"},
        {"~a~ <b> [c]", "\\~a\\~ \\<b> \\[c\\]", "`~a~ <b> [c]`"},
        {"like \\", "like \\\\", "`like \\`"},
        {"a\\|b", "a\\\\\\|b", "`a\\\\|b`"},
        {"`", "\\`", "`` ` ``"},
        {"a``b", "a\\`\\`b", "```a``b```"},
        {"`a", "\\`a", "`` `a ``"},
        {"plain, (b a -- b+a)", "plain, (b a -- b+a)", "`plain, (b a -- b+a)`"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tableText(c.text), c.prose) << c.text;
        EXPECT_EQ(tableCode(c.text), c.code) << c.text;
    }
}

TEST_F(ManualTables, RowsAreEscapedForMarkdownTables) {
    const std::string stack = unitTable("Stack, arithmetic and maths");
    EXPECT_NE(stack.find("| `\\|` | `( b a -- b\\|a )` |"), std::string::npos) << stack;
    EXPECT_NE(stack.find("reverses the top \\|n\\| mod"), std::string::npos) << stack;
    EXPECT_NE(stack.find("| `XT` |"), std::string::npos);
    const std::string cycle = unitTable("Number literals, prefix and no-ops");
    EXPECT_NE(cycle.find("| `` ` `` |"), std::string::npos) << cycle;
    EXPECT_NE(cycle.find("| `X` then a space |"), std::string::npos) << cycle;
    EXPECT_NE(unitTable("Flow control").find("| `X\\` | `( -- )` | mirrors like \\\\;"),
              std::string::npos);
    EXPECT_NE(mathsTable().find("| 19 | log(x + sqrt(x\\*x + 1))"), std::string::npos);
    EXPECT_EQ(unitTable("no such unit"), "");
}

TEST_F(ManualTables, RefusesMisplacedTables) {
    const std::string unit = installedUnit(0).name;
    const std::string marker = "<!-- generated: instructions \"" + unit + "\" -->\n";
    const struct {
        std::string manual;
        const char* message;
    } cases[] = {
        {completeManual("<!-- generated: instructions \"Poetry\" -->\n<!-- end generated -->\n"),
         "no instruction unit \"Poetry\""},
        {completeManual(marker + "<!-- end generated -->\n"), "is placed twice"},
        {completeManual("<!-- generated: maths functions -->\n<!-- end generated -->\n"),
         "maths functions are placed twice"},
        {completeManual("", "<!-- generated: maths functions -->\nold rows\n"), "never ended"},
        {"<!-- generated: maths functions -->\n<!-- end generated -->\n", "has no place"},
        {marker + "<!-- end generated -->\n", "has no place"},
    };
    for (const auto& c : cases) {
        std::string result, error;
        EXPECT_FALSE(regenerateManual(c.manual, result, error)) << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

} // namespace
