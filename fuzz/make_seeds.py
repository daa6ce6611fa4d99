#!/usr/bin/env python3
"""Writes the generated seed corpora under fuzz/corpus/. The seeds built from PNG files read
them from the PngSuite copy in fuzz/corpus/png, or from the folder in $KORVANE_PNGSUITE. Run
from anywhere: python3 fuzz/make_seeds.py. The output is committed, so this only needs running
again when a seed list below changes."""
import base64
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SUITE = os.environ.get("KORVANE_PNGSUITE", os.path.join(HERE, "corpus", "png"))


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def idat_stream(png):
    """The concatenated IDAT data of a PNG file: one zlib stream."""
    pos, stream = 8, b""
    while pos + 8 <= len(png):
        length, kind = struct.unpack(">I4s", png[pos:pos + 8])
        if kind == b"IDAT":
            stream += png[pos + 8:pos + 8 + length]
        pos += 12 + length
    return stream


def suite_file(name):
    with open(os.path.join(SUITE, name), "rb") as f:
        return f.read()


def base64_seeds():
    texts = {
        "group": b"QUJD",
        "one-pad": b"QUI=",
        "two-pads": b"QQ==",
        "broken-group": b"QU\nJD",
        "trailing-pair": b"QUJDQQ",
        "short": b"QUJ",
        "empty": b"",
        "line-ends": b"\r\n\r\n\n",
        "pad-inside": b"QU=DQUJD",
        "stray-bytes": b"Q\x00U\xffJ D*",
    }
    for name, text in texts.items():
        write("base64", name, text)
    png = suite_file("basn3p01.png")
    wrapped = base64.encodebytes(png)  # line breaks every 76 characters
    write("base64", "png-text", wrapped)


def inflate_seeds():
    sample = b"Korvane " * 40 + bytes(range(256)) + b"abcabcabcabd" * 30
    write("inflate", "stored-empty", zlib.compress(b"", 0))
    write("inflate", "stored", zlib.compress(sample[:300], 0))
    write("inflate", "fixed-empty", bytes([0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01]))
    for level in (1, 6, 9):
        write("inflate", "level%d" % level, zlib.compress(sample, level))
    for strategy, name in ((zlib.Z_FIXED, "fixed"), (zlib.Z_HUFFMAN_ONLY, "huffman"),
                           (zlib.Z_RLE, "rle")):
        c = zlib.compressobj(9, zlib.DEFLATED, 15, 9, strategy)
        write("inflate", name, c.compress(sample) + c.flush())
    # Several blocks: a full flush ends a block without ending the stream.
    c = zlib.compressobj(6)
    parts = c.compress(sample[:200]) + c.flush(zlib.Z_FULL_FLUSH)
    parts += c.compress(sample[200:]) + c.flush()
    write("inflate", "multi-block", parts)
    write("inflate", "long-run", zlib.compress(b"\x00" * 5000, 9))
    for name in ("basn0g01.png", "basi2c16.png", "basn3p08.png", "f04n2c08.png"):
        write("inflate", "idat-" + name[:-4], idat_stream(suite_file(name)))


def loader_seeds():
    files = {
        "two-lines": b"abc\ndef\n",
        "crlf": b"abc\r\ndef\r\n",
        "joined": b"abcd\nab\ncd\n",
        "spill": b"ab\nabcde\nf",
        "start-cell": b"......\n......\n.....@\n",
        "two-starts": b"@...\n..@.\n",
        "start-in-last-row": b"abc\ndef\ng@",
        "tab-in-first": b"ab\tcd\nef\n",
        "tab-first": b"\tabc\n",
        "line-ends": b"\n\n\r\n",
        "nul": b"ab\x00cd\x00\n",
        "high-bytes": bytes(range(128, 256)) + b"\n" + bytes(range(255, 127, -1)),
        "one-line": b"200#)PR",
        "wide": b"x" * 1030 + b"\n@",
        "tall": b"a\n" + b"b\n" * 1030,
    }
    for name, data in files.items():
        write("loader", name, data)


# Small Korvane programs, one row per line; every line as long as the first.
PROGRAMS = {
    "pixel": ["200#)PR"],
    "circle": ["100#)u100#)uuuu50#)CR E"],
    "disc-mode": ["100#)u100#)uuuu90#)uuuuuuu33#)FR E"],
    "box": ["10#)u10#)uuuuu200#)u200#)BR E"],
    "line": ["0#)u0#)uuuuu255#)u128#)LR E"],
    "text": ['X"Hello"X XS XrR E'],
    "number": ["1234567#i 3.25f R E"],
    "char-prompt": ["1I iR E"],
    "number-prompt": ["3J fR E"],
    "text-prompt": ["4XI XrR E"],
    "key-wait": ["e5iR E"],
    "frame-loop": [">KnY*)jR v",
                   "^        <"],
    "window": ["640#)u480#)l yihiR E"],
    "maths": ["2#1XTf 9#3~i 7#3%i R E"],
    "colour": ["0#255#255H ))) XH iR E"],
    "mouse": ["M ii m ii R E"],
    "bulk": ["1000000#Y 1000000#Xs 5Z 7#$ E"],
    "self-modify": ["65#0#0#Q 0#0#q iR E"],
    "call": ["0#9XG E   ", "          "],
    "registers": ["6a{ 0#)} 3a 1#2#3#3A{}[]udd E"],
    "debug": ["U R U R XU R E"],
    "random": ["K k f i R E"],
    "clear": ["c n)R t i E"],
    # Loops that the passes run as blocks: a countdown across a poll, one that rewrites its
    # own column as it goes, a Q into the cell the block reaches next, a cycle of no-ops, and
    # a register index that leaves the bank inside a loop.
    "block-loop": ["900v", "   '", "   w", "   ?", "   ;", "   E"],
    "block-rewrites-own-path": ["300v", "   '", "   w", "   w", "   1", "   s", "   3",
                                "   Q", "   ?", "   ;", "   E"],
    "block-writes-next-cell": [">5#34#0#9Q v", "^   ?w'    <"],
    "block-noop-cycle": [">   "],
    "block-register-wrap": ["1048575#]>u[Dv", "         ^   <"],
    # A ring whose length is no multiple of a block's: each poll falls inside a block's path.
    "block-poll-inside-path": ["9999>" + "wD" * 100 + "1-wv", "    ^" + " " * 202 + "?<"],
    # Traces: a skip that leaves one every other round, constants folded into the bodies
    # after them, and a write into the trace being run.
    "trace-skip-every-other-round": ["3000v".ljust(18), "    >'ww2s%?D w?;E"],
    "trace-folded-constants": [
        "900v".ljust(56), "   >1-w3])3](2*7+3])4294967301](1+w)2 0q+9%D3](5,D[Dw?;E"],
    "trace-writes-own-path": ["50v".ljust(24), "  >'w?;Ew2s%48+1#20Q  0D"],
    # Pushes that the next body pops, which a block runs as one operation: each pair of w or (
    # and a popping body, and pairs repeated, in a trace.
    "trace-push-then-pop": [
        "900v".ljust(63), "   >'w(+w*w=w,w:w-Dw)(Dw]w(=Dw(:Dw(*Dw(-Dw(,D(]wDwDwDww*w*Dw?;E"],
}


def interp_case(width, grid, typed=b"42 ab", height=0):
    """A case of the interpreter target: the grid row by row behind a plain start state; a
    height of 0 gives as many rows as the grid fills."""
    header = struct.pack("<HH", (width - 1) % 1024, height) + bytes([1, 0, 0, 1, 30, 40, len(typed)])
    return header + typed + grid


def code_file_grid(data):
    """The width and cells of a code file, laid out as the loader does (first line fixes the
    width, later program characters fill rows by count)."""
    first = 0
    while first < len(data) and data[first] >= 32:
        first += 1
    cells = data[:first] + bytes(b for b in data[first:] if b >= 32)
    return max(first, 1), cells


def interp_seeds():
    for name, rows in PROGRAMS.items():
        width = len(rows[0])
        grid = b"".join(r.ljust(width).encode() for r in rows)
        write("interp", name, interp_case(width, grid))
    examples = os.path.join(HERE, "..", "examples")
    if os.path.isdir(examples):
        for name in sorted(os.listdir(examples)):
            with open(os.path.join(examples, name), "rb") as f:
                width, grid = code_file_grid(f.read())
            write("interp", "example-" + os.path.splitext(name)[0], interp_case(width, grid))
    # Extreme start states: a stack of edge values and far registers.
    edge = [float("nan"), float("inf"), -2147483648.0, 2147483647.0, 1e300, -0.0]
    values = b"".join(b"\xf0" + struct.pack("<d", v) for v in edge)
    header = struct.pack("<HH", 9, 0) + bytes([2, len(edge), 2, 5, 255, 255, 0]) + values
    regs = b"\x05\x00\xf0" + struct.pack("<d", 2147483647.0) + b"\x0c\x00\x50"
    write("interp", "edge-values", header + regs + b"CFBLiYZXs E")
    # The largest grids, where a wrap uses the full width and height: the pointer turns left
    # off column 0 and climbs the last column through every row.
    # A loop whose grid each poll resizes (the high bits of the mouse-button byte).
    rows = ["2000v  ", "    '  ", "    w  ", "    ?  ", "    ;  ", "    E  ", "       "]
    case = bytearray(interp_case(7, "".join(rows).encode()))
    case[7] = 1 | 2 << 3
    write("interp", "block-resized-grid", bytes(case))
    # Pools of two small regions (bit 2 of the direction byte), which evict as blocks are
    # decoded: a ring of pairs found again after each poll, and a row of increments whose
    # blocks start somewhere new on each round.
    small_pools = {
        "block-small-pools-ring": PROGRAMS["block-poll-inside-path"],
        "block-small-pools-row": ['"' * 301],
    }
    for name, rows in small_pools.items():
        width = len(rows[0])
        case = bytearray(interp_case(width, b"".join(r.ljust(width).encode() for r in rows)))
        case[4] = 1 | 4
        write("interp", name, bytes(case))
    for side in (1023, 1024):
        row = b"<1+" + b" " * (side - 5) + b"w^"
        write("interp", "grid-%d" % side, interp_case(side, row, height=side))


if __name__ == "__main__":
    base64_seeds()
    inflate_seeds()
    loader_seeds()
    interp_seeds()
