// The reader through giflib's in-memory decoder (DGifSlurp).
#include "gif_reader.h"

#include <gif_lib.h>

#include <cstring>

namespace {

// The identifier is compared as 11 raw bytes because a block's bytes carry no terminating zero.
// The loop stops one short of the last block, so an identifier with no block after it does not
// count: with a single extension block nothing is examined.
bool hasLoopBlock(const SavedImage& image) {
    for (int i = 0; i + 1 < image.ExtensionBlockCount; ++i) {
        const ExtensionBlock& b = image.ExtensionBlocks[i];
        if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
            std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0)
            return true;
    }
    return false;
}

} // namespace

bool readGif(const std::string& path, GifAnimation& animation, std::string& error) {
    int code = 0;
    GifFileType* file = DGifOpenFileName(path.c_str(), &code);
    if (file == nullptr) {
        error = GifErrorString(code);
        return false;
    }
    if (DGifSlurp(file) == GIF_ERROR) {
        error = GifErrorString(file->Error);
        DGifCloseFile(file, &code);
        return false;
    }
    // Cleared only once the whole file has decoded, so a failed read leaves the caller's animation
    // as it was.
    animation = GifAnimation{};
    animation.width = static_cast<uint32_t>(file->SWidth);
    animation.height = static_cast<uint32_t>(file->SHeight);
    // One screen serves all the frames: it starts black, and each image is drawn over what the
    // earlier ones left.
    std::vector<uint32_t> screen(static_cast<size_t>(animation.width) * animation.height, 0);
    for (int i = 0; i < file->ImageCount; ++i) {
        const SavedImage& image = file->SavedImages[i];
        // giflib attaches extensions to the image that follows them, so a loop block at the head
        // of the file is found with image 0.
        if (i == 0) animation.loops = hasLoopBlock(image);
        GraphicsControlBlock control{};
        // A zeroed block would make colour index 0 transparent; this value matches no index. An
        // image without a graphics control extension keeps it, with a delay of 0, which is why the
        // call's result is not needed.
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(file, i, &control);
        const GifImageDesc& d = image.ImageDesc;
        // An image's own colour map takes precedence over the one shared by the file.
        const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : file->SColorMap;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const int index = image.RasterBits[static_cast<size_t>(y) * d.Width + x];
                const int sx = d.Left + x, sy = d.Top + y;
                // A skipped pixel keeps the colour that earlier frames gave it.
                if (index == control.TransparentColor || map == nullptr ||
                    index >= map->ColorCount || sx >= file->SWidth || sy >= file->SHeight)
                    continue;
                const GifColorType c = map->Colors[index];
                screen[static_cast<size_t>(sy) * animation.width + sx] =
                    uint32_t{c.Red} << 16 | uint32_t{c.Green} << 8 | c.Blue;
            }
        // The screen is copied, not moved, because the next image still draws on it.
        animation.frames.push_back(
            GifFrameShown{screen, control.DelayTime, d.Left, d.Top, d.Width, d.Height});
    }
    DGifCloseFile(file, &code);
    return true;
}
