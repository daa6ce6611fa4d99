#!/usr/bin/env python3
"""Runs the example programs through the headless renderer and compares each picture with its
committed reference, pixel for pixel.

    check_examples.py --renderer build/korvane-render [--work DIR] [NAME ...]
    check_examples.py --renderer build/korvane-render --update [NAME ...]

Without names every example of examples.list is checked. --update writes the pictures made as
the new references in tests/examples/reference/ and, scaled 2x, as the README's gallery in
docs/gallery/; look at every one before committing it.

Before running an example it checks the file's layout with korvane-render --check, since the
loader cuts rows by counting characters: a line shorter or longer than the first shifts every
row after it. A program that runs for ever has no E, which --check reports; that one finding is
expected of the examples that stop by the step limit. It also checks that there is exactly one
at-sign, since a stray one in a comment moves the start cell.

The picture compared is the bare canvas (--canvas).
"""

import argparse
import os
import struct
import subprocess
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
EXAMPLES = os.path.join(ROOT, "examples")
REFERENCES = os.path.join(HERE, "reference")
GALLERY = os.path.join(ROOT, "docs", "gallery")
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


class Failure(Exception):
    pass


def read_manifest():
    entries = []
    with open(os.path.join(HERE, "examples.list")) as f:
        for line in f:
            if not line.strip() or line.startswith("#"):
                continue
            name, steps, stop, keys = line.split(None, 3)
            keys = keys.strip()
            entries.append({"name": name, "steps": steps, "stop": stop,
                            "keys": None if keys == "-" else keys})
    return entries


def check_layout(renderer, entry, path):
    name = entry["name"]
    run = subprocess.run([renderer, "--check", path], capture_output=True, text=True, timeout=60)
    findings = run.stdout.splitlines()
    if entry["stop"] == "steps":
        findings = [f for f in findings if not f.endswith("never ends by itself")]
    if findings or run.returncode not in (0, 1):
        raise Failure(f"example {name}: korvane-render --check says:\n" +
                      "\n".join(findings) + run.stderr)
    with open(path, "rb") as f:
        lines = f.read().split(b"\n")
    starts = sum(line.count(b"@") for line in lines)
    if starts != 1:
        raise Failure(f"example {name}: {starts} at-signs; the program needs exactly one, "
                      f"its start cell")


def decode_png(data):
    """Returns (width, height, rows of RGB bytes) of an 8-bit RGB or RGBA PNG."""
    if not data.startswith(PNG_SIGNATURE):
        raise Failure("not a PNG file")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        raise Failure(f"PNG kind not read here: depth {depth}, colour type {colour}")
    channels = 3 if colour == 2 else 4
    stride = width * channels
    raw = zlib.decompress(idat)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        previous = line
        if channels == 4:
            line = bytearray(v for i, v in enumerate(line) if i % 4 != 3)
        rows.append(bytes(line))
    return width, height, rows


def encode_png(width, height, rows):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    # Filter type 2 (up) makes every doubled row a row of zeros.
    raw, previous = bytearray(), bytes(len(rows[0]))
    for row in rows:
        raw.append(2)
        raw += bytes((v - p) & 255 for v, p in zip(row, previous))
        previous = row
    return (PNG_SIGNATURE + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def scaled_twice(width, height, rows):
    doubled = []
    for row in rows:
        wide = bytearray()
        for x in range(width):
            pixel = row[3 * x:3 * x + 3]
            wide += pixel + pixel
        doubled += [bytes(wide), bytes(wide)]
    return 2 * width, 2 * height, doubled


def render(renderer, entry, picture):
    command = [renderer, os.path.join(EXAMPLES, entry["name"] + ".txt"),
               "--steps", entry["steps"], "--canvas", picture]
    if entry["keys"] is not None:
        command += ["--keys", entry["keys"]]
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    try:
        run = subprocess.run(command, capture_output=True, text=True, timeout=300, env=env)
    except subprocess.TimeoutExpired:
        raise Failure(f"example {entry['name']}: the renderer did not finish in 300 s")
    name = entry["name"]
    if run.returncode != 0:
        raise Failure(f"example {name}: the renderer ended with status {run.returncode}:\n"
                      f"{run.stdout}{run.stderr}")
    summary = run.stdout.strip().splitlines()[-1] if run.stdout.strip() else ""
    if not summary.startswith(f"stopped: {entry['stop']} "):
        raise Failure(f"example {name}: expected the run to stop by '{entry['stop']}', "
                      f"the renderer says: {summary!r}")
    return summary


def compare(name, made, reference_path):
    if not os.path.exists(reference_path):
        raise Failure(f"example {name}: no reference picture {reference_path}; "
                      f"make it with --update and look at it")
    with open(reference_path, "rb") as f:
        ew, eh, expected = decode_png(f.read())
    aw, ah, actual = made
    if (aw, ah) != (ew, eh):
        raise Failure(f"example {name}: the picture is {aw} x {ah}, the reference {ew} x {eh}")
    differing, first = 0, None
    for y in range(eh):
        if expected[y] == actual[y]:
            continue
        for x in range(ew):
            e, a = expected[y][3 * x:3 * x + 3], actual[y][3 * x:3 * x + 3]
            if e != a:
                differing += 1
                if first is None:
                    first = (x, y, e.hex(), a.hex())
    if differing:
        x, y, e, a = first
        raise Failure(f"example {name}: {differing} of {ew * eh} pixels differ from "
                      f"{os.path.relpath(reference_path, ROOT)}; the first at ({x}, {y}) "
                      f"should be #{e} and is #{a}")


def check(entry, renderer, work, update):
    name = entry["name"]
    check_layout(renderer, entry, os.path.join(EXAMPLES, name + ".txt"))
    picture = os.path.join(work, name + ".png")
    summary = render(renderer, entry, picture)
    with open(picture, "rb") as f:
        data = f.read()
    made = decode_png(data)
    reference_path = os.path.join(REFERENCES, name + ".png")
    if update:
        os.makedirs(REFERENCES, exist_ok=True)
        os.makedirs(GALLERY, exist_ok=True)
        with open(reference_path, "wb") as f:
            f.write(data)
        with open(os.path.join(GALLERY, name + ".png"), "wb") as f:
            f.write(encode_png(*scaled_twice(*made)))
        print(f"{name}: {summary}; wrote the reference and the gallery picture")
        return
    try:
        compare(name, made, reference_path)
    except Failure as failure:
        raise Failure(f"{failure}; the picture made is {picture}")
    print(f"{name}: {summary}; the picture matches its reference")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--renderer", required=True, help="path of korvane-render")
    parser.add_argument("--work", default=None, help="folder for the pictures made")
    parser.add_argument("--update", action="store_true",
                        help="write the pictures as the new references and gallery pictures")
    parser.add_argument("names", nargs="*", help="examples to run (default: all)")
    args = parser.parse_args()

    entries = read_manifest()
    known = {e["name"]: e for e in entries}
    unknown = [n for n in args.names if n not in known]
    if unknown:
        sys.exit(f"no such example in examples.list: {', '.join(unknown)}")
    chosen = [known[n] for n in args.names] if args.names else entries
    work = args.work or os.path.join(os.getcwd(), "example-pictures")
    os.makedirs(work, exist_ok=True)

    failures = []
    for entry in chosen:
        try:
            check(entry, os.path.abspath(args.renderer), work, args.update)
        except Failure as failure:
            failures.append(str(failure))
            print(f"FAIL {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
