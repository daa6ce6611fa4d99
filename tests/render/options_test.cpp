// The renderer's command line, the key text of --keys, and the checks on the code file.
#include "render/key_text.h"
#include "render/options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace {

// Calls the option parser, the mouse path and key text readers and the code file check directly,
// without starting the renderer. Command lines go through one helper, which puts a program name in
// front as argv[0] and passes pointers into its own copy of the words. That copy is gone when the
// helper returns, so the options read afterwards must hold their own text. Refusals are recognised
// by a false result, mostly with a fragment of the message.
bool parse(std::vector<std::string> words, RenderOptions& options, std::string& error) {
    words.insert(words.begin(), "korvane-render");
    std::vector<const char*> argv;
    // The pointers are taken only after the program name is inserted, because growing the vector
    // could move the strings and leave earlier pointers dangling.
    for (const std::string& w : words) argv.push_back(w.c_str());
    // No null pointer ends this argv, unlike the one main receives, so the count is the parser's
    // only end mark.
    return parseRenderOptions(static_cast<int>(argv.size()), argv.data(), options, error);
}

TEST(RenderOptions, ReadsEveryOptionInEitherForm) {
    RenderOptions o;
    std::string error;
    ASSERT_TRUE(parse(
        {"--steps", "18446744073709551615", "prog.txt", "--keys=ab", "--out", "p.png", "--trace"},
        o, error))
        << error;
    EXPECT_EQ(o.program, "prog.txt");
    EXPECT_TRUE(o.limited);
    // The largest 64-bit value, 2^64 - 1, is still a valid limit. One more, 18446744073709551616,
    // is among the refused command lines below.
    EXPECT_EQ(o.steps, UINT64_MAX);
    ASSERT_EQ(o.keys.size(), 2u);
    EXPECT_EQ(o.picturePath, "p.png");
    EXPECT_TRUE(o.trace);

    RenderOptions plain;
    ASSERT_TRUE(parse({"prog.txt"}, plain, error));
    // A separate flag tells whether a limit was given, since no step number is left over to mean
    // "none".
    EXPECT_FALSE(plain.limited);
    EXPECT_TRUE(plain.picturePath.empty());
    EXPECT_FALSE(plain.trace);

    // After "--" a code file may begin with a dash.
    RenderOptions dashed;
    ASSERT_TRUE(parse({"--trace", "--", "-odd.txt"}, dashed, error)) << error;
    EXPECT_EQ(dashed.program, "-odd.txt");
    EXPECT_TRUE(dashed.trace);
}

// As GNU's getopt_long: a prefix that names one long option stands for it, and a lone "-"
// is a file name (standard input), before or after --check.
TEST(RenderOptions, TakesUnambiguousPrefixesAndTheStandardInput) {
    std::string error;
    RenderOptions o;
    // --st fits only --steps, whereas --s would fit --scale too; likewise --vir avoids --version.
    // The number has more digits than any 64-bit value but is only 5, so overflow must be judged
    // by value, not by length.
    ASSERT_TRUE(parse({"--st=000000000000000000000000000005", "--tr=full", "--vir", "-"}, o, error))
        << error;
    EXPECT_EQ(o.steps, 5u);
    EXPECT_TRUE(o.traceFull);
    EXPECT_TRUE(o.virtualClock);
    EXPECT_EQ(o.program, "-");

    RenderOptions check;
    ASSERT_TRUE(parse({"--check", "-"}, check, error)) << error;
    EXPECT_TRUE(check.check);
    EXPECT_EQ(check.program, "-");

    const struct {
        std::vector<std::string> words;
        bool help, version;
    } answers[] = {
        {{"-h"}, true, false}, {{"--he"}, true, false},   {{"a.txt", "--help"}, true, false},
        {{"-V"}, false, true}, {{"--vers"}, false, true}, {{"--version", "-x"}, false, true},
    };
    for (const auto& a : answers) {
        RenderOptions answer;
        // Help and version succeed without a code file, which is otherwise an error. In the last
        // row even the unknown -x after --version is not refused.
        ASSERT_TRUE(parse(a.words, answer, error)) << a.words[0] << ": " << error;
        EXPECT_EQ(answer.help, a.help) << a.words[0];
        EXPECT_EQ(answer.version, a.version) << a.words[0];
    }
}

// Words separated by any white space, as in a mouse path kept in a file of several lines.
TEST(RenderOptions, ReadsAMousePathAcrossLines) {
    std::vector<MousePoint> path;
    std::string error;
    // Spaces, tabs and line ends all separate points, also at both ends and in runs, so this text
    // gives three points and no empty ones.
    ASSERT_TRUE(parseMousePath("\n 1,2\n3,4,1\t\r\n 5,6 \n", path, error)) << error;
    ASSERT_EQ(path.size(), 3u);
    EXPECT_EQ(path[1].x, 3);
    EXPECT_EQ(path[1].y, 4);
    EXPECT_EQ(path[1].buttons, 1);
    EXPECT_EQ(path[2].x, 5);
}

TEST(RenderOptions, ReadsThePictureAndRecordingOptions) {
    RenderOptions o;
    std::string error;
    // The capitals in c.PNG show that the ending is matched without regard to case.
    ASSERT_TRUE(
        parse({"prog.txt", "--canvas", "c.PNG", "--record=a.gif", "--scale", "8", "--frames", "3"},
              o, error))
        << error;
    EXPECT_EQ(o.canvasPath, "c.PNG");
    EXPECT_EQ(o.recordPath, "a.gif");
    EXPECT_EQ(o.scale, 8);
    EXPECT_TRUE(o.framesLimited);
    EXPECT_EQ(o.frames, 3u);
    EXPECT_TRUE(o.virtualClock) << "recording turns the virtual clock on";

    RenderOptions plain;
    ASSERT_TRUE(parse({"prog.txt", "--out", "w.png"}, plain, error));
    EXPECT_EQ(plain.scale, 1);
    // Saving a picture leaves the clock alone; of these two command lines only the one with
    // --record switches it.
    EXPECT_FALSE(plain.virtualClock);
    EXPECT_FALSE(plain.framesLimited);

    RenderOptions check;
    ASSERT_TRUE(parse({"--check", "prog.txt"}, check, error));
    EXPECT_TRUE(check.check);
}

TEST(RenderOptions, RefusesBadCommandLines) {
    const struct {
        std::vector<std::string> words;
        const char* message;
    } cases[] = {
        {{}, "no code file given"},
        {{"a.txt", "b.txt"}, "only one code file"},
        {{"--", "a.txt", "--trace"}, "only one code file"}, // no options after "--"
        {{"a.txt", "-x"}, "unknown option -x"},
        {{"a.txt", "--colour=red"}, "unknown option --colour"},
        {{"a.txt", "--out"}, "--out needs a value"},
        {{"a.txt", "--out="}, "--out needs a file name"},
        {{"a.txt", "--steps", ""}, "whole number"},
        {{"a.txt", "--steps", "1e6"}, "whole number"},
        {{"a.txt", "--steps", "18446744073709551616"}, "whole number"},
        {{"a.txt", "--keys", "a", "--keys", "b"}, "--keys is given twice"},
        {{"a.txt", "--keys", "\\"}, "lone backslash"},
        {{"a.txt", "--out", ".png"}, "must end in .png"},
        {{"a.txt", "--record", "a.GIF.txt"}, "must end in .gif"},
        {{"a.txt", "--scale", "0"}, "from 1 to 8"},
        {{"a.txt", "--frames", "x"}, "above 0"},
        {{"a.txt", "--virtual-clock", "--virtual-clock"}, "given twice"},
        {{"a.txt", "--mouse", "1"}, "X,Y or X,Y,BUTTONS"},
        {{"a.txt", "--mouse", "1,2,8"}, "X,Y or X,Y,BUTTONS"},
        {{"a.txt", "--mouse", "1,2,3,4"}, "X,Y or X,Y,BUTTONS"},
        {{"a.txt", "--mouse", "65536,0"}, "X,Y or X,Y,BUTTONS"},
        {{"a.txt", "--mouse", "1,2\n3"}, "not '3'"},
        {{"a.txt", "--s", "5"}, "option --s is ambiguous; it could be --steps or --scale"},
        {{"a.txt", "--c=x.png"}, "it could be --canvas or --check"},
        {{"a.txt", "--v"}, "it could be --virtual-clock or --version"},
        {{"a.txt", "--stepsx=5"}, "unknown option --stepsx"},
        {{"a.txt", "--help=x"}, "--help takes no value"},
        {{"a.txt", "--st", "5", "--steps", "6"}, "--steps is given twice"},
    };
    // Each row starts from fresh options, so "given twice" can only come from repeats within one
    // command line. The last row shows that repeats are counted after prefixes are resolved: --st
    // and --steps are the same option.
    for (const auto& c : cases) {
        RenderOptions o;
        std::string error;
        EXPECT_FALSE(parse(c.words, o, error)) << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(KeyText, TypesCharactersAndEscapes) {
    const struct {
        const char* text;
        std::vector<std::pair<int32_t, uint16_t>> keys; // key code, character
    } cases[] = {
        {"", {}},
        {"a1 ", {{'a', 'a'}, {'1', '1'}, {' ', ' '}}},
        {"Z", {{'z', 'Z'}}}, // the letter's own key, the capital as its character
        {"\\n\\b\\t\\e\\\\", {{13, 13}, {8, 8}, {9, 9}, {27, 27}, {'\\', '\\'}}},
        {"\xc3\xa9", {{0, 0xE9}}}, // UTF-8 e acute: no key code of its own
        {"\xe2\x82\xac!", {{0, 0x20AC}, {'!', '!'}}},
        {"\xf0\x9f\x98\x80", {{0, 0}}}, // beyond 16 bits: a key that types nothing
    };
    // The UTF-8 rows decode by joining payload bits: C3 A9 gives 3 * 64 + 0x29 = 0xE9. F0 9F 98 80
    // gives 0x1F600, which does not fit the 16-bit character, yet it still yields one key, with 0
    // for both fields.
    for (const auto& c : cases) {
        std::vector<ScriptedKey> keys;
        std::string error;
        ASSERT_TRUE(parseKeyText(c.text, keys, error)) << c.text << ": " << error;
        // Stops the test on a wrong count, since the loop below indexes the expected keys by the
        // size of the parsed ones.
        ASSERT_EQ(keys.size(), c.keys.size()) << c.text;
        for (size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(keys[i].key, c.keys[i].first) << c.text << " key " << i;
            EXPECT_EQ(keys[i].character, c.keys[i].second) << c.text << " key " << i;
        }
    }
}

// Escapes are case-sensitive, so \N fails where \n works. The byte rows cover FF, which UTF-8
// never uses, a lead byte with nothing or a plain character after it, a continuation byte on its
// own, and C0 AF, an overlong form of '/'.
TEST(KeyText, RefusesBadEscapesAndBrokenUtf8) {
    for (const char* text :
         {"\\", "ab\\", "\\x", "\\N", "\xff", "\xc3", "\x80", "\xc3(", "\xc0\xaf"}) {
        std::vector<ScriptedKey> keys;
        std::string error;
        EXPECT_FALSE(parseKeyText(text, keys, error)) << text;
        EXPECT_FALSE(error.empty());
    }
}

TEST(CodeFileCheck, AcceptsOnlyFilesTheLoaderRunsWithoutANotice) {
    char folder[] = "/tmp/korvane-options-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the template has to be a writable array and
    // not a string literal.
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string base = folder;
    // The stream is a temporary that closes at the end of its statement, so the bytes are in the
    // file before the path is returned. The files come into being while the table below is built.
    const auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream(base + "/" + name, std::ios::binary) << bytes;
        return base + "/" + name;
    };
    const struct {
        std::string path;
        bool ok;
        const char* message;
    } cases[] = {
        {write("good.txt", "12+E\n"), true, ""},
        {write("space-first.txt", " E"), true, ""},
        {write("empty.txt", ""), false, "is empty"},
        {write("newline-first.txt", "\nE"), false, "begins with an empty line"},
        {write("tab-first.txt", "\tE"), false, "begins with an empty line"},
        {base + "/missing.txt", false, "cannot open"},
        {"", false, "cannot open"},
        {base, false, "is not a regular file"},
    };
    for (const auto& c : cases) {
        std::string error;
        // The result of the read goes straight into the check, so a path that cannot be opened is
        // also reported there. These checks do not end the test early, which lets the clean-up
        // below run.
        EXPECT_EQ(checkCodeFile(c.path, readCodeFile(c.path, false), error), c.ok) << c.path;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.path << ": " << error;
    }
    for (const char* name :
         {"good.txt", "space-first.txt", "empty.txt", "newline-first.txt", "tab-first.txt"})
        std::remove((base + "/" + name).c_str());
    // rmdir removes only an empty folder, so every file written above has to be deleted first; a
    // new row that writes a file needs its name in that list.
    rmdir(folder);
}

} // namespace
