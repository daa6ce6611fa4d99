// The generated parts of docs/manual.md: the instruction tables, one per instruction unit,
// written from the same rows that fill the dispatch tables, and the table of the numbered
// maths functions. They stand between marker comments, which the prose around them places:
//
//   <!-- generated: instructions "Flow control" -->
//   ...
//   <!-- end generated -->
//   <!-- generated: maths functions -->
//   ...
//   <!-- end generated -->
#pragma once

#include <string>

// The manual with every generated part written afresh from the installed units. False with a
// message when a marker names no unit, a unit or the maths table is placed twice or not at
// all, a marker is not closed, or a plain character has no row to document it.
bool regenerateManual(const std::string& manual, std::string& result, std::string& error);

// The table of one unit, or of the maths functions, as it stands between its markers.
std::string unitTable(const std::string& unitName);
std::string mathsTable();

// One table cell: prose with Markdown's special characters escaped, or text shown as it is in a
// code span. Both survive the table's cell splitting, so '|' reads as itself.
std::string tableText(const std::string& text);
std::string tableCode(const std::string& text);
