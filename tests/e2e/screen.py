"""Reading the window back: X window dumps, colours in regions and text in 8 x 8 cells.

Shell text (menus, prompts, the overlay) and canvas text are drawn with the built-in font, so
a row of cells can be read back as a string by matching each cell's ink, the pixels of one
colour, against the glyphs of src/font/glyphs.txt.
"""

import struct

BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
RED = (255, 0, 0)
GREEN = (0, 255, 0)
BLUE = (0, 0, 255)
YELLOW = (255, 255, 0)
CYAN = (0, 255, 255)
MAGENTA = (255, 0, 255)
ORANGE = (255, 128, 0)


class Xwd:
    """An X window dump: a big-endian header, the window name, colour entries, the pixels."""

    def __init__(self, data):
        fields = struct.unpack(">25I", data[:100])
        header_size, self.width, self.height = fields[0], fields[4], fields[5]
        byte_order, bits_per_pixel, self.bytes_per_line = fields[7], fields[11], fields[12]
        masks = fields[14:17]
        ncolors = fields[19]
        if bits_per_pixel not in (24, 32):
            raise ValueError(f"unexpected {bits_per_pixel} bits per pixel")
        self.size = bits_per_pixel // 8
        pixels = data[header_size + 12 * ncolors:]
        if len(pixels) < self.bytes_per_line * self.height:
            raise ValueError("the window dump is shorter than its pixels")
        self.rows = [self._decode_row(pixels, y, byte_order, masks) for y in range(self.height)]

    def _decode_row(self, pixels, y, byte_order, masks):
        start = y * self.bytes_per_line
        raw = pixels[start:start + self.width * self.size]
        if masks == (0xFF0000, 0xFF00, 0xFF) and byte_order == 0:
            # The usual 24-bit-depth layout: blue, green, red (and a pad byte) per pixel.
            return [(raw[i + 2], raw[i + 1], raw[i]) for i in range(0, len(raw), self.size)]
        order = "little" if byte_order == 0 else "big"
        row = []
        for i in range(0, len(raw), self.size):
            word = int.from_bytes(raw[i:i + self.size], order)
            channels = []
            for mask in masks:
                shift = (mask & -mask).bit_length() - 1
                channels.append(((word & mask) >> shift) * 255 // (mask >> shift))
            row.append(tuple(channels))
        return row

    def at(self, x, y):
        return self.rows[y][x]

    def count(self, colour, x0, y0, x1, y1):
        return sum(row[x0:x1].count(colour) for row in self.rows[y0:y1])

    def colours(self, x0, y0, x1, y1):
        """The set of colours in the rectangle [x0, x1) x [y0, y1)."""
        found = set()
        for row in self.rows[y0:y1]:
            found.update(row[x0:x1])
        return found

    def all_black(self):
        return all(pixel == BLACK for row in self.rows for pixel in row)


class Font:
    """The 256 glyphs, keyed by their ink so that a cell can be looked up."""

    def __init__(self, glyph_file):
        self.glyphs = {}
        code, rows = None, []
        with open(glyph_file, encoding="utf-8") as f:
            for line in f:
                line = line.strip()
                if not line or line.startswith(";"):
                    continue
                if line.startswith("0x"):
                    code, rows = int(line.split()[0], 16), []
                    continue
                rows.append(line)
                if len(rows) == 8:
                    self.glyphs[code] = tuple(c == "#" for row in rows for c in row)
        if len(self.glyphs) != 256:
            raise ValueError(f"{glyph_file} holds {len(self.glyphs)} glyphs, not 256")
        # Printable ASCII wins where two glyphs share their ink (the blank and the null).
        self.by_ink = {}
        for code in list(range(32, 127)) + list(range(0, 32)) + list(range(127, 256)):
            self.by_ink.setdefault(self.glyphs[code], code)

    def read(self, shot, x, y, count, colour):
        """The text of `count` cells from (x, y), reading the pixels of `colour` as ink and
        wrapping at the right edge as the shell's text does; a cell that matches no glyph
        reads as '?', and reading stops at the bottom of the window."""
        text = []
        for _ in range(count):
            if x + 8 > shot.width or y + 8 > shot.height:
                break
            ink = tuple(shot.rows[y + r][x + k] == colour for r in range(8) for k in range(8))
            code = self.by_ink.get(ink)
            text.append("?" if code is None or not 32 <= code < 127 else chr(code))
            x += 8
            if x > shot.width - 8:
                x, y = x % 8, y + 8
        return "".join(text)

    def line(self, shot, y, colour, x=0):
        """The text in one row of cells from x to the right edge, trailing blanks removed."""
        return self.read(shot, x, y, (shot.width - x) // 8, colour).rstrip()
