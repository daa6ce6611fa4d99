// A command's manual page in man(7) markup, written from the same record as its --help text,
// with the sections a manual page has beyond --help.
#pragma once

#include "shell/command_help.h"

#include <string>
#include <vector>

// A tagged paragraph: an option, a variable, a path or a command line, and what it means.
struct ManEntry {
    std::string words, explanation;
};

struct ManPageSections {
    std::string version;               // in the footer: "korvane 0.34.0"
    std::string date;                  // the release date, YYYY-MM-DD
    std::vector<ManEntry> environment; // variable, what it does
    std::vector<ManEntry> files;       // installed path, what it holds
    std::vector<ManEntry> examples;    // command line, what it does
    std::string seeAlso;               // the other pages and documents, never this one
};

std::string manPage(const CommandHelp& help, const ManPageSections& sections);
