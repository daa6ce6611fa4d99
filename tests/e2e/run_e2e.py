#!/usr/bin/env python3
"""End-to-end runs of build/korvane in a real X window.

Each case starts a private Xvfb server (it picks a free display itself through -displayfd),
runs the interpreter on it with SDL's X11 driver, presses real keys through xdotool (XTEST),
reads the window back with xwd and asks the window to close as a window manager does, with a
WM_DELETE_WINDOW client message sent by e2e_close_window. Every process it starts is ended
before it returns, and nothing reads standard input.

usage: run_e2e.py CASE --korvane BIN --close-window BIN --source-dir DIR
"""

import argparse
import os
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time

CAPTION = "Korvane - Hit esc for menu"
BLACK, RED, WHITE = (0, 0, 0), (255, 0, 0), (255, 255, 255)


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Session:
    """One X server, one interpreter and the tools that talk to them."""

    def __init__(self, args):
        self.args = args
        self.server = None
        self.program = None
        self.env = None
        self.window = None

    # The server ------------------------------------------------------------------------------

    def start_server(self):
        for tool in ("Xvfb", "xdotool", "xwd"):
            check(shutil.which(tool) is not None, f"{tool} is not installed")
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "320x320x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n"):
            remaining = deadline - time.monotonic()
            check(remaining > 0, "Xvfb did not report its display")
            ready, _, _ = select.select([read_end], [], [], remaining)
            if ready:
                chunk = os.read(read_end, 16)
                check(chunk, "Xvfb exited before it was ready")
                number += chunk
        os.close(read_end)
        self.env = dict(os.environ)
        self.env.update(DISPLAY=":" + number.decode().strip(), SDL_VIDEODRIVER="x11",
                        SDL_AUDIODRIVER="dummy")
        self.env.pop("XAUTHORITY", None)

    def tool(self, *command, timeout=20):
        done = subprocess.run(command, env=self.env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=timeout)
        check(done.returncode == 0,
              f"{' '.join(command)} failed: {done.stderr.decode(errors='replace')}")
        return done.stdout

    # The interpreter ---------------------------------------------------------------------------

    def start(self, arguments, cwd):
        self.program = subprocess.Popen(
            [self.args.korvane] + arguments, cwd=cwd, env=self.env, stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        out = self.tool("xdotool", "search", "--sync", "--onlyvisible", "--name",
                        "^" + CAPTION + "$")
        self.window = out.split()[0].decode()
        self.tool("xdotool", "windowfocus", self.window)
        self.tool("xdotool", "mousemove", "--window", self.window, "250", "250")

    def wait_for_exit(self):
        try:
            self.program.wait(timeout=20)
        except subprocess.TimeoutExpired:
            raise Failure("the interpreter did not end")
        out = self.program.stdout.read()
        check(out == b"", f"unexpected output: {out!r}")
        return self.program.returncode

    def stop(self):
        for process in (self.program, self.server):
            if process is not None and process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        for process in (self.program,):
            if process is not None:
                process.stdout.close()
                process.stderr.close()

    # Keys and the window -----------------------------------------------------------------------

    def hold_escape(self):
        # The run loop sees Escape in the key table at a poll, so the key stays down a while.
        self.tool("xdotool", "keydown", "Escape")
        time.sleep(0.15)
        self.tool("xdotool", "keyup", "Escape")

    def type_key(self, key):
        self.tool("xdotool", "key", key)

    def close_window(self):
        self.tool(self.args.close_window, self.window)

    def screenshot(self):
        return Xwd(self.tool("xwd", "-id", self.window, "-silent"))

    def wait_until(self, condition, what, timeout=20):
        deadline = time.monotonic() + timeout
        while True:
            shot = self.screenshot()
            if condition(shot):
                return shot
            check(self.program.poll() is None,
                  f"the interpreter ended (status {self.program.returncode}) before {what}")
            check(time.monotonic() < deadline, f"timed out waiting for {what}")
            time.sleep(0.05)


class Xwd:
    """An X window dump: a big-endian header, the window name, colour entries, the pixels."""

    def __init__(self, data):
        fields = struct.unpack(">25I", data[:100])
        header_size, pixmap_width, pixmap_height = fields[0], fields[4], fields[5]
        self.byte_order, self.bits_per_pixel, self.bytes_per_line = fields[7], fields[11], fields[12]
        self.masks = fields[14:17]
        ncolors = fields[19]
        check(self.bits_per_pixel in (24, 32), f"unexpected {self.bits_per_pixel} bits per pixel")
        self.width, self.height = pixmap_width, pixmap_height
        self.pixels = data[header_size + 12 * ncolors:]

    def at(self, x, y):
        size = self.bits_per_pixel // 8
        offset = y * self.bytes_per_line + x * size
        raw = self.pixels[offset:offset + size]
        word = int.from_bytes(raw, "little" if self.byte_order == 0 else "big")
        channels = []
        for mask in self.masks:
            shift = (mask & -mask).bit_length() - 1
            top = mask >> shift
            channels.append(((word & mask) >> shift) * 255 // top)
        return tuple(channels)

    def count(self, colour, x0, y0, x1, y1):
        return sum(1 for y in range(y0, y1) for x in range(x0, x1) if self.at(x, y) == colour)


def menu_is_open(shot):
    # The red title fills part of the first text row, the white lines the rows below it.
    return shot.count(RED, 0, 0, 256, 8) > 40 and shot.count(WHITE, 0, 8, 256, 72) > 200


def check_menu(shot):
    # "Korvane Programming Language" is 28 characters: red ink up to x = 224 and none after.
    check(shot.count(RED, 0, 0, 224, 8) > 40, "no red title on the menu's first row")
    check(shot.count(RED, 224, 0, 256, 8) == 0, "the title row is longer than the title")
    check(shot.count(RED, 0, 8, 256, 256) == 0, "red below the title")
    # " 9. About..." is the last line, at y = 64; nothing below it.
    check(shot.count(WHITE, 0, 64, 96, 72) > 20, "no ' 9. About...' line")
    check(shot.count(WHITE, 0, 72, 256, 256) == 0, "menu text below ' 9. About...'")


# The cases -------------------------------------------------------------------------------------

# An orange box from (40, 40) to (120, 100), shown, then the end instruction.
PICTURE = "40#0])40#1])120#6])100#7])128#3])0#4])BRE\n"
ORANGE = (255, 128, 0)


def picture_menu_close(session, workdir):
    with open(os.path.join(workdir, "picture.txt"), "w") as f:
        f.write(PICTURE)
    # Only the first argument names the code file.
    session.start(["picture.txt", "ignored.txt"], workdir)
    shot = session.wait_until(lambda s: s.at(80, 70) == ORANGE, "the orange box")
    check(shot.at(10, 10) == BLACK, "the picture is not black outside the box")
    check(shot.at(120, 70) == BLACK, "the box covers its far column")
    session.hold_escape()
    check_menu(session.wait_until(menu_is_open, "the menu"))
    session.type_key("1")
    session.wait_until(lambda s: s.at(80, 70) == ORANGE and s.at(5, 4) == BLACK,
                       "the picture again after Continue")
    session.close_window()
    status = session.wait_for_exit()
    check(status == 0, f"closing the window while running gave status {status}, not 0")


def menu_exit(session, workdir):
    # One cell that turns right forever: core instructions only.
    with open(os.path.join(workdir, "spin.txt"), "w") as f:
        f.write(">")
    session.start(["spin.txt"], workdir)
    session.wait_until(lambda s: s.count(BLACK, 0, 0, 256, 256) == 256 * 256, "a black window")
    session.hold_escape()
    check_menu(session.wait_until(menu_is_open, "the menu"))
    session.type_key("2")
    status = session.wait_for_exit()
    check(status == 1, f"the menu's Exit gave status {status}, not 1")


def default_program(session, workdir):
    # Without an argument korvane.txt is read from the working directory.
    session.start([], session.args.source_dir)
    shot = session.wait_until(lambda s: s.count(BLACK, 0, 0, 256, 256) < 256 * 128,
                              "the default program's picture")
    colours = {shot.at(x, y) for x in range(0, 256, 8) for y in range(0, 256, 8)}
    check(len(colours) >= 8, f"the default picture has only {len(colours)} colours")
    session.close_window()
    status = session.wait_for_exit()
    check(status == 0, f"closing the window gave status {status}, not 0")


CASES = {f.__name__: f for f in (picture_menu_close, menu_exit, default_program)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--korvane", required=True)
    parser.add_argument("--close-window", required=True)
    parser.add_argument("--source-dir", required=True)
    args = parser.parse_args()
    session = Session(args)
    try:
        with tempfile.TemporaryDirectory() as workdir:
            session.start_server()
            CASES[args.case](session, workdir)
    except (Failure, OSError, subprocess.TimeoutExpired) as failure:
        print(f"FAIL {args.case}: {failure}", file=sys.stderr)
        if session.program is not None and session.program.poll() is not None:
            print(session.program.stderr.read().decode(errors="replace"), file=sys.stderr)
        return 1
    finally:
        session.stop()
    print(f"ok {args.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
