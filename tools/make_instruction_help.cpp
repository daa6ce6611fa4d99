// Writes the playground's instruction help (a JavaScript module) from the rows that fill the
// dispatch tables, the same rows the manual's tables are written from, so the page's hover
// help cannot drift from the interpreter:
//   make_instruction_help OUT.js
// Each character with a row maps to [name, stack effect, meaning], as JSON strings.
#include "graphics/graphics_ops.h"
#include "interp/cycle.h"
#include "interp/instruction_table.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

std::string jsonString(const char* text) {
    std::string out = "\"";
    for (const char* p = text; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
            // Escaped so that the module is plain data wherever it is inlined.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string table(const char* name, uint32_t first, uint32_t count,
                  const InstructionRow* (*find)(uint8_t)) {
    std::string out = "export const " + std::string(name) + " = {\n";
    for (uint32_t c = first; c < first + count; ++c) {
        const InstructionRow* row = find(static_cast<uint8_t>(c));
        if (row == nullptr) continue;
        const char key[2] = {static_cast<char>(c), '\0'};
        out += "  " + jsonString(key) + ": [" + jsonString(row->name) + ", " +
               jsonString(row->stackEffect) + ", " + jsonString(row->meaning) + "],\n";
    }
    return out + "};\n";
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_instruction_help OUT.js\n");
        return 2;
    }
    installCoreInstructions();
    installGraphicsInstructions();
    const std::string text =
        "// Written by make_instruction_help from the instruction rows; not to be edited.\n" +
        table("plainInstructions", kPlainFirst, kPlainCount, findPlainRow) +
        table("extendedInstructions", kExtendedFirst, kExtendedCount, findExtendedRow);
    // Written beside and renamed, so a failed write never leaves half a module.
    const std::string path = argv[1];
    const std::string partial = path + ".partial";
    std::ofstream out(partial, std::ios::binary);
    out << text;
    out.close();
    if (!out || std::rename(partial.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "make_instruction_help: cannot write %s\n", path.c_str());
        std::remove(partial.c_str());
        return 2;
    }
    return 0;
}
