// The glyph source format: a label line "0xNN name" per code, in code order from 0x00 to 0xFF,
// each followed by eight rows of exactly eight '.' or '#'. Blank lines and lines starting with
// ';' are comments. The reader is strict (a missing, repeated or misplaced code is an error) so
// that a slip while editing the drawings cannot silently shift every later glyph.
#include "tools/glyph_source.h"

#include <cctype>
#include <fstream>

namespace {

constexpr int kCodes = 256;

bool isHexDigit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// The code named by a label line, or -1 when the line is not a label.
int labelCode(const std::string& line) {
    if (line.size() < 4 || line[0] != '0' || line[1] != 'x') return -1;
    if (!isHexDigit(line[2]) || !isHexDigit(line[3])) return -1;
    if (line.size() > 4 && line[4] != ' ') return -1;
    return std::stoi(line.substr(2, 2), nullptr, 16);
}

bool isGlyphRow(const std::string& line) {
    if (line.size() != 8) return false;
    for (char c : line)
        if (c != '.' && c != '#') return false;
    return true;
}

std::string hexCode(int code) {
    const char* digits = "0123456789ABCDEF";
    return std::string("0x") + digits[code >> 4] + digits[code & 15];
}

} // namespace

bool readGlyphSource(const std::string& path, std::vector<uint8_t>& glyphs, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot open";
        return false;
    }
    glyphs.assign(kCodes * 64, 0);
    int code = 0; // the next glyph expected
    int row = -1; // the row of that glyph being read, or -1 while waiting for its label
    int lineNo = 0;
    std::string line;
    auto fail = [&](const std::string& what) {
        error = path + ":" + std::to_string(lineNo) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (row < 0) {
            if (line.empty() || line[0] == ';') continue;
            if (code == kCodes) return fail("text after the last glyph");
            if (labelCode(line) != code) return fail("expected the label of " + hexCode(code));
            row = 0;
            continue;
        }
        if (!isGlyphRow(line))
            return fail("row " + std::to_string(row) + " of " + hexCode(code) +
                        " must be eight '.' or '#'");
        for (int x = 0; x < 8; ++x) glyphs[code * 64 + x * 8 + row] = line[x] == '#' ? 1 : 0;
        if (++row == 8) {
            row = -1;
            ++code;
        }
    }
    if (code < kCodes) return fail("the file ends before glyph " + hexCode(code) + " is complete");
    return true;
}
