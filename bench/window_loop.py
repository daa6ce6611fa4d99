#!/usr/bin/env python3
"""The countdown loop in a real window: build/korvane on a private Xvfb server beside
build/korvane-render without one.

    window_loop.py --korvane BUILD/korvane --render BUILD/korvane-render --countdown FILE
                   --end X,Y [--runs N]

The program is the countdown loop whose end, instead of the E alone, paints the canvas white and
shows it: the E turns right into the cells "6]y)uh)BRE" (register 6 = W-1, register 7 = H-1, a
box in the pen colour, which starts white, the redraw, the end). korvane-render stops at that E and
says how many instructions ran before it; build/korvane draws, shows and stays on it. A run in
the window is timed from its launch until the window shows the white picture, read back with
xwd every few milliseconds; a run without one from its launch until it ends. Runs alternate,
and the medians give instructions per second for both and their ratio.
"""

import argparse
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

CAPTION = "Korvane - Hit esc for menu"
END_CELLS = b"6]y)uh)BRE"
# The centre of the 256 x 256 start-up window, well inside the box.
PROBE = (128, 128)
DEADLINE = 120


def variant(countdown, end, workdir):
    """Writes the countdown program with its E at `end` turned right and the drawing cells after
    it. The program's lines are as long as its first, so cell (x, y) is line y's byte x."""
    with open(countdown, "rb") as f:
        rows = f.read().split(b"\n")
    x, y = end
    if y >= len(rows) or rows[y][x:x + 1] != b"E":
        sys.exit(f"window_loop: {countdown} has no E at ({x}, {y})")
    row = bytearray(rows[y])
    cells = [(x + 1 + i) % len(row) for i in range(len(END_CELLS))]
    if len(row) <= len(END_CELLS) or any(row[c] != ord(" ") for c in cells):
        sys.exit(f"window_loop: {countdown} has no {len(END_CELLS)} blank cells after its E")
    row[x] = ord(">")
    for c, cell in zip(cells, END_CELLS):
        row[c] = cell
    rows[y] = bytes(row)
    path = os.path.join(workdir, "countdown_drawn.txt")
    with open(path, "wb") as f:
        f.write(b"\n".join(rows))
    return path


def start_server():
    """A private Xvfb; returns the process and the environment that reaches it."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "320x320x24", "-nolisten", "tcp",
         "-noreset"],
        pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL, start_new_session=True)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + DEADLINE
    while not number.endswith(b"\n"):
        ready, _, _ = select.select([read_end], [], [], max(0, deadline - time.monotonic()))
        chunk = os.read(read_end, 16) if ready else b""
        if not chunk:
            server.kill()
            sys.exit("window_loop: Xvfb did not start")
        number += chunk
    os.close(read_end)
    env = dict(os.environ, DISPLAY=":" + number.decode().strip(), SDL_VIDEODRIVER="x11",
               SDL_AUDIODRIVER="dummy")
    env.pop("XAUTHORITY", None)
    return server, env


def probe_colour(env, window):
    """The probe pixel of the window as (red, green, blue), or None if it cannot be read."""
    done = subprocess.run(["xwd", "-silent", "-id", window], env=env, capture_output=True)
    data = done.stdout
    if done.returncode != 0 or len(data) < 100:
        return None
    fields = struct.unpack(">25I", data[:100])
    header, width, height, order, bits, line = (fields[0], fields[4], fields[5], fields[7],
                                                fields[11], fields[12])
    x, y = PROBE
    if bits not in (24, 32) or x >= width or y >= height:
        return None
    at = header + 12 * fields[19] + y * line + x * (bits // 8)
    word = int.from_bytes(data[at:at + bits // 8], "little" if order == 0 else "big")
    return (word >> 16) & 0xFF, (word >> 8) & 0xFF, word & 0xFF


def window_run(korvane, program, env):
    """Seconds from launching build/korvane until its window shows the white picture."""
    start = time.monotonic()
    process = subprocess.Popen([korvane, program], env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    try:
        window = None
        while time.monotonic() - start < DEADLINE:
            if process.poll() is not None:
                sys.exit(f"window_loop: korvane ended with status {process.returncode}")
            if window is None:
                found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                                        "^" + CAPTION + "$"], env=env, capture_output=True)
                window = (found.stdout.decode().split() or [None])[0]
            elif probe_colour(env, window) == (255, 255, 255):
                return time.monotonic() - start
            time.sleep(0.002)
        sys.exit("window_loop: the window never showed the picture")
    finally:
        # SDL turns a polite signal into a close request; the run is over, so kill it.
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()


def headless_run(render, program):
    """Seconds korvane-render takes, and the instructions it reports before the end."""
    start = time.monotonic()
    done = subprocess.run([render, program], capture_output=True, text=True, timeout=DEADLINE,
                          env=dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy"))
    seconds = time.monotonic() - start
    if done.returncode != 0 or "stopped: end" not in done.stdout:
        sys.exit(f"window_loop: korvane-render did not stop at the end: {done.stdout}")
    count = int(done.stdout.split("instructions: ")[1].split(";")[0])
    return seconds, count


def median(values):
    ordered = sorted(values)
    return ordered[(len(ordered) - 1) // 2]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--korvane", required=True)
    parser.add_argument("--render", required=True)
    parser.add_argument("--countdown", required=True)
    parser.add_argument("--end", required=True, help="the E cell of the countdown, as X,Y")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool", "xwd"):
        if shutil.which(tool) is None:
            print(f"   {tool} is not installed; the window figure is skipped")
            return 0
    with tempfile.TemporaryDirectory() as workdir:
        end = tuple(int(v) for v in args.end.split(","))
        program = variant(args.countdown, end, workdir)
        server, env = start_server()
        try:
            headless_run(args.render, program)
            window_run(args.korvane, program, env)
            headless, window = [], []
            for _ in range(args.runs):
                seconds, count = headless_run(args.render, program)
                headless.append(seconds)
                window.append(window_run(args.korvane, program, env))
        finally:
            server.terminate()
            server.wait()
    rate_headless = count / median(headless) / 1e6
    rate_window = count / median(window) / 1e6
    print(f"   countdown drawn at its end, {count} instructions, launch to picture, "
          f"medians of {args.runs}")
    print(f"   korvane-render, no window {median(headless):8.3f} s {rate_headless:8.1f} M/s")
    print(f"   korvane in Xvfb            {median(window):8.3f} s {rate_window:8.1f} M/s"
          f"   ({rate_window / rate_headless:.2f} x the headless rate)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
