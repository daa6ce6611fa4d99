// The help text written from a command's record, and korvane's record itself.
#include "shell/command_help.h"

#ifndef KORVANE_VERSION
// Used when the build defines no version of its own; the version text then begins "korvane
// unknown".
#define KORVANE_VERSION "unknown"
#endif

// The header's extern declarations give these three constants external linkage; a namespace-scope
// const is otherwise local to its source file.
const char* const kKorvaneVersion = KORVANE_VERSION;
const char* const kReportBugs = "Report bugs to the issue tracker of the Korvane repository.";
const char* const kCopyright = "Copyright (c) 2026 The Korvane authors";

namespace {

// The width includes the indent. A word too long for it is never split and runs past the edge on
// its own line.
constexpr size_t kTextWidth = 79;
constexpr size_t kIndent = 6;

// Appends `text` wrapped at word boundaries, each line indented by `indent` spaces.
void appendWrapped(std::string& out, const std::string& text, size_t indent) {
    // Zero means that nothing is on the current line yet. The indent waits for a word, so empty
    // text yields only a newline.
    size_t column = 0;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        // Only spaces separate words. A newline in the text would stay inside a word without
        // resetting the column, so the text must be a single paragraph.
        size_t end = text.find(' ', i);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(i, end - i);
        i = end;
        // Trailing spaces end here, before a separator or an empty line could be added for them.
        if (word.empty()) break;
        // The 1 is the separating space: at column 70 a word of 8 characters ends at 79 and stays,
        // while one of 9 wraps.
        if (column > 0 && column + 1 + word.size() > kTextWidth) {
            out += '\n';
            column = 0;
        }
        if (column == 0) {
            out.append(indent, ' ');
            column = indent;
        } else {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
    }
    out += '\n';
}

// The record below takes its count from this array's size, so a new row needs no other change.
const HelpOption kKorvaneOptions[] = {
    {"FILE", "the code file to run; without one, korvane.txt in the current folder, or the "
             "installed korvane.txt when the current folder has none"},
    {"-h, --help", "print this text and exit, unless a file of that name exists, which is run"},
    {"-V, --version",
     "print the version and the licence and exit, unless a file of that name exists, which is "
     "run"},
};

// The usage line, wrapped between bracketed groups, never inside one; continuation lines are
// indented under the first argument.
void appendUsage(std::string& out, const CommandHelp& help) {
    constexpr char kKeep = '\x01'; // a space inside brackets, kept while wrapping
    std::string synopsis = help.synopsis;
    int depth = 0;
    // In "[FILE | --help | --version]" all four spaces are at depth 1, so the wrapper sees one
    // word of 27 characters.
    for (char& c : synopsis) {
        depth += c == '[' ? 1 : c == ']' ? -1 : 0;
        if (c == ' ' && depth > 0) c = kKeep;
    }
    const std::string lead = std::string("Usage: ") + help.name + " ";
    std::string wrapped;
    // Indenting by the lead's length, 15 for "Usage: korvane ", reserves its room on the first
    // line; those spaces are then replaced by the lead. The synopsis needs at least one word, or
    // the substr below throws.
    appendWrapped(wrapped, synopsis, lead.size());
    for (char& c : wrapped)
        if (c == kKeep) c = ' ';
    out += lead + wrapped.substr(lead.size());
}

} // namespace

std::string helpText(const CommandHelp& help) {
    std::string out;
    appendUsage(out, help);
    appendWrapped(out, help.summary, 0);
    for (size_t i = 0; i < help.optionCount; ++i) {
        out += "  ";
        out += help.options[i].words;
        out += '\n';
        appendWrapped(out, help.options[i].explanation, kIndent);
    }
    out += '\n';
    out += kReportBugs;
    out += '\n';
    return out;
}

std::string tryHelpLine(const char* name) {
    return std::string("Try '") + name + " --help' for more information.\n";
}

// Starting from a std::string makes each + a concatenation; the name must not be null.
std::string versionText(const char* name) {
    return std::string(name) + " " + kKorvaneVersion + "\n" + kCopyright +
           "\nLicense MIT: <https://opensource.org/licenses/MIT>\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

// The values are matched by position, so their order must follow the fields of CommandHelp.
const CommandHelp kKorvaneHelp = {
    "korvane",
    "run a Korvane program in a window",
    "[FILE | --help | --version]",
    "Korvane is a two-dimensional programming language with graphics: a program is a text "
    "file whose characters form a grid of one-character instructions. korvane loads FILE and "
    "runs it in a 256 x 256 window until the window is closed. Escape opens the menu: "
    "continue, exit, load another code file, the memory editor, the debug modes, typed "
    "instructions and the About text. Arguments after the first are ignored. A code file "
    "that is missing or empty is reported in the window and in one line on standard error.\n\n"
    "The window needs a display. Without DISPLAY and without a video driver chosen in "
    "SDL_VIDEODRIVER, korvane says that no display is available and exits with status 1; "
    "a DISPLAY whose X server does not answer gives SDL's error in one line and status 1 too.",
    kKorvaneOptions,
    sizeof kKorvaneOptions / sizeof kKorvaneOptions[0],
    "0 when the window is closed while the program runs; 1 after the menu's Exit, when the "
    "window is closed during a menu, a prompt or a wait, and when no display is available or "
    "SDL cannot start; 2 for an unknown option.",
};
