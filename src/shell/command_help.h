// What a command tells about itself: one record per program, from which both its --help text
// and its manual page are written, so the two always say the same.
#pragma once

#include <cstddef>
#include <string>

struct HelpOption {
    const char* words;       // as typed: "--steps N"
    const char* explanation; // one sentence or two; the help text wraps it
};

struct CommandHelp {
    const char* name;        // "korvane-render"
    const char* summary;     // the manual page's one-line description
    const char* synopsis;    // what follows the name on the usage line
    const char* description; // paragraphs separated by blank lines
    const HelpOption* options;
    size_t optionCount;
    const char* exitStatus; // a paragraph
};

// "usage: NAME SYNOPSIS", the summary, then one entry per option with its explanation
// wrapped to 79 columns.
std::string helpText(const CommandHelp& help);

// The version of the interpreter and its tools, as --version prints it after the name.
extern const char* const kKorvaneVersion;

// korvane's own record.
extern const CommandHelp kKorvaneHelp;
