// The manual page korvane(7) written from the manual's Markdown: what roff or tbl would misread
// (a cell of ^ or _, a line that begins with a dot, a backslash) reaches the page as text, and
// nothing of the Markdown's own markup is left.
#include "tools/manual_roff.h"

#include <gtest/gtest.h>

namespace {

// Turns small Markdown samples into manual pages one at a time, then searches each page for roff
// that must be there and for markup that must not. Every row stands alone, and both of its lists
// are checked against the same page. The checks do not stop the test, so a failing row prints its
// whole page and the later rows still run.
TEST(ManualPage, WritesTheMarkdownAsRoffText) {
    const struct {
        const char* markdown;
        // Each text may stand anywhere in the page, so a row fixes neither the order of its texts
        // nor how often they occur. A doubled backslash here is a single one on the page: "\\&" is
        // roff's zero-width \&, which keeps a dot after it from starting a request.
        std::vector<std::string> present, absent;
    } cases[] = {
        {"| Instruction | Effect |\n|---|---|\n| `^` | turns up |\n| `_` | `b\\|a` |\n",
         {".TS\n", "\\&\\fB^\\fR\t\\&turns up\n", "\\&\\fB_\\fR\t\\&\\fBb|a\\fR\n", ".TE\n"},
         {"\\|"}},
        {"A long explanation that does not fit: | `x` | a stack effect of many words here | "
         "more |\n",
         {"A long explanation"},
         {".TS"}},
        {"| a | b |\n|---|---|\n| `1` | a cell wider than sixteen characters |\n",
         {"l lx.\n", "T{\n\\&a cell wider than sixteen characters\nT}"},
         {}},
        {"Text *in italics*, an escaped \\* star, a [link](#a-section) and a\n.dot at the start\n",
         {".PP\n", "\\fIin italics\\fR", "escaped * star", "a link and", "\\&.dot"},
         {"](#", "\\*"}},
        {"<!-- example: expect=\"x\" -->\n```korvane\n@1-E\n```\n\n    build/korvane x.txt\n",
         {".nf\n\\&@1\\-E\n.fi\n", "\\&korvane x.txt\n"},
         {"<!--", "build/", "```"}},
        {"- one item\n  continued\n\n  and its second paragraph\n\n- [Contents](#contents)\n",
         {".IP \\(bu 2\none item\ncontinued\n.IP \"\" 2\nand its second paragraph\n"},
         {"Contents"}},
        {"## A section\n\n### A subsection\n\nC:\\\\path\n",
         {".SH A SECTION\n", ".SS A subsection\n", "C:\\epath"},
         {}},
    };
    for (const auto& c : cases) {
        const std::string page = manualPage(c.markdown, "1.2.3", "2026-12-31");
        // rfind from position 0 can match only at the very start, so the .TH line must open the
        // page.
        EXPECT_EQ(page.rfind(".TH KORVANE 7 2026-12-31 \"korvane 1.2.3\"", 0), 0u) << page;
        for (const std::string& text : c.present)
            EXPECT_NE(page.find(text), std::string::npos) << c.markdown << "\nlacks\n"
                                                          << text << "\nin\n"
                                                          << page;
        for (const std::string& text : c.absent)
            EXPECT_EQ(page.find(text), std::string::npos) << c.markdown << "\nkeeps\n"
                                                          << text << "\nin\n"
                                                          << page;
    }
}

} // namespace
