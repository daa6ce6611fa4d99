// Reader for the glyph source text (src/font/glyphs.txt): 256 glyphs drawn as 8 x 8 blocks of
// '.' and '#'. The asset generator and the test that checks the committed asset both read the
// file through this one reader, so they can never disagree about what the source says.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Fills glyphs with 256 * 64 bytes in the glyph table's layout: column x, row y of glyph c at
// c * 64 + x * 8 + y, 1 for ink and 0 for background. On a malformed file returns false and
// puts the first problem, with its line number, in error.
bool readGlyphSource(const std::string& path, std::vector<uint8_t>& glyphs, std::string& error);
