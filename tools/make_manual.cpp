// Rewrites the generated tables of docs/manual.md from the instruction rows, or with --check
// only reports whether the committed manual is up to date (for the test suite):
//   make_manual docs/manual.md
//   make_manual --check docs/manual.md
#include "graphics/graphics_ops.h"
#include "interp/cycle.h"
#include "tools/manual_tables.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

int main(int argc, char* argv[]) {
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (!(argc == 2 || check)) {
        std::fprintf(stderr, "usage: make_manual [--check] MANUAL.md\n");
        return 2;
    }
    const char* path = argv[argc - 1];
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "make_manual: cannot read %s\n", path);
        return 2;
    }
    std::ostringstream text;
    text << in.rdbuf();
    in.close();

    installCoreInstructions();
    installGraphicsInstructions();
    std::string result, error;
    if (!regenerateManual(text.str(), result, error)) {
        std::fprintf(stderr, "make_manual: %s: %s\n", path, error.c_str());
        return 2;
    }
    if (result == text.str()) return 0;
    if (check) {
        std::fprintf(stderr,
                     "make_manual: %s is out of date with the instruction rows; rewrite it "
                     "with: cmake --build <build dir> --target manual\n",
                     path);
        return 1;
    }
    std::ofstream out(path, std::ios::binary);
    out << result;
    if (!out) {
        std::fprintf(stderr, "make_manual: cannot write %s\n", path);
        return 2;
    }
    return 0;
}
