#!/usr/bin/env python3
"""Writes the generated seed corpora under fuzz/corpus/ (the PNG seeds are copied from the
PngSuite instead). Run from anywhere: python3 fuzz/make_seeds.py. The output is committed, so
this only needs running again when a seed list below changes."""
import base64
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SUITE = os.path.join(HERE, "..", "..", "shared", "pngsuite")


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


if __name__ == "__main__":
    base64_seeds()
    inflate_seeds()
