// The windowed shell tests' fixture.
#include "shell_fixture.h"

#include "interp/cycle.h"
#include "interp/machine.h"
#include "media/test_input.h"
#include "shell/loader.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <unistd.h>

// Gives a test a reset interpreter, cleared input and a new temporary directory, then undoes the
// script, input and directory afterwards. SetUp changes the machine fields after resetInterpreter,
// so the reset cannot overwrite them, and writeFile relies on dir being set.
void ShellTest::SetUp() {
    installCoreInstructions();
    resetInterpreter();
    machine.iw = 1;
    machine.ih = 1;
    machine.quitRequested = 0;
    resetInput();
    overrideKeyTable();
    setScript({});
    char pattern[] = "/tmp/korvane-shell-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
}

void ShellTest::TearDown() {
    setScript({});
    resetInput();
    if (DIR* d = opendir(dir.c_str())) {
        // Skipping names that start with a dot passes over "." and "..". rmdir needs an empty
        // directory, so test files need other names.
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') std::remove((dir + "/" + e->d_name).c_str());
        closedir(d);
    }
    rmdir(dir.c_str());
}

std::string ShellTest::writeFile(const std::string& name, const std::string& content) {
    const std::string path = dir + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        ADD_FAILURE() << "cannot write " << path;
        return path;
    }
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
    return path;
}
