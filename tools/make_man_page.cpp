// Writes the manual page of korvane or korvane-render from its help record, with the installed
// paths and the release date given by the build:
//   make_man_page korvane|korvane-render OUTPUT DATE DATADIR DOCDIR
#include "man_page.h"
#include "render/options.h"
#include "shell/command_help.h"

#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

// The initialiser is positional, so its values must follow the field order of ManPageSections:
// version, date, environment, files, examples, seeAlso. The date slot is only held open here; main
// assigns it after the call.
ManPageSections korvaneSections(const std::string& data, const std::string& doc) {
    // Shared by the FILES entry and the example command so both show one path: with data
    // "/usr/share", the command reads "korvane /usr/share/korvane/examples/hello.txt".
    const std::string examples = data + "/korvane/examples";
    return ManPageSections{
        kKorvaneVersion,
        "",
        {{"DISPLAY", "the X display the window opens on; korvane exits with status 1 when it is "
                     "not set, unless SDL_VIDEODRIVER chooses a driver, and when its server does "
                     "not answer"},
         {"SDL_VIDEODRIVER", "the SDL video driver to use instead of X11, such as dummy for a "
                             "window that is never shown"}},
        {{data + "/korvane/korvane.txt",
          "the default program, run when no FILE is given and the current folder has no "
          "korvane.txt"},
         {examples, "the example programs, each explained in a comment block of its own grid"},
         {doc + "/manual.md", "the programmer's manual: the grid, every instruction, the menu, "
                              "the memory editor and the debug modes"}},
        {{"korvane", "Run korvane.txt from the current folder, or the installed default program:"},
         {"korvane " + examples + "/hello.txt", "Run the greeting example:"}},
        "korvane-render(1), korvane(7); the programmer's manual, " + doc + "/manual.md.",
    };
}

ManPageSections renderSections(const std::string& data, const std::string& doc) {
    const std::string examples = data + "/korvane/examples";
    // In each example the command comes first and its explanation second, but manPage prints the
    // explanation above the command, hence the closing colons. The doubled backslash in the printf
    // example puts a single one in the string, which manPage writes as \e so that the page shows
    // \n.
    return ManPageSections{
        kKorvaneVersion,
        "",
        {{"SDL_VIDEODRIVER, DISPLAY",
          "ignored: korvane-render always runs on SDL's dummy drivers, so it needs no display"}},
        {{examples, "the example programs, each explained in a comment block of its own grid"},
         {doc + "/manual.md", "the programmer's manual"}},
        {{"korvane-render " + examples + "/hello.txt --out hello.png",
          "Run the greeting example and save what its window shows:"},
         {"korvane-render " + examples + "/bounce.txt --record bounce.gif --frames 100",
          "Record the first 100 frames of the bouncing ball as an animated GIF:"},
         {"printf '12+E\\n' | korvane-render -",
          "Run a program read from standard input; it prints "
          "\"stopped: end at (3,0); instructions: 3; top: 12\":"},
         {"korvane-render --check program.txt", "Check a code file's layout without running it:"}},
        "korvane(1), korvane(7); the programmer's manual, " + doc + "/manual.md.",
    };
}

} // namespace

int main(int argc, char* argv[]) {
    // Six counts the program name and five arguments. The count is tested first, so argv[1] is not
    // compared when arguments are missing.
    const bool korvane = argc == 6 && std::strcmp(argv[1], "korvane") == 0;
    // A false korvane can mean a wrong count or another name, so the count is tested again before
    // argv[1] is read.
    if (argc != 6 || (!korvane && std::strcmp(argv[1], "korvane-render") != 0)) {
        std::fputs("usage: make_man_page korvane|korvane-render OUTPUT DATE DATADIR DOCDIR\n",
                   stderr);
        return 2;
    }
    ManPageSections sections =
        korvane ? korvaneSections(argv[4], argv[5]) : renderSections(argv[4], argv[5]);
    sections.date = argv[3];
    std::ofstream out(argv[2], std::ios::binary);
    // The same flag chose the sections, which keeps the help record and the sections about one
    // command.
    out << manPage(korvane ? kKorvaneHelp : kRenderHelp, sections);
    // Closing flushes buffered text, so the test below catches a late write error as well as a
    // failed open.
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_man_page: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
