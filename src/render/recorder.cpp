// The recorder sits on the screen layer's display hook, which runs after every push of the
// surface to the window, so it sees exactly what a window would show, shell text included.
#include "render/recorder.h"

#include "media/events.h"
#include "media/screen.h"
#include "media/test_input.h"
#include "render/finish.h"
#include "render/gif_writer.h"

#include <cstdio>

namespace {

// One record holds the settings, the count of frames since startRecorder and the latest copy of
// the window. lastWindowShown hands out a reference to that copy, so a later capture changes what
// its caller sees.
struct Recorder {
    RecorderSettings settings;
    uint64_t shown;
    std::vector<uint32_t> window;
    int32_t width, height;
};

Recorder recorder;

void keepWindow() {
    captureScreen(recorder.window);
    recorder.width = screenWidth;
    recorder.height = screenHeight;
}

void moveMouse() {
    const std::vector<MousePoint>& path = recorder.settings.mouse;
    // startRecorder applies point 0 with the count at 0, and frame n then applies point n. With
    // three points, frames 1 and 2 take the last two, and from frame 3 on nothing is overridden.
    if (recorder.shown < path.size()) {
        const MousePoint& p = path[recorder.shown];
        overrideMouse(p.x, p.y, p.buttons);
    }
}

void frameShown() {
    ++recorder.shown;
    moveMouse();
    // The copy comes first because addGifFrame reads its pixels from it.
    if (recorder.settings.record || recorder.settings.keepWindow) keepWindow();
    if (recorder.settings.record) {
        addGifFrame(recorder.window.data(), recorder.width, recorder.height, getTicks());
        if (gifFull()) {
            std::fprintf(stderr,
                         "korvane-render: the recording holds %llu MiB of frames, so the run stops "
                         "here; --frames or --steps end it sooner\n",
                         static_cast<unsigned long long>(kGifHoldLimit >> 20));
            finishRender(StopReason::frames);
        }
    }
    // The count is already raised here, so a limit of 3 stops at the third frame, after it was
    // copied and recorded.
    if (recorder.settings.limited && recorder.shown >= recorder.settings.frames)
        finishRender(StopReason::frames);
}

} // namespace

void startRecorder(const RecorderSettings& settings) {
    recorder = Recorder{settings, 0, {}, 0, 0};
    // Copied whatever the settings, so lastWindowShown has a picture even if no frame follows.
    keepWindow();
    moveMouse();
    if (settings.record) startGif(settings.scale);
    const bool follow =
        settings.record || settings.keepWindow || settings.limited || !settings.mouse.empty();
    setDisplayHook(follow ? frameShown : nullptr);
}

const std::vector<uint32_t>& lastWindowShown(int32_t& width, int32_t& height) {
    width = recorder.width;
    height = recorder.height;
    return recorder.window;
}
