// What a command tells about itself: one record per program, from which its --help text, its
// manual page and its bash completion's word list are written, so that they all say the same.
#pragma once

#include <cstddef>
#include <string>

struct HelpOption {
    const char* words;       // as typed: "--steps N", "-h, --help"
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

// "Usage: NAME SYNOPSIS", the summary, one entry per option with its explanation wrapped to
// 79 columns, and where to report bugs.
std::string helpText(const CommandHelp& help);

// The line that follows a mistake on the command line: "Try 'NAME --help' for more
// information."
std::string tryHelpLine(const char* name);

// What --version prints: the name and version, the copyright and the licence.
std::string versionText(const char* name);

// The version of the interpreter and its tools, as --version prints it after the name.
extern const char* const kKorvaneVersion;
// Where to report bugs, the last line of --help and a section of the manual pages.
extern const char* const kReportBugs;
// "Copyright (c) YEAR The Korvane authors", as in LICENSE.
extern const char* const kCopyright;

// korvane's own record.
extern const CommandHelp kKorvaneHelp;
