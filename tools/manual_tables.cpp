// Writing the manual's tables. Cells are escaped for GitHub-flavoured Markdown tables: a '|'
// would end the cell, and '*', '_', '~', '<', '[', ']', '`' or '\\' could start emphasis,
// strikethrough, HTML, a link, a code span or an escape, so each gets a backslash. Instruction
// characters and stack effects sit in code spans, where backslashes are literal but the table
// still splits at a bare '|', so there only '|' gets one.
#include "tools/manual_tables.h"

#include "interp/core_units.h"
#include "interp/instruction_table.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <string_view>

namespace {

const std::string kUnitMarker = "<!-- generated: instructions \"";
const std::string kMathsMarker = "<!-- generated: maths functions -->";
const std::string kEndMarker = "<!-- end generated -->";
constexpr std::string_view kTextSpecials = "|*_~<[]`\\";

std::string instructionCell(bool extended, uint8_t c) {
    if (extended && c == ' ') return "`X` then a space";
    std::string text = extended ? "X" : "";
    text += static_cast<char>(c);
    return tableCode(text);
}

void appendRows(std::ostringstream& table, const InstructionRow* rows, size_t count,
                bool extended) {
    for (size_t i = 0; i < count; ++i) {
        table << "| " << instructionCell(extended, rows[i].character) << " | "
              << tableCode(rows[i].stackEffect) << " | " << tableText(rows[i].meaning) << " |\n";
    }
}

const InstructionUnit* findUnit(const std::string& name) {
    for (size_t i = 0; i < installedUnitCount(); ++i)
        if (name == installedUnit(i).name) return &installedUnit(i);
    return nullptr;
}

// The marker's unit name, or false when the line is not a unit marker.
bool unitMarkerName(const std::string& line, std::string& name) {
    if (line.compare(0, kUnitMarker.size(), kUnitMarker) != 0) return false;
    const size_t close = line.find("\" -->", kUnitMarker.size());
    if (close == std::string::npos) return false;
    name = line.substr(kUnitMarker.size(), close - kUnitMarker.size());
    return true;
}

} // namespace

std::string tableText(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (kTextSpecials.find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

std::string tableCode(const std::string& text) {
    std::string body;
    size_t run = 0, longestRun = 0;
    for (char c : text) {
        if (c == '|') body += '\\';
        body += c;
        run = c == '`' ? run + 1 : 0;
        longestRun = std::max(longestRun, run);
    }
    // The fence must be longer than any run of backticks inside. A space on each side keeps a
    // backtick at either end off the fence, and the span drops exactly those two spaces.
    const std::string fence(longestRun + 1, '`');
    const bool pad = !text.empty() && (text.front() == '`' || text.front() == ' ' ||
                                       text.back() == '`' || text.back() == ' ');
    return pad ? fence + " " + body + " " + fence : fence + body + fence;
}

std::string unitTable(const std::string& unitName) {
    const InstructionUnit* unit = findUnit(unitName);
    if (unit == nullptr) return "";
    std::ostringstream table;
    table << "\n| Instruction | Stack effect | What it does |\n|---|---|---|\n";
    appendRows(table, unit->plain, unit->plainCount, false);
    appendRows(table, unit->extended, unit->extendedCount, true);
    table << "\n";
    return table.str();
}

std::string mathsTable() {
    std::ostringstream table;
    table << "\n| Number | Result |\n|---|---|\n";
    for (size_t i = 0; i < mathsLibrarySize; ++i)
        table << "| " << mathsLibrary[i].number << " | " << tableText(mathsLibrary[i].meaning)
              << " |\n";
    table << "\n";
    return table.str();
}

bool regenerateManual(const std::string& manual, std::string& result, std::string& error) {
    for (uint32_t c = kPlainFirst; c < kPlainFirst + kPlainCount; ++c) {
        if (findPlainRow(static_cast<uint8_t>(c)) == nullptr) {
            error = std::string("the plain character '") + static_cast<char>(c) +
                    "' has no row to document it";
            return false;
        }
    }
    std::istringstream in(manual);
    std::ostringstream out;
    std::set<std::string> placed;
    bool mathsPlaced = false;
    size_t lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        std::string name, table;
        if (unitMarkerName(line, name)) {
            if (findUnit(name) == nullptr) {
                error =
                    "line " + std::to_string(lineNumber) + ": no instruction unit \"" + name + "\"";
                return false;
            }
            if (!placed.insert(name).second) {
                error = "the unit \"" + name + "\" is placed twice";
                return false;
            }
            table = unitTable(name);
        } else if (line == kMathsMarker) {
            if (mathsPlaced) {
                error = "the maths functions are placed twice";
                return false;
            }
            mathsPlaced = true;
            table = mathsTable();
        } else {
            out << line << "\n";
            continue;
        }
        // Skip the old table up to its end marker.
        const size_t start = lineNumber;
        bool closed = false;
        for (std::string old; std::getline(in, old);) {
            ++lineNumber;
            if (old == kEndMarker) {
                closed = true;
                break;
            }
        }
        if (!closed) {
            error = "line " + std::to_string(start) + ": the generated part is never ended by " +
                    kEndMarker;
            return false;
        }
        out << line << "\n" << table << kEndMarker << "\n";
    }
    for (size_t i = 0; i < installedUnitCount(); ++i) {
        if (placed.count(installedUnit(i).name) == 0) {
            error = std::string("the unit \"") + installedUnit(i).name +
                    "\" has no place in the manual";
            return false;
        }
    }
    if (!mathsPlaced) {
        error = "the maths functions have no place in the manual";
        return false;
    }
    result = out.str();
    return true;
}
