// The GIF recorder. The frame given last waits as it was given ("latest") until the next one
// shows whether it lasts long enough to be a frame of its own; only then is it laid out over
// the screen ("pending") and compared. A frame kept is a small record and, in a few large
// blocks of bytes, its palette and the palette indices of the rectangle that changed: a
// recording of millions of tiny changes costs a few dozen bytes a frame, and growing it never
// copies what it holds. The screen frames are compared against ("shown") is what the
// animation shows after the last frame kept, cut colours included, grown with black as larger
// frames come in; the first frame is written padded with black to the final screen.
#include "render/gif_writer.h"

#include "render/gif_delays.h"

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kRecordsPerChunk = 4096;
constexpr size_t kBytesPerBlock = size_t{4} << 20;

struct FrameRecord {
    uint64_t startMs;       // since the first frame
    uint32_t block, offset; // where its palette (3 bytes an entry) and then its indices lie
    uint16_t left, top, width, height;
    uint16_t paletteSize;
    int16_t transparent; // palette index of unchanged pixels (or, in the first frame, of the
                         // black that pads it to the screen), or -1
};

struct GifRecording {
    int32_t scale = 1;
    GifLimits limits;
    uint64_t added = 0;
    std::vector<std::vector<FrameRecord>> records; // chunks of kRecordsPerChunk
    uint64_t recordCount = 0;
    std::vector<std::vector<uint8_t>> blocks;
    uint64_t bytesKept = 0;  // in the blocks
    uint64_t pixelsKept = 0; // enlarged, as they will be written
    // Row-major, shownWidth wide: what the animation shows, the colours the program showed in
    // the frames kept, and the frame being kept.
    std::vector<uint32_t> shown, exact, pending;
    bool cut = false;             // shown holds cut colours somewhere, so it differs from exact
    std::vector<uint32_t> latest; // the frame given last, as given
    int32_t latestWidth = 0, latestHeight = 0;
    int32_t shownWidth = 0, shownHeight = 0;
    uint64_t pendingStartMs = 0;
    uint32_t lastTime = 0;
    uint64_t elapsedMs = 0;
};

GifRecording gif;

FrameRecord& recordAt(uint64_t i) {
    return gif.records[i / kRecordsPerChunk][i % kRecordsPerChunk];
}

// `size` bytes in the blocks, never moving what they already hold.
uint8_t* keepBytes(size_t size, uint32_t& block, uint32_t& offset) {
    if (gif.blocks.empty() || gif.blocks.back().capacity() - gif.blocks.back().size() < size) {
        gif.blocks.emplace_back();
        gif.blocks.back().reserve(std::max(size, kBytesPerBlock));
    }
    std::vector<uint8_t>& last = gif.blocks.back();
    block = static_cast<uint32_t>(gif.blocks.size() - 1);
    offset = static_cast<uint32_t>(last.size());
    last.resize(last.size() + size);
    gif.bytesKept += size;
    return last.data() + offset;
}

const uint8_t* bytesOf(const FrameRecord& r) {
    return gif.blocks[r.block].data() + r.offset;
}

// Enlarges the pictures to at least width x height, the new area black.
void growShown(int32_t width, int32_t height) {
    const int32_t w = std::max(width, gif.shownWidth), h = std::max(height, gif.shownHeight);
    if (w == gif.shownWidth && h == gif.shownHeight) return;
    for (std::vector<uint32_t>* picture : {&gif.shown, &gif.exact, &gif.pending}) {
        std::vector<uint32_t> grown(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        for (int32_t y = 0; y < gif.shownHeight; ++y)
            std::copy_n(&(*picture)[static_cast<size_t>(y) * gif.shownWidth], gif.shownWidth,
                        &grown[static_cast<size_t>(y) * w]);
        picture->swap(grown);
    }
    gif.shownWidth = w;
    gif.shownHeight = h;
}

// The distinct colours of `colours`, sorted, when there are at most `limit`; false otherwise.
bool fewColours(const std::vector<uint32_t>& colours, size_t limit, std::vector<uint32_t>& set) {
    set.clear();
    for (size_t i = 0; i < colours.size(); ++i) {
        if (i > 0 && colours[i] == colours[i - 1]) continue;
        const auto at = std::lower_bound(set.begin(), set.end(), colours[i]);
        if (at != set.end() && *at == colours[i]) continue;
        if (set.size() == limit) return false;
        set.insert(at, colours[i]);
    }
    return true;
}

// Palette and indices for `colours`, in at most `limit` entries: the exact colours when they
// fit (then true), otherwise giflib's median cut.
bool buildPalette(const std::vector<uint32_t>& colours, size_t limit,
                  std::vector<uint32_t>& palette, std::vector<uint8_t>& indices) {
    indices.resize(colours.size());
    if (fewColours(colours, limit, palette)) {
        for (size_t i = 0; i < colours.size(); ++i)
            indices[i] = i > 0 && colours[i] == colours[i - 1]
                             ? indices[i - 1]
                             : static_cast<uint8_t>(
                                   std::lower_bound(palette.begin(), palette.end(), colours[i]) -
                                   palette.begin());
        return true;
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
        // The last entry (white) makes room for a reserved one: white shows as 254.
        if (limit < 256) {
            palette.resize(255);
            std::replace(indices.begin(), indices.end(), uint8_t{255}, uint8_t{254});
        }
        return false;
    }
    palette.resize(static_cast<size_t>(std::clamp(size, 1, static_cast<int>(limit))));
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = uint32_t{map[i].Red} << 16 | uint32_t{map[i].Green} << 8 | map[i].Blue;
    return false;
}

// Keeps a frame of the rectangle (left, top, width, height) with this palette and these
// indices; `indexAt(k)` gives the k-th index of the rectangle, row by row.
template <typename IndexAt>
void keepFrame(uint64_t startMs, int32_t left, int32_t top, int32_t width, int32_t height,
               const std::vector<uint32_t>& palette, int32_t transparent, IndexAt indexAt) {
    const size_t area = static_cast<size_t>(width) * static_cast<size_t>(height);
    FrameRecord record{startMs,
                       0,
                       0,
                       static_cast<uint16_t>(left),
                       static_cast<uint16_t>(top),
                       static_cast<uint16_t>(width),
                       static_cast<uint16_t>(height),
                       static_cast<uint16_t>(palette.size()),
                       static_cast<int16_t>(transparent)};
    uint8_t* bytes = keepBytes(palette.size() * 3 + area, record.block, record.offset);
    for (uint32_t colour : palette) {
        *bytes++ = static_cast<uint8_t>(colour >> 16);
        *bytes++ = static_cast<uint8_t>(colour >> 8);
        *bytes++ = static_cast<uint8_t>(colour);
    }
    for (size_t k = 0; k < area; ++k) bytes[k] = indexAt(k);
    if (gif.recordCount % kRecordsPerChunk == 0) {
        gif.records.emplace_back();
        gif.records.back().reserve(kRecordsPerChunk);
    }
    gif.records.back().push_back(record);
    ++gif.recordCount;
    gif.pixelsKept += static_cast<uint64_t>(area) * static_cast<uint64_t>(gif.scale) *
                      static_cast<uint64_t>(gif.scale);
}

// The first frame kept: the whole screen so far. Its palette keeps room for the black that
// pads it when the screen grows later, unless black is among its colours already.
void keepFirstFrame() {
    std::vector<uint32_t> palette;
    std::vector<uint8_t> indices;
    const bool exact = fewColours(gif.pending, 256, palette);
    const bool hasBlack = exact && std::binary_search(palette.begin(), palette.end(), 0u);
    gif.cut = !buildPalette(gif.pending, hasBlack ? 256 : 255, palette, indices);
    const auto black = std::find(palette.begin(), palette.end(), 0u);
    for (size_t i = 0; i < indices.size(); ++i) gif.shown[i] = palette[indices[i]];
    gif.exact = gif.pending;
    keepFrame(gif.pendingStartMs, 0, 0, gif.shownWidth, gif.shownHeight, palette,
              static_cast<int32_t>(black - palette.begin()), [&](size_t k) { return indices[k]; });
}

// Keeps the rectangle that the pending frame changes, and shows it. A frame of at most 256
// colours is compared with what the animation shows, so that it is shown exactly; a frame of
// more is cut anyway, and is compared with the colours the program showed, so that what it
// left alone is not sent again. While the animation shows every colour exactly the two are
// the same, and the frame's colours need not be counted.
void keepChange() {
    const int32_t w = gif.shownWidth, h = gif.shownHeight;
    const std::vector<uint32_t>& pixels = gif.pending;
    std::vector<uint32_t> frameColours;
    const bool few = gif.cut && fewColours(pixels, 256, frameColours);
    const bool againstShown = !gif.cut || few;
    const std::vector<uint32_t>& before = againstShown ? gif.shown : gif.exact;
    int32_t left = w, right = -1, top = h, bottom = -1;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            if (pixels[i] == before[i]) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    if (right < 0) {
        // Nothing new: the frame before stays up, and shows this one exactly.
        if (few) {
            gif.exact = pixels;
            gif.cut = false;
        }
        return;
    }
    std::vector<uint32_t> changed;
    bool anyUnchanged = false;
    for (int32_t y = top; y <= bottom; ++y)
        for (int32_t x = left; x <= right; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            if (pixels[i] == before[i])
                anyUnchanged = true;
            else
                changed.push_back(pixels[i]);
        }
    // All 256 colours of an exact frame leave no room for the transparent entry: then the
    // whole rectangle is sent, in the frame's own colours.
    std::vector<uint32_t> palette;
    if (anyUnchanged && !fewColours(changed, 255, palette) &&
        (few || (!gif.cut && fewColours(pixels, 256, frameColours)))) {
        anyUnchanged = false;
        changed.clear();
        for (int32_t y = top; y <= bottom; ++y)
            changed.insert(changed.end(), &pixels[static_cast<size_t>(y) * w + left],
                           &pixels[static_cast<size_t>(y) * w + right] + 1);
    }
    std::vector<uint8_t> changedIndices;
    const bool exactPalette =
        buildPalette(changed, anyUnchanged ? 255 : 256, palette, changedIndices);
    const int32_t transparent = anyUnchanged ? static_cast<int32_t>(palette.size()) : -1;
    const size_t width = static_cast<size_t>(right - left + 1);
    size_t next = 0;
    keepFrame(gif.pendingStartMs, left, top, static_cast<int32_t>(width), bottom - top + 1, palette,
              transparent, [&](size_t k) {
                  const size_t i = (static_cast<size_t>(top) + k / width) * static_cast<size_t>(w) +
                                   static_cast<size_t>(left) + k % width;
                  if (anyUnchanged && pixels[i] == before[i])
                      return static_cast<uint8_t>(transparent);
                  const uint8_t index = changedIndices[next++];
                  gif.shown[i] = palette[index];
                  gif.exact[i] = pixels[i];
                  return index;
              });
    if (!exactPalette) {
        gif.cut = true;
    } else if (few) {
        // Compared with what the animation showed and sent exactly: it shows this frame.
        gif.exact = pixels;
        gif.cut = false;
    }
}

// The latest frame, laid out over the screen, kept as a frame of its own.
void keepPending() {
    const int32_t width = gif.latestWidth, height = gif.latestHeight;
    growShown(width, height);
    const size_t stride = static_cast<size_t>(gif.shownWidth);
    for (int32_t y = 0; y < gif.shownHeight; ++y) {
        uint32_t* line = &gif.pending[static_cast<size_t>(y) * stride];
        if (y >= height) {
            std::fill_n(line, stride, 0u);
            continue;
        }
        for (int32_t x = 0; x < width; ++x)
            line[x] = gif.latest[static_cast<size_t>(x) * height + y];
        std::fill(line + width, line + stride, 0u);
    }
    if (gif.recordCount == 0)
        keepFirstFrame();
    else
        keepChange();
}

// The system's reason for the first write that failed, for the message.
int writeError = 0;

int writeToFile(GifFileType* file, const GifByteType* bytes, int length) {
    FILE* out = static_cast<FILE*>(file->UserData);
    const size_t written = std::fwrite(bytes, 1, static_cast<size_t>(length), out);
    if (written < static_cast<size_t>(length) && writeError == 0) writeError = errno;
    return static_cast<int>(written);
}

bool putControl(GifFileType* file, uint64_t delayCs, int transparent) {
    GraphicsControlBlock control;
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = static_cast<int>(delayCs);
    control.TransparentColor = transparent;
    GifByteType extension[4];
    const size_t extensionLength = EGifGCBToExtension(&control, extension);
    return EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extensionLength),
                            extension) == GIF_OK;
}

// An image of a single transparent pixel: the picture stays, for one more piece of a delay
// too long for one frame.
bool putRepeat(GifFileType* file, uint64_t delayCs) {
    GifColorType colours[2];
    std::memset(colours, 0, sizeof colours);
    ColorMapObject* map = GifMakeMapObject(2, colours);
    if (map == nullptr) return false;
    const bool described =
        putControl(file, delayCs, 0) && EGifPutImageDesc(file, 0, 0, 1, 1, false, map) == GIF_OK;
    GifFreeMapObject(map);
    GifPixelType pixel = 0;
    return described && EGifPutLine(file, &pixel, 1) == GIF_OK;
}

// Writes one kept frame, enlarged `scale` times, straight to the file: the looping block
// before the first, its control block, its descriptor and colour map, then its rows one at a
// time through `row`, so an enlarged recording never holds more than one enlarged row. The
// first frame is written over the whole screen, padded with its black entry.
bool putFrame(GifFileType* file, const FrameRecord& frame, uint64_t delayCs, bool first,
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
    const uint64_t piece = firstDelayPiece(delayCs);
    if (!putControl(file, piece,
                    !first && frame.transparent >= 0 ? frame.transparent : NO_TRANSPARENT_COLOR))
        return false;
    // A colour map's size is a power of two; the entries past the palette stay black.
    const int used = frame.paletteSize + (frame.transparent == frame.paletteSize ? 1 : 0);
    const uint8_t* bytes = bytesOf(frame);
    GifColorType colours[256];
    std::memset(colours, 0, sizeof colours);
    for (size_t i = 0; i < frame.paletteSize; ++i)
        colours[i] = GifColorType{bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
    const uint8_t* indices = bytes + 3 * size_t{frame.paletteSize};
    ColorMapObject* map = GifMakeMapObject(1 << GifBitSize(std::max(used, 2)), colours);
    if (map == nullptr) return false;
    const int32_t s = gif.scale;
    const int32_t width = first ? gif.shownWidth : frame.width;
    const int32_t height = first ? gif.shownHeight : frame.height;
    const bool described = EGifPutImageDesc(file, frame.left * s, frame.top * s, width * s,
                                            height * s, false, map) == GIF_OK;
    GifFreeMapObject(map);
    if (!described) return false;
    const size_t rowWidth = static_cast<size_t>(width) * s;
    row.resize(rowWidth);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const bool inside = x < frame.width && y < frame.height;
            const uint8_t index = inside ? indices[static_cast<size_t>(y) * frame.width + x]
                                         : static_cast<uint8_t>(frame.transparent);
            std::memset(row.data() + static_cast<size_t>(x) * s, index, static_cast<size_t>(s));
        }
        for (int32_t k = 0; k < s; ++k)
            if (EGifPutLine(file, row.data(), static_cast<int>(rowWidth)) == GIF_ERROR)
                return false;
    }
    for (uint64_t rest = delayCs - piece; rest > 0;) {
        const uint64_t next = firstDelayPiece(rest);
        if (!putRepeat(file, next)) return false;
        rest -= next;
    }
    return true;
}

} // namespace

void startGif(int32_t scale, const GifLimits& limits) {
    gif = GifRecording{};
    gif.scale = std::clamp(scale, 1, 8);
    gif.limits = limits;
}

void addGifFrame(const uint32_t* pixels, int32_t width, int32_t height, uint32_t timeMs) {
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535 || gifFull()) return;
    if (gif.added > 0) gif.elapsedMs += static_cast<uint32_t>(timeMs - gif.lastTime);
    gif.lastTime = timeMs;
    if (gif.added == 0 || keepsItsOwnFrame(gif.pendingStartMs, gif.elapsedMs)) {
        if (gif.added > 0) keepPending();
        gif.pendingStartMs = gif.elapsedMs;
    }
    ++gif.added;
    // Only copied: most frames of a fast animation are merged away, never compared.
    gif.latest.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
    gif.latestWidth = width;
    gif.latestHeight = height;
}

uint64_t gifFramesAdded() {
    return gif.added;
}

uint64_t gifMemoryHeld() {
    return (gif.shown.capacity() + gif.exact.capacity() + gif.pending.capacity() +
            gif.latest.capacity()) *
               sizeof(uint32_t) +
           gif.recordCount * sizeof(FrameRecord) + gif.bytesKept;
}

GifLimit gifLimitReached() {
    if (gifMemoryHeld() >= gif.limits.memory) return GifLimit::memory;
    if (gif.added >= gif.limits.frames) return GifLimit::frames;
    if (gif.pixelsKept >= gif.limits.pixels) return GifLimit::pixels;
    return GifLimit::none;
}

bool gifFull() {
    return gifLimitReached() != GifLimit::none;
}

uint64_t gifRecordedMs() {
    return gif.elapsedMs;
}

bool finishGif(FILE* out, uint32_t endMs, std::string& error) {
    if (gif.added == 0) {
        error = "no frame to record";
        return false;
    }
    const uint64_t endElapsed = gif.elapsedMs + static_cast<uint32_t>(endMs - gif.lastTime);
    keepPending();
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
    uint64_t previousCs = 0;
    for (uint64_t i = 0; ok && i < gif.recordCount; ++i) {
        const FrameRecord& frame = recordAt(i);
        const uint64_t delayCs =
            i + 1 < gif.recordCount
                ? hundredthsAt(recordAt(i + 1).startMs) - hundredthsAt(frame.startMs)
                : lastFrameDelayCs(frame.startMs, endElapsed, previousCs);
        ok = putFrame(file, frame, delayCs, i == 0, row);
        previousCs = delayCs;
    }
    if (EGifCloseFile(file, &code) == GIF_ERROR) ok = false;
    if (!ok) error = writeError != 0 ? std::strerror(writeError) : "could not write the file";
    gif = GifRecording{};
    return ok;
}
