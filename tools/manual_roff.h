// The programmer's manual as the manual page korvane(7), written from docs/manual.md so that the
// page and the Markdown (whose instruction tables come from the dispatch rows) cannot drift.
#pragma once

#include <string>

// The Markdown that docs/manual.md uses (headings, paragraphs, lists, fenced and indented code,
// tables, code spans, emphasis, links, backslash escapes, comment lines) in man(7) markup, the
// tables for tbl. `version` goes into the footer, `date` (YYYY-MM-DD) beside it.
std::string manualPage(const std::string& markdown, const std::string& version,
                       const std::string& date);
