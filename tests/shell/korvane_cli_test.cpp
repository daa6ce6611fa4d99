// build/korvane run as a user runs it: --help and --version, a file named like them, an
// unknown option, a code file it cannot run, the message when there is no display or the
// display does not answer, and the installed default program.
#include "shell/default_program.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct CommandRun {
    int status = -1; // -1: still running after the time allowed, and killed
    std::string out, err;
};

struct Scratch {
    std::string path;
    Scratch() {
        char name[] = "/tmp/korvane-cli-XXXXXX";
        if (mkdtemp(name) != nullptr) path = name;
    }
    ~Scratch() {
        if (!path.empty() && std::system(("rm -rf '" + path + "'").c_str()) != 0) {
        }
    }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path + "/" + name, std::ios::binary) << bytes;
    }
};

// Runs build/korvane in `folder` with exactly the environment given, for at most `seconds`.
CommandRun runKorvane(const std::vector<std::string>& arguments, const Scratch& folder,
                      std::vector<std::string> environment, int seconds) {
    std::vector<std::string> words{KORVANE_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv, envp;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string outPath = folder.path + "/stdout.txt";
    const std::string errPath = folder.path + "/stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addchdir_np(&actions, folder.path.c_str());
    pid_t child = 0;
    CommandRun run;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    int status = 0;
    for (int waited = 0; waitpid(child, &status, WNOHANG) == 0; waited += 10) {
        if (waited >= seconds * 1000) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            status = -1;
            break;
        }
        usleep(10000);
    }
    if (status != -1 && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    const auto read = [](const std::string& path) {
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    run.out = read(outPath);
    run.err = read(errPath);
    return run;
}

const std::vector<std::string> kHeadless{"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};

TEST(KorvaneCommand, HelpAndVersionAnswerAndExit) {
    Scratch folder;
    for (const char* option : {"--help", "-h"}) {
        const CommandRun help = runKorvane({option}, folder, kHeadless, 20);
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind("Usage: korvane [FILE | --help | --version]\n", 0), 0u)
            << help.out;
        EXPECT_NE(help.out.find("\nReport bugs to "), std::string::npos) << help.out;
    }
    for (const char* option : {"--version", "-V"}) {
        const CommandRun version = runKorvane({option}, folder, kHeadless, 20);
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out.rfind("korvane " KORVANE_VERSION "\n"
                                    "Copyright (c) 2026 The Korvane authors\n"
                                    "License MIT: ",
                                    0),
                  0u)
            << version.out;
    }
}

// An unknown option is one line and the pointer to --help, status 2, and no window; a file
// of that name is still run.
TEST(KorvaneCommand, AnUnknownOptionIsOneLineAndStatusTwo) {
    Scratch folder;
    const CommandRun run = runKorvane({"--fast"}, folder, kHeadless, 20);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "korvane: unknown option --fast\n"
                       "Try 'korvane --help' for more information.\n");
    EXPECT_EQ(run.out, "");
    folder.write("--fast", "E");
    const CommandRun file = runKorvane({"--fast"}, folder, kHeadless, 1);
    EXPECT_EQ(file.status, -1) << file.err;
    EXPECT_EQ(file.err, "");
}

// The window shows the loader's message and waits; the terminal gets one line as well. A good
// program prints nothing at all.
TEST(KorvaneCommand, ACodeFileThatCannotRunIsNotedOnStandardError) {
    Scratch folder;
    folder.write("empty.txt", "");
    folder.write("good.txt", "12+E");
    const struct {
        const char* file;
        std::string err;
    } cases[] = {
        {"missing.txt", "korvane: cannot open missing.txt: No such file or directory\n"},
        {"empty.txt", "korvane: empty.txt is empty\n"},
        {".", "korvane: . is not a regular file\n"},
        {"good.txt", ""},
        {"-", ""}, // standard input, here empty: the window says so
    };
    for (const auto& c : cases) {
        const CommandRun run = runKorvane({c.file}, folder, kHeadless, 1);
        EXPECT_EQ(run.status, -1) << c.file << ": the window stays open";
        EXPECT_EQ(run.err, c.err) << c.file;
        EXPECT_EQ(run.out, "") << c.file;
    }
}

// The first argument names the code file first: a file called --help is run, in a window
// that stays open until the test stops it.
TEST(KorvaneCommand, AFileNamedLikeAnOptionIsRun) {
    Scratch folder;
    folder.write("--help", "E");
    const CommandRun run = runKorvane({"--help"}, folder, kHeadless, 1);
    EXPECT_EQ(run.status, -1);
    EXPECT_EQ(run.out, "");
}

TEST(KorvaneCommand, NoDisplayAndNoDriverIsOneLineAndStatusOne) {
    Scratch folder;
    folder.write("program.txt", "E");
    const CommandRun run = runKorvane({"program.txt"}, folder, {"HOME=/tmp"}, 20);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Unable to init SDL: no display is available (DISPLAY is not set; "
                       "SDL_VIDEODRIVER chooses a video driver)\n");
    EXPECT_EQ(run.out, "");
}

// A DISPLAY whose server does not answer (a stale one after an ssh session) is a failed start,
// not a window drawn as text art into the terminal by SDL's fallback drivers.
TEST(KorvaneCommand, ADisplayThatDoesNotAnswerIsOneLineAndStatusOne) {
    Scratch folder;
    folder.write("program.txt", "12+RE");
    int number = 149;
    struct stat info;
    while (stat(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), &info) == 0) ++number;
    const CommandRun run = runKorvane({"program.txt"}, folder,
                                      {"HOME=/tmp", "DISPLAY=:" + std::to_string(number)}, 20);
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_EQ(run.err.rfind("Unable to init SDL: ", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_EQ(run.out, "");
}

TEST(KorvaneCommand, AChosenDriverIsObeyedWithoutADisplay) {
    Scratch folder;
    folder.write("program.txt", "E");
    const CommandRun run = runKorvane({"program.txt"}, folder, kHeadless, 1);
    EXPECT_EQ(run.status, -1) << run.out; // running until stopped
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
}

// korvane.txt in the current folder first, then the one installed beside the program, found
// from the program's own path.
TEST(DefaultProgram, CurrentFolderThenTheInstalledCopy) {
    Scratch root;
    ASSERT_EQ(mkdir((root.path + "/bin").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((root.path + "/share").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((root.path + "/share/korvane").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((root.path + "/work").c_str(), 0755), 0);
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir((root.path + "/work").c_str()), 0);
    const std::string executable = root.path + "/bin/korvane";
    EXPECT_EQ(findDefaultProgram(executable), "korvane.txt"); // neither: the loader reports it
    root.write("share/korvane/korvane.txt", "E");
    EXPECT_EQ(findDefaultProgram(executable), root.path + "/bin/../share/korvane/korvane.txt");
    root.write("work/korvane.txt", "E");
    EXPECT_EQ(findDefaultProgram(executable), "korvane.txt");
    ASSERT_EQ(chdir(previous), 0);
}

} // namespace
