// Markdown to man(7), for the one document that needs it: the reader is docs/manual.md, so the
// Markdown handled is what it uses, line by line, and nothing else. Code spans become bold,
// emphasis italic, links their text; tables go to tbl, with text blocks for the columns too
// wide to keep on one line, so that a table fits any terminal.
#include "tools/manual_roff.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <vector>

namespace {

// In code a hyphen is \-, which copies as the ASCII character a command needs.
void appendEscaped(std::string& out, char c, bool code) {
    if (c == '\\')
        out += "\\e";
    else if (c == '-' && code)
        out += "\\-";
    else
        out += c;
}

std::string escapedCode(const std::string& text) {
    std::string out;
    for (char c : text) appendEscaped(out, c, true);
    return out;
}

size_t runAt(const std::string& line, size_t at, char c) {
    size_t n = 0;
    while (at + n < line.size() && line[at + n] == c) ++n;
    return n;
}

// The closing run of exactly `length` backticks after `from`, or npos.
size_t closingTicks(const std::string& line, size_t from, size_t length) {
    for (size_t at = line.find('`', from); at != std::string::npos; at = line.find('`', at)) {
        const size_t run = runAt(line, at, '`');
        if (run == length) return at;
        at += run;
    }
    return std::string::npos;
}

std::string inlineRoff(const std::string& line, bool tableCell) {
    std::string out;
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == '`') {
            const size_t run = runAt(line, i, '`');
            const size_t close = closingTicks(line, i + run, run);
            if (close == std::string::npos) {
                out.append(run, '`');
                i += run;
                continue;
            }
            std::string code = line.substr(i + run, close - i - run);
            if (code.size() >= 2 && code.front() == ' ' && code.back() == ' ')
                code = code.substr(1, code.size() - 2);
            // A table escapes its bars even inside code.
            for (size_t at; tableCell && (at = code.find("\\|")) != std::string::npos;)
                code.erase(at, 1);
            out += "\\fB" + escapedCode(code) + "\\fR";
            i = close + run;
        } else if (c == '\\' && i + 1 < line.size() &&
                   std::ispunct(static_cast<unsigned char>(line[i + 1]))) {
            appendEscaped(out, line[i + 1], false);
            i += 2;
        } else if (c == '*' && i + 1 < line.size() && line[i + 1] != ' ' &&
                   line.find('*', i + 1) != std::string::npos &&
                   line[line.find('*', i + 1) - 1] != ' ' &&
                   line[line.find('*', i + 1) - 1] != '\\') {
            const size_t close = line.find('*', i + 1);
            out += "\\fI" + inlineRoff(line.substr(i + 1, close - i - 1), tableCell) + "\\fR";
            i = close + 1;
        } else if (c == '[' && line.find("](", i) != std::string::npos &&
                   line.find(')', line.find("](", i)) != std::string::npos) {
            const size_t middle = line.find("](", i);
            out += inlineRoff(line.substr(i + 1, middle - i - 1), tableCell);
            i = line.find(')', middle) + 1;
        } else {
            appendEscaped(out, c, false);
            ++i;
        }
    }
    return out;
}

// A line of text, never one that roff would read as a request.
std::string textLine(const std::string& text) {
    if (!text.empty() && (text[0] == '.' || text[0] == '\'')) return "\\&" + text + "\n";
    return text + "\n";
}

size_t indentOf(const std::string& line) {
    const size_t at = line.find_first_not_of(' ');
    return at == std::string::npos ? line.size() : at;
}

std::string upper(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The cells of a table row, split at bars that are not escaped.
std::vector<std::string> cellsOf(const std::string& row) {
    std::vector<std::string> cells;
    std::string cell;
    for (size_t i = 1; i < row.size(); ++i) {
        if (row[i] == '|' && row[i - 1] != '\\') {
            cells.push_back(cell);
            cell.clear();
        } else {
            cell += row[i];
        }
    }
    for (std::string& c : cells) {
        const size_t first = c.find_first_not_of(' ');
        c = first == std::string::npos ? "" : c.substr(first, c.find_last_not_of(' ') - first + 1);
    }
    return cells;
}

// Columns whose widest cell fits in this many characters stay on one line.
constexpr size_t kNarrowColumn = 16;

std::string table(const std::vector<std::string>& rows) {
    std::vector<std::vector<std::string>> cells;
    for (size_t r = 0; r < rows.size(); ++r)
        if (r != 1) cells.push_back(cellsOf(rows[r])); // the second row only aligns
    const size_t columns = cells.empty() ? 0 : cells[0].size();
    std::vector<bool> wide(columns, false);
    for (auto& row : cells) {
        row.resize(columns);
        for (size_t c = 0; c < columns; ++c) wide[c] = wide[c] || row[c].size() > kNarrowColumn;
    }
    // Text blocks left-aligned: a narrow column justified is mostly gaps.
    std::string out = ".ad l\n.nh\n.TS\n";
    for (size_t c = 0; c < columns; ++c) out += c == 0 ? "lb" : " lb";
    out += "\n";
    for (size_t c = 0; c < columns; ++c)
        out += std::string(c == 0 ? "" : " ") + (wide[c] ? "lx" : "l");
    out += ".\n";
    for (const auto& row : cells) {
        for (size_t c = 0; c < columns; ++c) {
            if (c > 0) out += '\t';
            // \& keeps a cell of _, = or ^ from being read as a rule or a span.
            const std::string text = "\\&" + inlineRoff(row[c], true);
            out += wide[c] ? "T{\n" + text + "\nT}" : text;
        }
        out += "\n";
    }
    return out + ".TE\n.hy\n.ad\n";
}

} // namespace

std::string manualPage(const std::string& markdown, const std::string& version,
                       const std::string& date) {
    std::vector<std::string> lines;
    std::istringstream in(markdown);
    for (std::string line; std::getline(in, line);) {
        for (size_t at; (at = line.find("build/korvane")) != std::string::npos;)
            line.erase(at, 6); // the commands by their installed names
        lines.push_back(line);
    }
    std::string out = ".TH KORVANE 7 " + date + " \"korvane " + version +
                      "\" \"Korvane Manual\"\n.SH NAME\nkorvane \\- the Korvane programming "
                      "language\n.SH DESCRIPTION\n";
    bool blank = true, inItem = false, inFence = false;
    std::string itemIndent = "2"; // the indentation of the open list item's text
    size_t codeIndent = 0;        // the indentation of an indented code block, 0 outside one
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const size_t indent = indentOf(line);
        if (inFence) {
            if (line.compare(indent, 3, "```") == 0) {
                out += ".fi\n.RE\n";
                inFence = false;
                blank = true;
            } else {
                out += "\\&" + escapedCode(line) + "\n";
            }
            continue;
        }
        if (indent == line.size()) {
            blank = true;
            continue;
        }
        const bool code = indent >= 4 && (codeIndent > 0 || (blank && !(inItem && indent < 6)));
        if (codeIndent > 0 && !code) {
            out += ".fi\n.RE\n";
            codeIndent = 0;
        }
        if (code) {
            if (codeIndent == 0) out += std::string(inItem ? "" : ".PP\n") + ".RS 4\n.nf\n";
            codeIndent = codeIndent == 0 ? indent : codeIndent;
            out += "\\&" + escapedCode(line.substr(std::min(indent, codeIndent))) + "\n";
            blank = false;
            continue;
        }
        const std::string text = line.substr(indent);
        if (text.compare(0, 4, "<!--") == 0 && text.size() >= 3 &&
            text.compare(text.size() - 3, 3, "-->") == 0)
            continue;
        if (text.compare(0, 3, "```") == 0) {
            out += std::string(inItem ? "" : ".PP\n") + ".RS 4\n.nf\n";
            inFence = true;
        } else if (text.compare(0, 2, "# ") == 0) {
            // The title: the page's NAME says it.
        } else if (text.compare(0, 3, "## ") == 0) {
            out += ".SH " + inlineRoff(upper(text.substr(3)), false) + "\n";
            inItem = false;
        } else if (text.compare(0, 4, "### ") == 0) {
            out += ".SS " + inlineRoff(text.substr(4), false) + "\n";
            inItem = false;
        } else if (text[0] == '|' && indent == 0) {
            std::vector<std::string> rows;
            for (; i < lines.size() && !lines[i].empty() && lines[i][0] == '|'; ++i)
                rows.push_back(lines[i]);
            --i;
            out += table(rows);
            inItem = false;
        } else if (indent == 0 && text.compare(0, 3, "- [") == 0 &&
                   text.find("](#") != std::string::npos && text.back() == ')') {
            // The contents, a list of links to the sections: man has its own way there.
        } else if (indent == 0 && text.compare(0, 2, "- ") == 0) {
            out += ".IP \\(bu 2\n" + textLine(inlineRoff(text.substr(2), false));
            inItem = true;
            itemIndent = "2";
        } else if (indent == 0 && std::isdigit(static_cast<unsigned char>(text[0])) &&
                   text.find(". ") != std::string::npos &&
                   text.find_first_not_of("0123456789") == text.find(". ")) {
            const size_t dot = text.find(". ");
            out += ".IP " + text.substr(0, dot + 1) + " 4\n" +
                   textLine(inlineRoff(text.substr(dot + 2), false));
            inItem = true;
            itemIndent = "4";
        } else {
            if (blank && inItem && indent >= 2)
                out += ".IP \"\" " + itemIndent + "\n";
            else if (blank) {
                out += ".PP\n";
                inItem = false;
            }
            out += textLine(inlineRoff(text, false));
        }
        blank = false;
    }
    if (codeIndent > 0 || inFence) out += ".fi\n.RE\n";
    out += ".SH SEE ALSO\nkorvane(1), korvane\\-render(1)\n";
    return out;
}
