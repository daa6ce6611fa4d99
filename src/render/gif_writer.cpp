// The GIF recorder. Frames are kept row-major at their own size as palette indices of the
// rectangle that changed; the screen they are compared against ("shown") is what the
// animation shows after the last stored frame, grown with black as larger frames come in.
// The first frame is kept as colours and encoded last, padded with black to the final screen.
#include "render/gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kLastFrameMinimumMs = 1000;
constexpr int kMaxDelayCs = 65535;

struct StoredFrame {
    int32_t left, top, width, height;
    std::vector<uint32_t> palette;
    int32_t transparent; // palette index of unchanged pixels, or -1
    std::vector<uint8_t> indices;
    uint64_t elapsedMs; // since the first frame
};

struct GifRecording {
    int32_t scale = 1;
    uint64_t added = 0;
    std::vector<StoredFrame> frames;
    std::vector<uint32_t> firstPixels; // the first frame's colours, row-major
    int32_t firstWidth = 0, firstHeight = 0;
    std::vector<uint32_t> shown;
    int32_t shownWidth = 0, shownHeight = 0;
    uint32_t lastTime = 0;
    uint64_t elapsedMs = 0;
    uint64_t held = 0; // bytes of the frames kept
    uint64_t holdLimit = kGifHoldLimit;
};

GifRecording gif;

// Enlarges `shown` to at least width x height, the new area black.
void growShown(int32_t width, int32_t height) {
    const int32_t w = std::max(width, gif.shownWidth), h = std::max(height, gif.shownHeight);
    if (w == gif.shownWidth && h == gif.shownHeight) return;
    std::vector<uint32_t> grown(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    for (int32_t y = 0; y < gif.shownHeight; ++y)
        std::copy_n(&gif.shown[static_cast<size_t>(y) * gif.shownWidth], gif.shownWidth,
                    &grown[static_cast<size_t>(y) * w]);
    gif.shown.swap(grown);
    gif.shownWidth = w;
    gif.shownHeight = h;
}

// Palette and indices for `colours`; `reserveTransparent` keeps one entry free.
void buildPalette(const std::vector<uint32_t>& colours, bool reserveTransparent,
                  std::vector<uint32_t>& palette, std::vector<uint8_t>& indices) {
    const size_t limit = reserveTransparent ? 255 : 256;
    palette = colours;
    std::sort(palette.begin(), palette.end());
    palette.erase(std::unique(palette.begin(), palette.end()), palette.end());
    indices.resize(colours.size());
    if (palette.size() <= limit) {
        for (size_t i = 0; i < colours.size(); ++i)
            indices[i] = static_cast<uint8_t>(
                std::lower_bound(palette.begin(), palette.end(), colours[i]) - palette.begin());
        return;
    }
    const size_t n = colours.size();
    std::vector<GifByteType> r(n), g(n), b(n);
    for (size_t i = 0; i < n; ++i) {
        r[i] = static_cast<GifByteType>(colours[i] >> 16);
        g[i] = static_cast<GifByteType>(colours[i] >> 8);
        b[i] = static_cast<GifByteType>(colours[i]);
    }
    int size = static_cast<int>(limit);
    GifColorType map[256];
    std::memset(map, 0, sizeof map);
    if (GifQuantizeBuffer(static_cast<unsigned>(n), 1, &size, r.data(), g.data(), b.data(),
                          indices.data(), map) == GIF_ERROR) {
        // Only an allocation failure gets here: fall back to 3-3-2 bits per pixel.
        palette.assign(256, 0);
        for (uint32_t i = 0; i < 256; ++i)
            palette[i] = (i >> 5) * 255 / 7 << 16 | ((i >> 2) & 7) * 255 / 7 << 8 | (i & 3) * 85;
        for (size_t i = 0; i < n; ++i)
            indices[i] = static_cast<uint8_t>((r[i] >> 5) << 5 | (g[i] >> 5) << 2 | b[i] >> 6);
        // The last entry (white) makes room for the transparent one: white shows as 254.
        if (reserveTransparent) {
            palette.resize(255);
            std::replace(indices.begin(), indices.end(), uint8_t{255}, uint8_t{254});
        }
        return;
    }
    palette.resize(static_cast<size_t>(std::clamp(size, 1, static_cast<int>(limit))));
    for (int i = 0; i < size; ++i)
        palette[i] = uint32_t{map[i].Red} << 16 | uint32_t{map[i].Green} << 8 | map[i].Blue;
}

// Stores the rectangle of `shown` that `pixels` (row-major, shownWidth wide) changes.
void storeChange(const std::vector<uint32_t>& pixels) {
    const int32_t w = gif.shownWidth, h = gif.shownHeight;
    int32_t left = w, right = -1, top = h, bottom = -1;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            if (pixels[i] == gif.shown[i]) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    if (right < 0) return; // nothing new: the frame before stays up
    StoredFrame frame{left, top, right - left + 1, bottom - top + 1, {}, -1, {}, gif.elapsedMs};
    std::vector<uint32_t> changed;
    bool anyUnchanged = false;
    for (int32_t y = top; y <= bottom; ++y)
        for (int32_t x = left; x <= right; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            if (pixels[i] == gif.shown[i])
                anyUnchanged = true;
            else
                changed.push_back(pixels[i]);
        }
    std::vector<uint8_t> changedIndices;
    buildPalette(changed, anyUnchanged, frame.palette, changedIndices);
    if (anyUnchanged) frame.transparent = static_cast<int32_t>(frame.palette.size());
    frame.indices.reserve(static_cast<size_t>(frame.width) * frame.height);
    size_t next = 0;
    for (int32_t y = top; y <= bottom; ++y)
        for (int32_t x = left; x <= right; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            if (pixels[i] == gif.shown[i]) {
                frame.indices.push_back(static_cast<uint8_t>(frame.transparent));
            } else {
                frame.indices.push_back(changedIndices[next++]);
                gif.shown[i] = pixels[i];
            }
        }
    gif.held += frame.indices.size() + frame.palette.size() * sizeof(uint32_t);
    gif.frames.push_back(std::move(frame));
}

// The first frame, padded with black to the whole screen.
StoredFrame firstFrame() {
    const int32_t w = gif.shownWidth, h = gif.shownHeight;
    std::vector<uint32_t> colours(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    for (int32_t y = 0; y < gif.firstHeight; ++y)
        std::copy_n(&gif.firstPixels[static_cast<size_t>(y) * gif.firstWidth], gif.firstWidth,
                    &colours[static_cast<size_t>(y) * w]);
    StoredFrame frame{0, 0, w, h, {}, -1, {}, 0};
    buildPalette(colours, false, frame.palette, frame.indices);
    return frame;
}

// The system's reason for the first write that failed, for the message.
int writeError = 0;

int writeToFile(GifFileType* file, const GifByteType* bytes, int length) {
    FILE* out = static_cast<FILE*>(file->UserData);
    const size_t written = std::fwrite(bytes, 1, static_cast<size_t>(length), out);
    if (written < static_cast<size_t>(length) && writeError == 0) writeError = errno;
    return static_cast<int>(written);
}

uint64_t centiseconds(uint64_t ms) {
    return (ms + 5) / 10;
}

// Writes one stored frame, enlarged `scale` times, straight to the file: the looping block
// before the first, its control block, its descriptor and colour map, then its rows one at a
// time through `row`, so an enlarged recording never holds more than one enlarged row.
bool putFrame(GifFileType* file, const StoredFrame& frame, uint64_t delayCs, bool first,
              std::vector<GifByteType>& row) {
    if (first) {
        // The application block that makes viewers loop the animation for ever.
        unsigned char name[] = "NETSCAPE2.0";
        unsigned char loop[] = {1, 0, 0};
        if (EGifPutExtensionLeader(file, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
            EGifPutExtensionBlock(file, 11, name) == GIF_ERROR ||
            EGifPutExtensionBlock(file, 3, loop) == GIF_ERROR ||
            EGifPutExtensionTrailer(file) == GIF_ERROR)
            return false;
    }
    GraphicsControlBlock control;
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = static_cast<int>(std::min<uint64_t>(delayCs, kMaxDelayCs));
    control.TransparentColor = frame.transparent >= 0 ? frame.transparent : NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const size_t extensionLength = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extensionLength),
                         extension) == GIF_ERROR)
        return false;
    // A colour map's size is a power of two; the entries past the palette stay black.
    const int used = static_cast<int>(frame.palette.size()) + (frame.transparent >= 0 ? 1 : 0);
    GifColorType colours[256];
    std::memset(colours, 0, sizeof colours);
    for (size_t i = 0; i < frame.palette.size(); ++i)
        colours[i] = GifColorType{static_cast<GifByteType>(frame.palette[i] >> 16),
                                  static_cast<GifByteType>(frame.palette[i] >> 8),
                                  static_cast<GifByteType>(frame.palette[i])};
    ColorMapObject* map = GifMakeMapObject(1 << GifBitSize(std::max(used, 2)), colours);
    if (map == nullptr) return false;
    const int32_t s = gif.scale;
    const bool described = EGifPutImageDesc(file, frame.left * s, frame.top * s, frame.width * s,
                                            frame.height * s, false, map) == GIF_OK;
    GifFreeMapObject(map);
    if (!described) return false;
    const size_t rowWidth = static_cast<size_t>(frame.width) * s;
    row.resize(rowWidth);
    for (int32_t y = 0; y < frame.height; ++y) {
        for (int32_t x = 0; x < frame.width; ++x)
            std::memset(row.data() + static_cast<size_t>(x) * s,
                        frame.indices[static_cast<size_t>(y) * frame.width + x],
                        static_cast<size_t>(s));
        for (int32_t k = 0; k < s; ++k)
            if (EGifPutLine(file, row.data(), static_cast<int>(rowWidth)) == GIF_ERROR)
                return false;
    }
    return true;
}

} // namespace

void startGif(int32_t scale, uint64_t holdLimit) {
    gif = GifRecording{};
    gif.scale = std::max(scale, 1);
    gif.holdLimit = holdLimit;
}

void addGifFrame(const uint32_t* pixels, int32_t width, int32_t height, uint32_t timeMs) {
    if (width <= 0 || height <= 0 || gifFull()) return;
    if (gif.added > 0) gif.elapsedMs += static_cast<uint32_t>(timeMs - gif.lastTime);
    gif.lastTime = timeMs;
    ++gif.added;
    growShown(width, height);
    std::vector<uint32_t> frame(gif.shown.size(), 0);
    for (int32_t x = 0; x < width; ++x)
        for (int32_t y = 0; y < height; ++y)
            frame[static_cast<size_t>(y) * gif.shownWidth + x] =
                pixels[static_cast<size_t>(x) * height + y];
    if (gif.added == 1) {
        gif.firstPixels = frame;
        gif.firstWidth = width;
        gif.firstHeight = height;
        gif.shown = frame;
        gif.held += frame.size() * sizeof(uint32_t);
        gif.frames.push_back(StoredFrame{0, 0, width, height, {}, -1, {}, 0});
        return;
    }
    storeChange(frame);
}

uint64_t gifFramesAdded() {
    return gif.added;
}

bool gifFull() {
    return gif.held >= gif.holdLimit;
}

bool finishGif(FILE* out, uint32_t endMs, std::string& error) {
    if (gif.frames.empty()) {
        error = "no frame to record";
        return false;
    }
    const uint64_t endElapsed = gif.elapsedMs + static_cast<uint32_t>(endMs - gif.lastTime);
    gif.frames[0] = firstFrame();
    int code = 0;
    writeError = 0;
    GifFileType* file = EGifOpen(out, writeToFile, &code);
    if (file == nullptr) {
        error = GifErrorString(code);
        return false;
    }
    // The frames carry GIF89 blocks, which giflib would otherwise look for in images kept in
    // memory; these are written as they come.
    EGifSetGifVersion(file, true);
    bool ok = EGifPutScreenDesc(file, gif.shownWidth * gif.scale, gif.shownHeight * gif.scale, 8, 0,
                                nullptr) == GIF_OK;
    std::vector<GifByteType> row;
    for (size_t i = 0; ok && i < gif.frames.size(); ++i) {
        const uint64_t start = gif.frames[i].elapsedMs;
        const uint64_t next = i + 1 < gif.frames.size()
                                  ? gif.frames[i + 1].elapsedMs
                                  : std::max(endElapsed, start + kLastFrameMinimumMs);
        ok = putFrame(file, gif.frames[i], centiseconds(next) - centiseconds(start), i == 0, row);
        std::vector<uint8_t>().swap(gif.frames[i].indices);
    }
    if (EGifCloseFile(file, &code) == GIF_ERROR) ok = false;
    if (!ok) error = writeError != 0 ? std::strerror(writeError) : "could not write the file";
    gif = GifRecording{};
    return ok;
}
