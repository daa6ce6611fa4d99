#!/usr/bin/env python3
"""Writes one program of the scaling benchmark and prints where it must stop.

    make_program.py MIX SHAPE INSTRUCTIONS OUT.txt [--counter C]

MIX is one of wD, spaces, countdown, minus, shuffle, gridrw (README.md beside this file);
SHAPE is columns:N (a grid of N cells, N a power of two from 256 to 1048576) or
serpentine:WxH. The counter is chosen so that the run takes about INSTRUCTIONS instructions,
unless --counter gives it. Prints one line, "INSTRUCTIONS TOP GRID_CELLS LOOP_CELLS COUNTER":
the exact instruction count and top of the stack at the E where the program stops.

Row 0 is the start: the counter literal (the shuffle's sum after it), then a `v` in the last
column down into the loop, which never comes back to row 0 (so the gridrw mix may rewrite
cell (0, 0), the counter's first digit). The loop is a closed path through every other cell:
turn cells where it changes direction, and the mix's cells laid along it in path order.
A countdown unit `'w?;E` (or the mix's own) steps the counter and, once it is 0, lets the
pointer land on its E; so the count is a sum over the path, not a simulation.
"""

import argparse
import sys

# Units are laid along the path in order; each holds one `?;E`, which must lie on one straight
# stretch so that the skip passes over exactly the E. Fillers hold no test.
MIXES = {
    # name: (test unit, filler or None when the test units themselves fill the loop, extra start)
    "wD": ("'w?;E", "wD", ""),
    "spaces": ("'w?;E", " ", ""),
    "countdown": ("'w?;E", None, ""),
    "minus": ("1-w?;E", None, ""),
    "shuffle": ("s'wz+swzs?;E", None, "0#"),
    "gridrw": ("'0wq\"0wQw?;E", None, ""),
}

TURNS = {"up": "^", "right": ">", "down": "v", "left": "<"}


def columns_cycle(width, height):
    """Columns down and up in turn over rows 1 to height - 1; the last column's top turns right
    and the grid's wrap brings the pointer back to the first. Cells as (x, y, turn or None)."""
    cells = []
    for x in range(width):
        rows = range(1, height) if x % 2 == 0 else range(height - 1, 0, -1)
        last = len(rows) - 1
        for i, y in enumerate(rows):
            if i == 0:
                turn = TURNS["down"] if x % 2 == 0 else TURNS["up"]
            elif i == last:
                turn = TURNS["right"]
            else:
                turn = None
            cells.append((x, y, turn))
    return cells


def serpentine_cycle(width, rows):
    """Rows right and left in turn over rows 1 to `rows` (an even number): row 1 from column 0,
    the others between columns 1 and width - 1, the last on to column 0, which is the lane back
    up to row 1."""
    cells = []
    for y in range(1, rows + 1):
        if y % 2 == 1:
            xs = range(0 if y == 1 else 1, width)
            head, tail = TURNS["right"], TURNS["down"]
        else:
            xs = range(width - 1, -1 if y == rows else 0, -1)
            head, tail = TURNS["left"], TURNS["up"] if y == rows else TURNS["down"]
        xs = list(xs)
        for i, x in enumerate(xs):
            turn = head if i == 0 else tail if i == len(xs) - 1 else None
            cells.append((x, y, turn))
    cells += [(0, y, None) for y in range(rows - 1, 1, -1)]
    return cells


def shape_of(text):
    """(grid width, grid height, the loop's cells from its entry under the start row's `v`)."""
    kind, _, size = text.partition(":")
    if kind == "columns":
        cells = int(size)
        if cells < 256 or cells > 1 << 20 or cells & (cells - 1):
            sys.exit(f"make_program: {cells} cells is not a power of two from 256 to 1048576")
        width = max(16, cells // 1024)
        height = cells // width
        cycle = columns_cycle(width, height)
    elif kind == "serpentine":
        w, _, h = size.partition("x")
        width, rows = int(w), int(h)
        if not (16 <= width <= 1024 and 2 <= rows <= 1022 and rows % 2 == 0):
            sys.exit("make_program: a serpentine is 16 to 1024 wide, with an even number of rows")
        height = rows + 1
        cycle = serpentine_cycle(width, rows)
    else:
        sys.exit(f"make_program: unknown shape {text}")
    entry = next(i for i, (x, y, _) in enumerate(cycle) if (x, y) == (width - 1, 1))
    return width, height, cycle[entry:] + cycle[:entry]


def lay_mix(path, test, filler):
    """Characters for the loop's body cells, and the path index of each test unit's `?`."""
    chars = [turn for _, _, turn in path]
    length = len(path)
    tests = []

    def straight(i, n):
        return i + n <= length and all(chars[j] is None for j in range(i, i + n))

    def place(unit, i):
        """Lays unit from path index i on, or returns None where it does not fit."""
        spots = []
        j = i
        for c in unit:
            while j < length and chars[j] is not None:
                j += 1
            if c == "?" and not straight(j, 3):
                return None
            if j >= length:
                return None
            spots.append(j)
            j += 1
        for spot, c in zip(spots, unit):
            chars[spot] = c
        if "?" in unit:
            tests.append(spots[unit.index("?")])
        return j

    i = 0
    laid_test = False
    while i < length:
        unit = test if filler is None or not laid_test else filler
        after = place(unit, i)
        if after is None:
            # A body cell becomes a space: before a unit whose test would cross a turn, or at
            # the end of the loop, where no whole unit fits.
            while i < length and chars[i] is not None:
                i += 1
            if i < length:
                chars[i] = " "
                i += 1
            continue
        laid_test = True
        i = after
    if not tests:
        sys.exit("make_program: the loop is too short for its test")
    return chars, tests


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mix", choices=sorted(MIXES))
    parser.add_argument("shape")
    parser.add_argument("instructions", type=int)
    parser.add_argument("out")
    parser.add_argument("--counter", type=int)
    args = parser.parse_args()

    test, filler, extra = MIXES[args.mix]
    width, height, path = shape_of(args.shape)
    chars, tests = lay_mix(path, test, filler)

    loop = len(path)
    per_loop = loop - len(tests)  # every E but the last is skipped
    start = width  # row 0 runs whole, up to its `v`
    counter = args.counter
    if counter is None:
        rounds = max(1, (args.instructions - start) // per_loop)
        counter = max(1, rounds * len(tests))
    start_row = f"{counter}#{extra}"
    if len(start_row) + 1 > width:
        sys.exit(f"make_program: a counter of {counter} does not fit in {width} columns")

    grid = [[" "] * width for _ in range(height)]
    for c, ch in enumerate(start_row):
        grid[0][c] = ch
    grid[0][width - 1] = "v"
    for (x, y, _), ch in zip(path, chars):
        grid[y][x] = ch if ch is not None else " "
    with open(args.out, "w", encoding="ascii") as f:
        f.write("".join("".join(row) + "\n" for row in grid))

    # The counter reaches 0 in test unit j of round k (both from 0); before that test's `?`
    # come k whole rounds and j skipped E cells of this one.
    k, j = divmod(counter - 1, len(tests))
    count = start + k * per_loop + tests[j] + 1 - j
    top = counter * (counter - 1) // 2 if args.mix == "shuffle" else 0
    print(count, top, width * height, loop, counter)


if __name__ == "__main__":
    main()
