// A command's manual page in man(7) markup, written from the same record as its --help text.
#pragma once

#include "shell/command_help.h"

#include <string>

// `seeAlso` is the SEE ALSO section's text, `version` goes into the page's footer.
std::string manPage(const CommandHelp& help, const std::string& version,
                    const std::string& seeAlso);
