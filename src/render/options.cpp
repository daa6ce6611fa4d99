// Reading the renderer's command line, and the checks on the code file made before SDL starts,
// so that every error is reported with exit status 2 and nothing waits for a key.
#include "render/options.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

const char* const kRenderUsage =
    "usage: korvane-render FILE [--steps N] [--keys TEXT] [--out PICTURE.png] [--trace]\n"
    "  --steps N        stop after N instructions\n"
    "  --keys TEXT      type TEXT, one key at a time as the program waits for keys\n"
    "                   (\\n Enter, \\b Backspace, \\t Tab, \\e Escape, \\\\ backslash)\n"
    "  --out FILE.png   write the canvas as a PNG when the run stops\n"
    "  --trace          print one line per instruction executed\n";

namespace {

bool parseCount(const std::string& text, uint64_t& value) {
    if (text.empty() || text.size() > 20) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        if (v > (UINT64_MAX - digit) / 10) return false;
        v = v * 10 + digit;
    }
    value = v;
    return true;
}

// Splits "--name=value" into its two halves; "--name" alone leaves the value to the next word.
bool splitOption(const std::string& word, std::string& name, std::string& value) {
    const size_t eq = word.find('=');
    if (eq == std::string::npos) {
        name = word;
        return false;
    }
    name = word.substr(0, eq);
    value = word.substr(eq + 1);
    return true;
}

} // namespace

bool parseRenderOptions(int argc, const char* const* argv, RenderOptions& options,
                        std::string& error) {
    bool seenSteps = false, seenKeys = false, seenOut = false, seenProgram = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        const bool optionWord = !optionsEnded && word.size() > 1 && word[0] == '-';
        if (optionWord && word == "--") {
            optionsEnded = true; // what follows is a file name, even if it begins with a dash
            continue;
        }
        if (optionWord && (word == "--help" || word == "-h")) {
            options.help = true;
            return true;
        }
        if (optionWord && word == "--trace") {
            options.trace = true;
            continue;
        }
        if (optionWord) {
            std::string name, value;
            if (!splitOption(word, name, value)) {
                if (name != "--steps" && name != "--keys" && name != "--out") {
                    error = "unknown option " + word;
                    return false;
                }
                if (i + 1 >= argc) {
                    error = name + " needs a value";
                    return false;
                }
                value = argv[++i];
            }
            bool* seen = name == "--steps"  ? &seenSteps
                         : name == "--keys" ? &seenKeys
                         : name == "--out"  ? &seenOut
                                            : nullptr;
            if (seen == nullptr) {
                error = "unknown option " + name;
                return false;
            }
            if (*seen) {
                error = name + " is given twice";
                return false;
            }
            *seen = true;
            if (name == "--steps") {
                if (!parseCount(value, options.steps)) {
                    error = "--steps needs a whole number of instructions, not '" + value + "'";
                    return false;
                }
                options.limited = true;
            } else if (name == "--keys") {
                if (!parseKeyText(value, options.keys, error)) return false;
            } else {
                if (value.empty()) {
                    error = "--out needs a file name";
                    return false;
                }
                options.picturePath = value;
            }
            continue;
        }
        if (seenProgram) {
            error = std::string("only one code file can be run, not also ") + argv[i];
            return false;
        }
        options.program = argv[i];
        seenProgram = true;
    }
    if (!seenProgram) {
        error = "no code file given";
        return false;
    }
    return true;
}

bool checkCodeFile(const std::string& path, std::string& error) {
    struct stat info;
    if (path.empty() || stat(path.c_str(), &info) != 0) {
        error = "cannot open " + path + ": " + std::strerror(path.empty() ? ENOENT : errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = path + " is not a regular file";
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    const int first = std::fgetc(file);
    std::fclose(file);
    if (first == EOF) {
        error = path + " is empty";
        return false;
    }
    if (first < 32) {
        error = path + " begins with an empty line, which gives the program no width";
        return false;
    }
    return true;
}

bool pictureWouldOverwrite(const std::string& picturePath, const std::string& codePath) {
    struct stat picture, code;
    if (stat(picturePath.c_str(), &picture) != 0 || stat(codePath.c_str(), &code) != 0)
        return false;
    return picture.st_dev == code.st_dev && picture.st_ino == code.st_ino;
}
