// Trace lines. The character is looked up the way the step dispatched it: in the extended rows
// after an X prefix, in the plain rows otherwise, and described by the string rules in string
// mode and its escapes (where only the flow characters run as plain instructions).
#include "render/trace.h"

#include "interp/cycle.h"
#include "interp/grid_write.h"
#include "interp/instruction_table.h"
#include "interp/machine.h"

#include <charconv>

namespace {

// Indexed by the low two bits of the direction, so the order is fixed: 0 is up, 1 right, 2 down, 3
// left.
constexpr const char* kDirections[4] = {"up", "right", "down", "left"};
constexpr int kStackShown = 4;

std::string characterText(uint8_t c) {
    // Bytes outside 32 to 126 are spelled as numbers, so a 10 in the grid shows as "byte 10" and
    // cannot split the trace line.
    if (c >= 32 && c < 127) return std::string("'") + static_cast<char>(c) + "'";
    return "byte " + std::to_string(c);
}

std::string rowText(const char* name, const InstructionRow& row) {
    return std::string(name) + " " + row.stackEffect + " " + row.meaning;
}

// The character as the step met it after an X prefix.
std::string extendedShown(uint8_t c) {
    // A bare space after the X would be invisible, so it is quoted: '+' gives "X+", a space "X
    // then ' '", and 200 "X then byte 200".
    return c == ' '               ? std::string("X then ' '")
           : (c >= 33 && c < 127) ? std::string("X") + static_cast<char>(c)
                                  : "X then " + characterText(c);
}

std::string plainDescription(uint8_t c) {
    const std::string shown = characterText(c);
    // The table is asked first, so the fallback texts below apply only to characters without a
    // row.
    if (const InstructionRow* row = findPlainRow(c)) return rowText(shown.c_str(), *row);
    if (c == ' ' || c == 0) return shown + " does nothing; keeps a number literal going";
    return shown + " does nothing; ends a number literal";
}

std::string extendedDescription(uint8_t c) {
    const std::string shown = extendedShown(c);
    if (const InstructionRow* row = findExtendedRow(c)) return rowText(shown.c_str(), *row);
    return shown + " does nothing; cancels the X prefix";
}

// describeStep sends the flow characters to plainDescription first, so they never reach this
// switch.
std::string escapeDescription(uint8_t c) {
    const std::string shown = characterText(c);
    switch (c) {
    case 'X': return shown + " ends the string";
    case '"': return shown + " in a string escape: pushes a quote (34)";
    case '2': return shown + " in a string escape: the next two characters are escapes too";
    default: return shown + " in a string escape: consumed";
    }
}

// The shortest text that reads back as the same double.
void appendNumber(std::string& out, double v) {
    // The shortest form of a double takes at most 24 characters, so 32 always suffice. to_chars
    // writes no terminating zero, hence the append up to result.ptr.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, result.ptr);
}

} // namespace

// Must be taken before the step runs, since the step may change the position, direction, mode or
// even the cell itself.
TraceBefore traceBefore() {
    TraceBefore before;
    before.x = machine.ix;
    before.y = machine.iy;
    before.direction = machine.id & 3u;
    before.mode = machine.im;
    // The masks wrap the position into the grid, which works only while kGridSize is a power of
    // two: with 1024, x = 1024 reads column 0, though before.x keeps 1024.
    before.character =
        gridView[gridIndex(machine.ix & (kGridSize - 1), machine.iy & (kGridSize - 1))];
    return before;
}

std::string describeStep(const TraceBefore& before) {
    const uint8_t c = before.character;
    switch (before.mode) {
    case 1: return extendedDescription(c);
    case 2:
        if (c == '"') return characterText(c) + " closes the string text; an escape follows";
        return characterText(c) + " in a string: pushes " + std::to_string(c);
    case 3:
        // Flow characters run as plain instructions even inside an escape, so they take their text
        // from the plain rows.
        if (characterClasses.flags[c] & kEscapeFlow) return plainDescription(c);
        return escapeDescription(c);
    default: return plainDescription(c);
    }
}

std::string nameStep(const TraceBefore& before) {
    const uint8_t c = before.character;
    // For modes 0 to 3 this makes the same choice as describeStep; change both together, or the
    // two trace details will disagree.
    const bool plain =
        before.mode == 0 || (before.mode == 3 && (characterClasses.flags[c] & kEscapeFlow));
    if (plain) {
        const InstructionRow* row = findPlainRow(c);
        return characterText(c) + " " + (row != nullptr ? row->name : "nothing");
    }
    if (before.mode == 1) {
        const InstructionRow* row = findExtendedRow(c);
        return extendedShown(c) + " " + (row != nullptr ? row->name : "nothing");
    }
    if (before.mode == 2) return characterText(c) + (c == '"' ? " string close" : " string text");
    switch (c) {
    case 'X': return characterText(c) + " string end";
    case '"': return characterText(c) + " escaped quote";
    case '2': return characterText(c) + " two escapes";
    default: return characterText(c) + " consumed";
    }
}

// Call after the step: `before` supplies the position and character, while the stack and rp are
// read from the machine as it is now.
std::string traceLine(uint64_t number, const TraceBefore& before, TraceDetail detail) {
    std::string line = std::to_string(number);
    line += " (" + std::to_string(before.x) + "," + std::to_string(before.y) + ") ";
    line += kDirections[before.direction & 3u];
    line += ' ';
    line += detail == TraceDetail::full ? describeStep(before) : nameStep(before);
    line += " | stack:";
    // Counts down from depth 3 to 0, so the top is printed last: 7 pushed over 5, with zeros
    // beneath, gives "0 0 5 7".
    for (int k = kStackShown - 1; k >= 0; --k) {
        line += ' ';
        appendNumber(line, stackAt(static_cast<uint32_t>(k)));
    }
    line += " | rp " + std::to_string(machine.rp);
    return line;
}

// `out` must be an open stream, as it is not checked for null here.
void writeTraceLine(FILE* out, uint64_t number, const TraceBefore& before, TraceDetail detail) {
    const std::string line = traceLine(number, before, detail);
    std::fputs(line.c_str(), out);
    std::fputc('\n', out);
}
