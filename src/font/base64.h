// Lenient base64 decoding (standard alphabet): characters outside the alphabet are skipped
// and an incomplete final group is dropped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

void decodeBase64(const std::string& text, std::vector<uint8_t>& bytes);
