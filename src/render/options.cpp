// Reading the renderer's command line, and the checks on the code file made before SDL starts,
// so that every error is reported with exit status 2 and nothing waits for a key.
#include "render/options.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// Turns the words of the command line into a RenderOptions and puts the result of reading the code
// file into one-line errors. parseRenderOptions walks the words once: splitOption cuts an option
// at its equals sign, resolveOptionName completes a shortened name, and takeValue or the flag
// branch stores the result. checkCombination runs last, because options may come in any order and
// its rules need all of them. A step that fails returns false with the message in `error`, and the
// options read before it stay set. The names accepted come from the three name lists and not from
// this help table, so a new option needs a row here, a name there and code that stores it.
const HelpOption kRenderOptions[] = {
    {"--steps N", "stop after N instructions"},
    {"--back K",
     "with --steps N: run N instructions keeping the run's history, then go back K of them "
     "(K at most N) and stop there, saving and printing exactly what --steps N-K would; the "
     "keys, the mouse, the clock and every other read of the run are replayed as they were"},
    {"--keys TEXT",
     "type TEXT, one key at a time as the program waits for keys (\\n Enter, \\b Backspace, "
     "\\t Tab, \\e Escape, \\\\ backslash)"},
    {"--mouse PATH",
     "move the mouse along PATH, words X,Y or X,Y,BUTTONS separated by white space (BUTTONS 1 "
     "left, 2 middle, 4 right, added up): the first word from the start, each next one from "
     "the next frame shown on; the last one stays"},
    {"--out PICTURE.png",
     "when the run stops, save what the window shows as a PNG: the last frame shown, with "
     "the menu, a prompt, the debug overlay or a message over it"},
    {"--canvas PICTURE.png",
     "when the run stops, save the bare canvas as a PNG: everything drawn, shown or not, "
     "without the shell's text"},
    {"--record ANIMATION.gif",
     "save every frame the window shows (each R, each debug-mode presentation, each redraw "
     "of a menu or prompt) as a looping animated GIF, with the delays of the program's own "
     "clock; turns on --virtual-clock. No delay is under 2 hundredths of a second, which "
     "players would slow down: frames shown closer together are merged, the later picture "
     "kept, so the animation lasts as long as the run; the last frame stays until the run "
     "stopped, and at least as long as the one before it. A recording stops the run at "
     "100000 frames or 256 MiB of frames"},
    {"--scale N", "enlarge every picture and animation N times, by whole pixels (1 to 8)"},
    {"--frames N", "stop once the window has shown N frames"},
    {"--virtual-clock",
     "the clock instruction and every wait read a clock that stands still while instructions "
     "run and moves on by exactly what the program waits, so a paced animation runs at once "
     "and every run gives the same frames"},
    {"--trace[=full]",
     "print one line per instruction executed, naming the instruction; with =full, its whole "
     "row: stack effect and meaning"},
    {"--check",
     "check the layout of FILE instead of running it: rows of another length than the first, "
     "tabs, lines over 1024 characters, more than 1024 rows, an empty first line and no E "
     "anywhere, each with its row and column; quiet when it finds nothing"},
    {"-h, --help", "print this text"},
    {"-V, --version", "print the version and the licence"},
};

// A whole number in decimal digits alone; leading zeros count for nothing, however many.
bool parseCount(const std::string& text, uint64_t& value) {
    // An empty text is refused and not read as 0, so "--steps=" and the gap in the mouse word
    // "1,,2" are both errors.
    if (text.empty()) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tests before multiplying, since the product itself would wrap round. With v at
        // 1844674407370955161, a next digit of 5 gives exactly UINT64_MAX and passes; for a 6 the
        // bound drops to 1844674407370955160 and the number is refused.
        if (v > (UINT64_MAX - digit) / 10) return false;
        v = v * 10 + digit;
    }
    // Written only on success, so a caller's value is unchanged when the text is bad.
    value = v;
    return true;
}

// Splits "--name=value" into its two halves; "--name" alone leaves the value to the next word.
bool splitOption(const std::string& word, std::string& name, std::string& value) {
    // Only the first equals sign splits, so "--keys=a=b" has the value "a=b".
    const size_t eq = word.find('=');
    if (eq == std::string::npos) {
        name = word;
        return false;
    }
    name = word.substr(0, eq);
    value = word.substr(eq + 1);
    // True even when nothing follows the sign: "--out=" has an empty value, and the next word is
    // not taken in its place.
    return true;
}

// Only the text is lowered, so `ending` must be given in lower case; "a.PNG" then matches ".png".
bool endsWith(const std::string& text, const char* ending) {
    const size_t n = std::strlen(ending);
    // A text no longer than the ending is refused, which rules out ".png" alone as a file name and
    // keeps the index below from going under 0.
    if (text.size() <= n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != ending[i])
            return false;
    return true;
}

// Options that must have a value, attached or in the next word. takeValue handles a name it does
// not single out as the canvas picture, so a name added here needs its own branch there.
const char* const kValueOptions[] = {"--steps",  "--back",   "--keys",  "--mouse", "--out",
                                     "--canvas", "--record", "--scale", "--frames"};
// Options that never take the next word. --trace belongs here because its value is optional and
// must be attached: in "--trace full", the word full is read as the code file.
const char* const kFlagOptions[] = {"--trace", "--virtual-clock", "--check"};
// Options that end the parsing at once, before the rest of the words are looked at.
const char* const kAnswerOptions[] = {"--help", "--version"};

bool isOneOf(const std::string& name, const char* const* names, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (name == names[i]) return true;
    return false;
}

// The long option that `name` stands for: itself, or the one option it begins, as GNU's
// getopt_long takes unambiguous prefixes. False with a message naming the candidates, or for
// an unknown option.
bool resolveOptionName(std::string& name, std::string& error) {
    // The lists are searched as one, so a prefix shared between them is noticed: "--c" could be
    // --canvas or --check.
    std::vector<const char*> all(std::begin(kValueOptions), std::end(kValueOptions));
    all.insert(all.end(), std::begin(kFlagOptions), std::end(kFlagOptions));
    all.insert(all.end(), std::begin(kAnswerOptions), std::end(kAnswerOptions));
    std::vector<const char*> candidates;
    for (const char* option : all) {
        // An exact name wins at once, whatever candidates came before it, so a name that also
        // begins a longer one can still be given.
        if (name == option) return true;
        // The length test matters for a word such as "--=5", whose name is just "--" and would
        // otherwise begin every option. Words with a single dash never match and end as unknown
        // options.
        if (name.size() > 2 && name.compare(0, 2, "--") == 0 &&
            std::strncmp(option, name.c_str(), name.size()) == 0)
            candidates.push_back(option);
    }
    if (candidates.size() == 1) {
        // The full name replaces the short one, "--re" becoming "--record", so the code after this
        // compares full names only.
        name = candidates[0];
        return true;
    }
    if (candidates.empty()) {
        error = "unknown option " + name;
        return false;
    }
    error = "option " + name + " is ambiguous; it could be";
    for (size_t i = 0; i < candidates.size(); ++i)
        error += std::string(i == 0                       ? " "
                             : i + 1 == candidates.size() ? " or "
                                                          : ", ") +
                 candidates[i];
    return false;
}

// One option's value into the options; false with a message for a bad value.
bool takeValue(const std::string& name, const std::string& value, RenderOptions& options,
               std::string& error) {
    if (name == "--steps") {
        if (!parseCount(value, options.steps)) {
            error = "--steps needs a whole number of instructions, not '" + value + "'";
            return false;
        }
        // A separate flag marks the limit as given, because 0 is a valid number of steps and
        // cannot stand for no limit.
        options.limited = true;
    } else if (name == "--back") {
        // Whether K is at most N is left to checkCombination, since --steps may still follow.
        if (!parseCount(value, options.back)) {
            error = "--back needs a whole number of instructions, not '" + value + "'";
            return false;
        }
        options.goesBack = true;
    } else if (name == "--frames") {
        if (!parseCount(value, options.frames) || options.frames == 0) {
            error = "--frames needs a whole number of frames above 0, not '" + value + "'";
            return false;
        }
        options.framesLimited = true;
    } else if (name == "--scale") {
        // Read into 64 bits and checked there, so a huge number is refused and not cut down to a
        // small scale by the cast.
        uint64_t scale = 0;
        if (!parseCount(value, scale) || scale < 1 || scale > kMaxScale) {
            error = "--scale needs a whole number from 1 to 8, not '" + value + "'";
            return false;
        }
        options.scale = static_cast<int32_t>(scale);
    } else if (name == "--keys") {
        return parseKeyText(value, options.keys, error);
    } else if (name == "--mouse") {
        return parseMousePath(value, options.mouse, error);
    } else {
        // --out, --canvas and --record are what is left. They differ only in the ending they
        // demand and the path they fill.
        const bool animation = name == "--record";
        const char* ending = animation ? ".gif" : ".png";
        if (value.empty()) {
            error = name + " needs a file name";
            return false;
        }
        if (!endsWith(value, ending)) {
            error = name + " writes " + (animation ? "an animated GIF" : "a PNG") +
                    ": its file name must end in " + ending + ", not '" + value + "'";
            return false;
        }
        (name == "--out" ? options.picturePath
         : animation     ? options.recordPath
                         : options.canvasPath) = value;
        // Set and never cleared, so it makes no difference whether --virtual-clock is given too,
        // before or after.
        if (animation) options.virtualClock = true;
    }
    return true;
}

// What may not be combined: --check runs nothing, and two outputs cannot share a file.
bool checkCombination(const RenderOptions& o, size_t optionCount, std::string& error) {
    // The count includes --check itself but not the code file, so 1 means that it stands alone.
    if (o.check && optionCount > 1) {
        error = "--check takes only the code file";
        return false;
    }
    // The first test that holds gives the message. A missing --steps comes first, as K has nothing
    // to be compared with until N is given. K above N must be refused because main subtracts the
    // two as unsigned numbers: 10 and 3 give the target 7, while 10 and 12 would wrap to a huge
    // one. K equal to N is allowed and gives 0.
    if (o.goesBack) {
        // Going back rebuilds one moment; a recording, a frame limit or a trace follow the
        // whole run forward, which a moment does not have.
        const char* other = !o.limited              ? "needs --steps"
                            : o.back > o.steps      ? "cannot go back further than --steps"
                            : !o.recordPath.empty() ? "cannot be combined with --record"
                            : o.framesLimited       ? "cannot be combined with --frames"
                            : o.trace               ? "cannot be combined with --trace"
                                                    : nullptr;
        if (other != nullptr) {
            error = std::string("--back ") + other;
            return false;
        }
    }
    const std::string* outputs[] = {&o.picturePath, &o.canvasPath, &o.recordPath};
    // Compares each pair once. Outputs not asked for are empty and would equal each other, so they
    // are skipped.
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = i + 1; j < 3; ++j)
            if (!outputs[i]->empty() && *outputs[i] == *outputs[j]) {
                error = "two outputs are the same file " + *outputs[i];
                return false;
            }
    return true;
}

} // namespace

// The number of rows is worked out from the table, so adding an option there needs no change to a
// count here.
const CommandHelp kRenderHelp = {
    "korvane-render",
    "run a Korvane program without a window and save what it shows",
    "FILE [--steps N [--back K]] [--keys TEXT] [--mouse PATH] [--out PICTURE.png] [--canvas "
    "PICTURE.png] "
    "[--record ANIMATION.gif] [--scale N] [--frames N] [--virtual-clock] [--trace[=full]] | "
    "--check FILE",
    "korvane-render runs the Korvane program FILE with SDL's dummy drivers, so it needs no "
    "display. The run stops at the end instruction E, after the --steps limit, after the "
    "--frames limit, or when the program waits for a key that --keys no longer holds; then "
    "korvane-render saves the pictures asked for and prints one summary line, such as "
    "\"stopped: end at (4,0); instructions: 21; top: 0\".\n\n"
    "FILE - reads the program from standard input. Options go before or after FILE, as "
    "--opt VALUE or --opt=VALUE, and long options may be shortened to any prefix that names "
    "only one; -- ends them.",
    kRenderOptions,
    sizeof kRenderOptions / sizeof kRenderOptions[0],
    "0 when the run stops and its pictures are saved, or --check finds nothing; 1 after the "
    "menu's Exit, or when --check finds something; 2 with a one-line message for a missing "
    "or unreadable code file, a mistake in the options, or a picture that cannot be written.",
};

// Returns true early for help or version, even without a code file, so the caller must test those
// two before it uses the program's path. An error in an earlier word still wins: "--steps x
// --help" fails.
bool parseRenderOptions(int argc, const char* const* argv, RenderOptions& options,
                        std::string& error) {
    bool seenProgram = false, optionsEnded = false;
    std::vector<std::string> seen;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // A lone dash is too short to be an option, so it passes as the code file and means
        // standard input.
        const bool optionWord = !optionsEnded && word.size() > 1 && word[0] == '-';
        if (optionWord && word == "--") {
            optionsEnded = true; // what follows is a file name, even if it begins with a dash
            continue;
        }
        if (optionWord && word == "-h") {
            options.help = true;
            return true;
        }
        if (optionWord && word == "-V") {
            options.version = true;
            return true;
        }
        if (!optionWord) {
            if (seenProgram) {
                error = std::string("only one code file can be run, not also ") + argv[i];
                return false;
            }
            options.program = word;
            seenProgram = true;
            continue;
        }
        std::string name, value;
        const bool hasValue = splitOption(word, name, value);
        if (!resolveOptionName(name, error)) return false;
        if (name == "--help" || name == "--version") {
            if (hasValue) {
                error = name + " takes no value";
                return false;
            }
            (name == "--help" ? options.help : options.version) = true;
            return true;
        }
        // The search for repeats runs on full names, so "--st 5 --steps 6" is caught as well.
        const bool flag = isOneOf(name, kFlagOptions, std::size(kFlagOptions));
        for (const std::string& s : seen)
            if (s == name) {
                error = name + " is given twice";
                return false;
            }
        seen.push_back(name);
        if (flag) {
            // Only "full" is accepted after the sign; "--trace=" with nothing behind it is an
            // error. Full detail also turns the trace on, as the name is the same.
            const bool fullTrace = name == "--trace" && hasValue && value == "full";
            if (hasValue && !fullTrace) {
                error = name == "--trace" ? "--trace takes no value but full"
                                          : name + " takes no value";
                return false;
            }
            if (name == "--trace") options.trace = true;
            if (fullTrace) options.traceFull = true;
            if (name == "--virtual-clock") options.virtualClock = true;
            if (name == "--check") options.check = true;
            continue;
        }
        if (!hasValue) {
            // The next word is taken whatever it looks like, so "--keys -h" types the two
            // characters and does not ask for help. Advancing i keeps that word from being read
            // again as an option or a file.
            if (i + 1 >= argc) {
                error = name + " needs a value";
                return false;
            }
            value = argv[++i];
        }
        if (!takeValue(name, value, options, error)) return false;
    }
    if (!seenProgram) {
        error = "no code file given";
        return false;
    }
    return checkCombination(options, seen.size(), error);
}

// Points are appended as they are read, so those before a bad word stay in `path` on failure. A
// text of blanks alone gives no points and succeeds.
bool parseMousePath(const std::string& text, std::vector<MousePoint>& path, std::string& error) {
    const auto blank = [&](size_t i) { return std::isspace(static_cast<unsigned char>(text[i])); };
    size_t at = 0;
    while (at < text.size()) {
        if (blank(at)) {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < text.size() && !blank(end)) ++end;
        const std::string word = text.substr(at, end - at);
        at = end;
        // Two or three whole numbers between commas.
        uint64_t parts[3] = {0, 0, 0};
        size_t count = 0, start = 0;
        bool ok = true;
        // Goes on to the last comma even after a bad part. The test on count must come before
        // parts[count] is used: in "1,2,3,4" the fourth part clears ok without touching the array.
        // A comma at the end leaves an empty part, which parseCount refuses.
        for (;;) {
            const size_t comma = word.find(',', start);
            const std::string part =
                word.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            ok = ok && count < 3 && parseCount(part, parts[count]) && parts[count] <= 65535;
            ++count;
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        // parts[2] stays 0 when only two numbers are given, so "10,20" is a point with no button
        // held, and "10,20,5" holds left and right, 1 + 4.
        if (!ok || count < 2 || parts[2] > 7) {
            error = "--mouse needs words X,Y or X,Y,BUTTONS (0 to 65535, buttons 0 to 7), not '" +
                    word + "'";
            return false;
        }
        path.push_back(MousePoint{static_cast<int32_t>(parts[0]), static_cast<int32_t>(parts[1]),
                                  static_cast<uint8_t>(parts[2])});
    }
    return true;
}

std::string codeFileTooLong(const std::string& path) {
    return path + " is longer than 256 MiB, more than the loader reads";
}

// The order goes from the file to its contents: a file that could not be opened or read is
// reported as such before its length or layout is judged. checkFileLayout relies on this split,
// passing a CodeFile that carries only the problem and its error number, with the layout marked as
// loaded.
bool checkCodeFile(const std::string& path, const CodeFile& file, std::string& error) {
    switch (file.problem) {
    case FileProblem::none: break;
    case FileProblem::cannotOpen:
        // Uses the error number kept in the CodeFile, since errno itself may have changed after
        // the read.
        error = "cannot open " + path + ": " + std::strerror(file.error);
        return false;
    case FileProblem::notRegular: error = path + " is not a regular file"; return false;
    case FileProblem::cannotRead:
        error = "cannot read " + path + ": " + std::strerror(file.error);
        return false;
    }
    if (file.readCut) {
        error = codeFileTooLong(path);
        return false;
    }
    if (file.layout == LayoutResult::empty) {
        error = path + " is empty";
        return false;
    }
    if (file.layout == LayoutResult::emptyFirstLine) {
        error = path + " begins with an empty line, which gives the program no width";
        return false;
    }
    return true;
}

// Compares device and inode numbers, not names, so another spelling of the path, a symbolic link
// or a hard link to the code file is recognised.
bool pictureWouldOverwrite(const std::string& picturePath, const std::string& codePath) {
    struct stat picture, code;
    // A picture that does not exist yet cannot be the code file, so a failed stat answers false.
    if (stat(picturePath.c_str(), &picture) != 0 || stat(codePath.c_str(), &code) != 0)
        return false;
    return picture.st_dev == code.st_dev && picture.st_ino == code.st_ino;
}
