// The README gallery's animations: each is recorded again as scripts/gallery.sh records it, and
// must show the same frames with the same delays as the committed docs/gallery/NAME.gif, begin
// and end with the committed reference pictures, and keep the program's pace on the virtual
// clock. After a deliberate change, run scripts/gallery.sh and look at what it made.
#include "gif_reader.h"
#include "run_renderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace {

struct Recording {
    std::string name, steps, frames; // frames "-": the program ends by itself
    int intervalMs = 0;              // 0: not regular
    std::string mouse;               // the file of the --mouse path, "-" for none
};

void PrintTo(const Recording& r, std::ostream* os) {
    *os << r.name;
}

std::vector<Recording> readRecordings() {
    std::vector<Recording> list;
    std::ifstream in(KORVANE_SOURCE_DIR "/tests/examples/recordings.list");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] < 'a' || line[0] > 'z') continue;
        std::istringstream words(line);
        Recording r;
        std::string interval;
        words >> r.name >> r.steps >> r.frames >> interval >> r.mouse;
        r.intervalMs = interval == "-" ? 0 : std::stoi(interval);
        list.push_back(r);
    }
    return list;
}

// Exact where the picture has at most 256 colours; beyond that the frame's palette is a
// median cut, and each channel may be off by a little.
void expectSamePicture(const GifAnimation& a, size_t frame, const Picture& picture,
                       const std::string& what) {
    ASSERT_EQ(a.width, picture.width) << what;
    ASSERT_EQ(a.height, picture.height) << what;
    std::set<uint32_t> colours;
    for (uint32_t y = 0; y < a.height; ++y)
        for (uint32_t x = 0; x < a.width; ++x) colours.insert(picture.pixel(x, y));
    const int tolerance = colours.size() <= 256 ? 0 : 40;
    size_t differing = 0;
    for (uint32_t y = 0; y < a.height; ++y)
        for (uint32_t x = 0; x < a.width; ++x) {
            const uint32_t got = a.pixel(frame, x, y), want = picture.pixel(x, y);
            for (int shift = 0; shift <= 16; shift += 8)
                if (std::abs(int(got >> shift & 255) - int(want >> shift & 255)) > tolerance) {
                    ++differing;
                    break;
                }
        }
    EXPECT_EQ(differing, 0u) << what << " (" << colours.size() << " colours)";
}

class Gallery : public ::testing::TestWithParam<Recording> {};

TEST_P(Gallery, RecordingMatchesTheCommittedAnimationAndReferences) {
    const Recording& r = GetParam();
    ScratchFolder folder;
    std::vector<std::string> arguments{KORVANE_SOURCE_DIR "/examples/" + r.name + ".txt", "--steps",
                                       r.steps, "--record", "made.gif"};
    if (r.frames != "-") arguments.insert(arguments.end(), {"--frames", r.frames});
    if (r.mouse != "-") {
        std::ifstream file(KORVANE_SOURCE_DIR "/tests/examples/" + r.mouse);
        std::string path, word;
        while (file >> word) path += word + " ";
        arguments.insert(arguments.end(), {"--mouse", path});
    }
    const RendererRun run = runRenderer(arguments, folder);
    ASSERT_EQ(run.status, 0) << run.err;
    GifAnimation made, committed;
    std::string error;
    ASSERT_TRUE(readGif(folder.path + "/made.gif", made, error)) << error;
    const std::string gallery = KORVANE_SOURCE_DIR "/docs/gallery/" + r.name + ".gif";
    ASSERT_TRUE(readGif(gallery, committed, error)) << gallery << ": " << error;

    ASSERT_EQ(made.frames.size(), committed.frames.size()) << "run scripts/gallery.sh";
    ASSERT_EQ(made.width, committed.width);
    ASSERT_EQ(made.height, committed.height);
    for (size_t i = 0; i < made.frames.size(); ++i) {
        EXPECT_EQ(made.frames[i].delayCs, committed.frames[i].delayCs) << "frame " << i;
        EXPECT_TRUE(made.frames[i].pixels == committed.frames[i].pixels) << "frame " << i;
    }

    const std::string references = KORVANE_SOURCE_DIR "/tests/examples/reference/" + r.name;
    Picture first, last;
    ASSERT_TRUE(readPicture(references + "-first.png", first));
    ASSERT_TRUE(readPicture(references + "-last.png", last));
    // Frames shown less than 2 hundredths apart are merged, the later picture kept, so the
    // first frame is the program's first picture only in a recording paced more slowly.
    if (r.intervalMs >= 20) expectSamePicture(made, 0, first, "first frame");
    expectSamePicture(made, made.frames.size() - 1, last, "last frame");

    // Frames i and i + 1 are i and i + 1 intervals in: hundredths rounded so they add up.
    if (r.intervalMs > 0) {
        for (size_t i = 0; i + 1 < made.frames.size(); ++i) {
            const int start = (static_cast<int>(i) * r.intervalMs + 5) / 10;
            const int next = (static_cast<int>(i + 1) * r.intervalMs + 5) / 10;
            EXPECT_EQ(made.frames[i].delayCs, next - start) << "frame " << i;
        }
    }
    // Every delay is one that players honour, and the last frame keeps at least the pace of
    // the one before it, so the loop has no hitch.
    for (const GifFrameShown& frame : made.frames) EXPECT_GE(frame.delayCs, 2);
    if (made.frames.size() > 1) {
        EXPECT_GE(made.frames.back().delayCs, made.frames[made.frames.size() - 2].delayCs);
    }
}

INSTANTIATE_TEST_SUITE_P(Animations, Gallery, ::testing::ValuesIn(readRecordings()),
                         [](const ::testing::TestParamInfo<Recording>& info) {
                             return info.param.name;
                         });

} // namespace
