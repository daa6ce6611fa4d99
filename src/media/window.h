// The window the interpreter opens at start-up and after every code-file load, and the caption
// it keeps through every resize.
#pragma once

#include <cstdint>

constexpr int32_t kWindowWidth = 256;
constexpr int32_t kWindowHeight = 256;
constexpr const char* kWindowCaption = "Korvane - Hit esc for menu";
