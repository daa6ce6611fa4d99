// The renderer's outputs under hostile conditions: a path that is not a regular file, a disk
// that fills while a picture is written, and a signal during the run. An old picture is never
// destroyed, no piece of a new one is left, and a failure says the system's reason.
#include "gif_reader.h"
#include "render_child.h"

#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace {

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// The hidden files of the folder: what a temporary file left behind would be.
std::vector<std::string> hiddenFiles(const ScratchFolder& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.path.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && name[0] == '.') names.push_back(name);
    }
    closedir(dir);
    return names;
}

struct NotAFileCase {
    const char* name;
    const char* option;
    const char* path;
    void (*make)(const std::string& path);
    const char* says;
};

void PrintTo(const NotAFileCase& c, std::ostream* os) {
    *os << c.name;
}

void makeFifo(const std::string& path) {
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
}
void linkToNull(const std::string& path) {
    ASSERT_EQ(symlink("/dev/null", path.c_str()), 0);
}
void linkToFull(const std::string& path) {
    ASSERT_EQ(symlink("/dev/full", path.c_str()), 0);
}
void makeFolder(const std::string& path) {
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
}

class RendererOutputNotAFile : public ::testing::TestWithParam<NotAFileCase> {};

// A FIFO as an output used to block the run before it started, waiting for a reader; a link
// to /dev/full was refused without a reason. Each is refused at once, before the run.
TEST_P(RendererOutputNotAFile, IsRefusedBeforeTheRun) {
    const NotAFileCase& c = GetParam();
    ScratchFolder folder;
    const std::string program = folder.write("program.txt", "12+E");
    c.make(folder.path + "/" + c.path);
    RenderChild child = startRenderChild({program, c.option, c.path}, folder);
    const ChildEnd end = waitForRenderChild(child, 20);
    EXPECT_FALSE(end.killed) << "the renderer blocked on " << c.path;
    EXPECT_EQ(end.run.status, 2);
    EXPECT_EQ(end.run.err, std::string("korvane-render: cannot write ") + c.path + ": it is " +
                               c.says + ", and pictures are written only to regular files\n");
    EXPECT_EQ(end.run.out, "");
    EXPECT_EQ(hiddenFiles(folder), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Renderer, RendererOutputNotAFile,
    ::testing::Values(NotAFileCase{"Fifo", "--record", "f.gif", makeFifo, "a FIFO"},
                      NotAFileCase{"LinkToNull", "--out", "null.png", linkToNull, "a device"},
                      NotAFileCase{"LinkToFull", "--canvas", "full.png", linkToFull, "a device"},
                      NotAFileCase{"Folder", "--out", "d.png", makeFolder, "a folder"}),
    [](const ::testing::TestParamInfo<NotAFileCase>& info) { return info.param.name; });

struct OutputCase {
    const char* name;
    const char* option;
    const char* path;
};

void PrintTo(const OutputCase& c, std::ostream* os) {
    *os << c.name;
}

class RendererOutputWrite : public ::testing::TestWithParam<OutputCase> {};

// On a full disk the picture used to be written over the old one and cut short ("Write
// Error", an 8 KiB piece of a PNG left). The old file stays whole now, and the message names
// the reason. A file size limit of 64 bytes stands for the full disk.
TEST_P(RendererOutputWrite, AFullDiskKeepsTheOldFileAndSaysWhy) {
    const OutputCase& c = GetParam();
    ScratchFolder folder;
    const std::string program = folder.write("program.txt", "12+E");
    const ChildEnd first = runRenderChild({program, c.option, c.path}, folder);
    ASSERT_EQ(first.run.status, 0) << first.run.err;
    const std::string old = contents(folder.path + "/" + c.path);
    ASSERT_GT(old.size(), 64u);

    ChildSetup fullDisk;
    fullDisk.fileSizeLimit = 64;
    const ChildEnd full = runRenderChild({program, c.option, c.path}, folder, fullDisk);
    EXPECT_EQ(full.run.status, 2);
    EXPECT_EQ(full.run.err,
              std::string("korvane-render: cannot write ") + c.path + ": File too large\n");
    EXPECT_EQ(contents(folder.path + "/" + c.path), old);
    EXPECT_EQ(hiddenFiles(folder), std::vector<std::string>{});
}

// Runs the case's output over an old file holding "old" with the given permissions.
ChildEnd runOverOldFile(const ScratchFolder& folder, const OutputCase& c, mode_t mode,
                        std::string& target) {
    const std::string program = folder.write("program.txt", "12+E");
    target = folder.write(c.path, "old");
    EXPECT_EQ(chmod(target.c_str(), mode), 0);
    return runRenderChild({program, c.option, c.path}, folder);
}

// A picture replaces the old file with the old file's permissions, and a new one gets those
// of any new file.
TEST_P(RendererOutputWrite, AReplacedFileKeepsItsPermissions) {
    const OutputCase& c = GetParam();
    ScratchFolder folder;
    std::string target;
    const ChildEnd run = runOverOldFile(folder, c, 0640, target);
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    struct stat info;
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_NE(contents(target), "old");
}

// Renaming over the target would replace a file its owner made read-only, which writing into
// it never did: such a file is refused with the system's reason and kept. (Root may write any
// file, so this is seen only by other users.)
TEST_P(RendererOutputWrite, AReadOnlyFileIsKept) {
    const OutputCase& c = GetParam();
    ScratchFolder folder;
    std::string target;
    const ChildEnd run = runOverOldFile(folder, c, 0444, target);
    if (access(target.c_str(), W_OK) == 0) GTEST_SKIP() << "this user may write any file";
    EXPECT_EQ(run.run.status, 2);
    EXPECT_EQ(run.run.err,
              std::string("korvane-render: cannot write ") + c.path + ": Permission denied\n");
    EXPECT_EQ(contents(target), "old");
    EXPECT_EQ(hiddenFiles(folder), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Renderer, RendererOutputWrite,
                         ::testing::Values(OutputCase{"Window", "--out", "keep.png"},
                                           OutputCase{"Canvas", "--canvas", "keep.png"},
                                           OutputCase{"Recording", "--record", "keep.gif"}),
                         [](const ::testing::TestParamInfo<OutputCase>& info) {
                             return info.param.name;
                         });

class RendererOutputSignal : public ::testing::TestWithParam<int> {};

// Starts an endless run with an old picture and a new recording, and waits until its outputs'
// temporary files are there: the signal then comes while it starts up or runs.
RenderChild startEndlessRun(const ScratchFolder& folder) {
    const std::string program = folder.write("endless.txt", "  ");
    folder.write("keep.png", "the old picture");
    RenderChild child =
        startRenderChild({program, "--out", "keep.png", "--record", "new.gif"}, folder);
    for (int i = 0; i < 2000 && hiddenFiles(folder).size() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return child;
}

bool isWholePicture(const std::string& path) {
    Picture picture;
    return readPicture(path, picture) && picture.width == 256 && picture.height == 256;
}

bool isWholeAnimation(const std::string& path) {
    GifAnimation animation;
    std::string error;
    return readGif(path, animation, error) && !animation.frames.empty();
}

struct DanglingLinkCase {
    const char* name;
    const char* link;   // the output named on the command line
    const char* points; // what it points at (unused when the test makes the link itself)
    const char* lands;  // the picture written, or nullptr when the run must refuse
};

void PrintTo(const DanglingLinkCase& c, std::ostream* os) {
    *os << c.name;
}

class RendererOutputDanglingLink : public ::testing::TestWithParam<DanglingLinkCase> {};

// A link to a name not yet taken used to be replaced by a plain file, so the link was lost and
// nothing was written where it pointed. The link is kept and the picture goes where it points,
// as opening it to write would do.
TEST_P(RendererOutputDanglingLink, KeepsTheLinkAndWritesWhereItPoints) {
    const DanglingLinkCase& c = GetParam();
    ScratchFolder folder;
    const std::string program = folder.write("program.txt", "12+E");
    ASSERT_EQ(mkdir((folder.path + "/sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink("sub/hop.png", (folder.path + "/chain.png").c_str()), 0);
    ASSERT_EQ(symlink("../new.png", (folder.path + "/sub/hop.png").c_str()), 0);
    const std::string link = folder.path + "/" + c.link;
    // A target that starts with a slash is taken from the scratch folder, as an absolute path.
    const std::string points = c.points[0] == '/' ? folder.path + c.points : c.points;
    if (!exists(link)) {
        ASSERT_EQ(symlink(points.c_str(), link.c_str()), 0);
    }
    const ChildEnd end = runRenderChild({program, "--out", c.link}, folder);
    struct stat info;
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << c.link << " was replaced";
    if (c.lands != nullptr) {
        EXPECT_EQ(end.run.status, 0) << end.run.err;
        EXPECT_TRUE(isWholePicture(folder.path + "/" + c.lands));
    } else {
        EXPECT_EQ(end.run.status, 2);
        EXPECT_EQ(end.run.err, std::string("korvane-render: cannot write ") + c.link +
                                   ": No such file or directory\n");
    }
    EXPECT_EQ(hiddenFiles(folder), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Renderer, RendererOutputDanglingLink,
    ::testing::Values(DanglingLinkCase{"Beside", "link.png", "new.png", "new.png"},
                      DanglingLinkCase{"FromASubFolder", "sub/up.png", "../new.png", "new.png"},
                      DanglingLinkCase{"Absolute", "abs.png", "/sub/abs.png", "sub/abs.png"},
                      DanglingLinkCase{"ThroughAnotherLink", "chain.png", "", "new.png"},
                      DanglingLinkCase{"IntoAMissingFolder", "lost.png", "gone/new.png", nullptr}),
    [](const ::testing::TestParamInfo<DanglingLinkCase>& info) { return info.param.name; });

// A hang-up during the run used to leave every output named as an empty file. A signal now
// stops the run as a window close does (and as an interrupt did without outputs): the
// pictures are written whole, and no temporary file is left.
TEST_P(RendererOutputSignal, StopsTheRunWithItsFilesWhole) {
    ScratchFolder folder;
    RenderChild child = startEndlessRun(folder);
    ASSERT_GT(child.pid, 0);
    kill(child.pid, GetParam());
    const ChildEnd end = waitForRenderChild(child, 20);
    EXPECT_FALSE(end.killed);
    EXPECT_EQ(end.run.status, 0) << end.run.err;
    EXPECT_EQ(end.run.out.rfind("stopped: window closed at (", 0), 0u) << end.run.out;
    EXPECT_TRUE(isWholePicture(folder.path + "/keep.png"));
    EXPECT_TRUE(isWholeAnimation(folder.path + "/new.gif"));
    EXPECT_EQ(hiddenFiles(folder), std::vector<std::string>{});
}

// A second signal does not wait for the run: whenever it comes, each output is either as it
// was before the run or whole, and no temporary file is left.
TEST_P(RendererOutputSignal, ASecondSignalLeavesEachFileOldOrWhole) {
    ScratchFolder folder;
    RenderChild child = startEndlessRun(folder);
    ASSERT_GT(child.pid, 0);
    kill(child.pid, GetParam());
    kill(child.pid, GetParam());
    const ChildEnd end = waitForRenderChild(child, 20);
    EXPECT_FALSE(end.killed);
    EXPECT_TRUE(end.signal == GetParam() || end.run.status == 0) << end.run.err;
    const std::string keep = folder.path + "/keep.png";
    EXPECT_TRUE(contents(keep) == "the old picture" || isWholePicture(keep));
    const std::string recording = folder.path + "/new.gif";
    EXPECT_TRUE(!exists(recording) || isWholeAnimation(recording));
    EXPECT_EQ(hiddenFiles(folder), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Renderer, RendererOutputSignal, ::testing::Values(SIGHUP, SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == SIGHUP   ? "HangUp"
                                    : info.param == SIGINT ? "Interrupt"
                                                           : "Terminate";
                         });

} // namespace
