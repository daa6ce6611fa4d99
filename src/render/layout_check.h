// The layout check of korvane-render --check: what in a code file's text would load otherwise
// than it looks. The loader fills rows by counting bytes of 32 and more, so a row shorter or
// longer than the first moves every later byte into another column, a tab (dropped, being
// below 32) shifts its row, and the grid keeps only 1024 columns and 1024 rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kLayoutLimit = 1024;

struct LayoutProblem {
    uint32_t row, column; // from 1; 0 when the problem has no place (no E anywhere)
    std::string message;
};

// Every problem in the file's bytes, in the order of the file.
std::vector<LayoutProblem> checkLayout(const std::string& bytes);

// "FILE:ROW:COLUMN: message", or "FILE: message" for a problem without a place.
std::string layoutProblemLine(const std::string& path, const LayoutProblem& problem);
