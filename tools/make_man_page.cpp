// Writes the manual page of korvane or korvane-render from its help record:
//   make_man_page korvane|korvane-render OUTPUT
#include "man_page.h"
#include "render/options.h"
#include "shell/command_help.h"

#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

// Goes into both pages unchanged, so each page also lists itself; plain text, since manPage does
// the roff escaping.
constexpr const char* kSeeAlso =
    "korvane(1), korvane-render(1), and the programmer's manual, manual.md, installed with "
    "the documentation (share/doc/korvane); the examples are in share/korvane/examples.";

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 3 || (std::strcmp(argv[1], "korvane") != 0 &&
                      std::strcmp(argv[1], "korvane-render") != 0)) {
        std::fputs("usage: make_man_page korvane|korvane-render OUTPUT\n", stderr);
        return 2;
    }
    // The check above leaves two names, so anything but korvane is korvane-render here.
    const CommandHelp& help = std::strcmp(argv[1], "korvane") == 0 ? kKorvaneHelp : kRenderHelp;
    std::ofstream out(argv[2], std::ios::binary);
    out << manPage(help, kKorvaneVersion, kSeeAlso);
    // Closing flushes buffered text, so a late write failure shows in the test below, as does a
    // failed open.
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_man_page: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
