// Writing the canvas, or a picture in its layout, as an 8-bit RGB PNG file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The canvas is column-major with the height as stride (pixel (x, y) is word x * height + y),
// each word 0x00RRGGBB. Every pixel becomes a scale x scale square. False with a message
// when the picture cannot be written, the system's reason when a write failed.
bool writeCanvasPng(FILE* file, const uint32_t* canvas, int32_t width, int32_t height,
                    std::string& error, int32_t scale = 1);
