// Text on the canvas: the built-in font's glyphs plotted ink pixel by ink pixel through
// plotPixel, so canvas text takes the pen colour and the drawing mode like any other shape
// and a glyph's background leaves the picture alone. The shell's own text goes to the window
// surface instead and never comes here.
#pragma once

#include <cstddef>
#include <cstdint>

// Plots the ink of glyph `code` (its low 8 bits) with its top-left corner at (x, y), a
// position inside the canvas; pixels past the right or bottom edge wrap to the opposite one.
void drawGlyph(uint32_t code, int32_t x, int32_t y);

// Draws `length` bytes of text from (x, y), inside the canvas, stepping 8 pixels per character
// and wrapping to the next text line and from the bottom to the top with the offset within
// the 8-pixel cell kept. Returns the number of characters drawn.
uint32_t drawString(const char* text, size_t length, int32_t x, int32_t y);

// Moves the text cursor in registers 0 and 1 on by one character, wrapping as drawString
// does but on the register values themselves. NaN and minus infinity never pass an edge and
// keep their value; plus infinity passes it and becomes NaN.
void advanceCursor();

// The character (the low byte of toInt16 of v) at the text cursor, then the cursor advance.
void drawCursorCharacter(double v);

// toInt32 of v as "%i", and v as "%.6f", drawn from the coordinates of registers 0 and 1,
// which stay as they are. Both return the number of characters drawn.
uint32_t drawWholeNumber(double v);
uint32_t drawRealNumber(double v);
