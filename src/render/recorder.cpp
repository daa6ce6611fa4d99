// The recorder sits on the screen layer's display hook, which runs after every push of the
// surface to the window, so it sees exactly what a window would show, shell text included.
#include "render/recorder.h"

#include "interp/checkpoints.h"
#include "media/events.h"
#include "media/screen.h"
#include "media/test_input.h"
#include "render/finish.h"
#include "render/gif_writer.h"

#include <cstdio>
#include <cstring>

namespace {

// The single instance below serves the display hook, the checkpoint functions and lastWindowShown,
// so startRecorder must run before any of them has something to work on.
struct Recorder {
    RecorderSettings settings;
    uint64_t shown;
    std::vector<uint32_t> window;
    int32_t width, height;
};

Recorder recorder;

// Pixels and size are taken together, so width and height keep describing the copy even if the
// screen changes size between frames.
void keepWindow() {
    captureScreen(recorder.window);
    recorder.width = screenWidth;
    recorder.height = screenHeight;
}

void moveMouse() {
    const std::vector<MousePoint>& path = recorder.settings.mouse;
    // The frame count is the index: path[0] applies at the start, path[1] once the first frame is
    // shown. Past the last point nothing is overridden any more, so the mouse stays there.
    if (recorder.shown < path.size()) {
        const MousePoint& p = path[recorder.shown];
        overrideMouse(p.x, p.y, p.buttons);
    }
}

// The one line that says why a recording stopped by itself, and how much of the program's
// time it holds.
void stopNotice() {
    char limit[64];
    switch (gifLimitReached()) {
    case GifLimit::frames:
        std::snprintf(limit, sizeof limit, "has %llu frames",
                      static_cast<unsigned long long>(GifLimits{}.frames));
        break;
    case GifLimit::pixels:
        std::snprintf(limit, sizeof limit, "has %llu pixels of frames, enlarged",
                      static_cast<unsigned long long>(GifLimits{}.pixels));
        break;
    default:
        std::snprintf(limit, sizeof limit, "holds %llu MiB of frames",
                      static_cast<unsigned long long>(GifLimits{}.memory >> 20));
    }
    const uint64_t ms = gifRecordedMs();
    std::fprintf(stderr,
                 "korvane-render: the recording %s, so the run stops here, %llu.%02llu s into "
                 "the program's time; --frames or --steps end it sooner\n",
                 limit, static_cast<unsigned long long>(ms / 1000),
                 static_cast<unsigned long long>(ms % 1000 / 10));
}

void frameShown() {
    // Counted before the mouse moves, so the program gets the next point for the frame it is about
    // to draw.
    ++recorder.shown;
    moveMouse();
    if (recorder.settings.record || recorder.settings.keepWindow) keepWindow();
    if (recorder.settings.record) {
        addGifFrame(recorder.window.data(), recorder.width, recorder.height, getTicks());
        if (gifFull()) {
            stopNotice();
            finishRender(StopReason::frames);
        }
    }
    // Checked after the frame is recorded, so with a limit of 3 the third frame is still in the
    // GIF.
    if (recorder.settings.limited && recorder.shown >= recorder.settings.frames)
        finishRender(StopReason::frames);
}

} // namespace

void startRecorder(const RecorderSettings& settings) {
    recorder = Recorder{settings, 0, {}, 0, 0};
    // Taken before any frame is shown, so lastWindowShown has a picture even for a run that shows
    // none.
    keepWindow();
    moveMouse();
    if (settings.record) startGif(settings.scale);
    const bool follow =
        settings.record || settings.keepWindow || settings.limited || !settings.mouse.empty();
    setDisplayHook(follow ? frameShown : nullptr);
}

namespace {

// A checkpoint's copy of the recorder: the frames shown and the window as last shown.
struct RecorderHead {
    uint64_t shown;
    int32_t width, height;
};

// The layout is the head, then the pixels: a 640 x 480 window takes its 1228800 bytes after the
// head. The settings are left out, as they don't change during a run.
void saveRecorder(std::vector<uint8_t>& bytes) {
    const RecorderHead head{recorder.shown, recorder.width, recorder.height};
    const size_t pictureBytes = recorder.window.size() * sizeof(uint32_t);
    bytes.resize(sizeof head + pictureBytes);
    std::memcpy(bytes.data(), &head, sizeof head);
    if (pictureBytes > 0)
        std::memcpy(bytes.data() + sizeof head, recorder.window.data(), pictureBytes);
}

void restoreRecorder(const std::vector<uint8_t>& bytes) {
    RecorderHead head{};
    // Too short to hold a head: the recorder stays as it is.
    if (bytes.size() < sizeof head) return;
    std::memcpy(&head, bytes.data(), sizeof head);
    recorder.shown = head.shown;
    recorder.width = head.width;
    recorder.height = head.height;
    // The pixel count comes from the length of the bytes, not from width times height.
    recorder.window.resize((bytes.size() - sizeof head) / sizeof(uint32_t));
    if (!recorder.window.empty())
        std::memcpy(recorder.window.data(), bytes.data() + sizeof head,
                    recorder.window.size() * sizeof(uint32_t));
    // Puts the mouse back at the point that belongs to the restored count.
    moveMouse();
}

} // namespace

void keepRecorderInHistory() {
    addHistoryPart(savedPart(saveRecorder, restoreRecorder));
}

// The reference is to the live copy, which the next kept frame or a restore overwrites.
const std::vector<uint32_t>& lastWindowShown(int32_t& width, int32_t& height) {
    width = recorder.width;
    height = recorder.height;
    return recorder.window;
}
