"""One end-to-end session: a private Xvfb server, interpreter runs on it and the tools that
drive them.

The server picks a free display itself through -displayfd, so sessions run side by side. The
interpreter runs with SDL's X11 driver; keys and the pointer come from xdotool (XTEST), the
window is read back with xwd and asked to close as a window manager does, with the
WM_DELETE_WINDOW client message that e2e_close_window sends.

Nothing here sleeps in the hope that something has happened: every wait polls for a
condition (the window showing something, a process ending) under a generous deadline, and
keys typed into an entry go one at a time, each after the window shows the one before. Every
process runs in a process group of its own, is ended with its group when the session stops,
and is killed by the kernel should the driver itself die.
"""

import contextlib
import ctypes
import os
import select
import shutil
import signal
import subprocess
import tempfile
import time

from screen import GREEN, RED, WHITE, YELLOW, Xwd

CAPTION = "Korvane - Hit esc for menu"

# Per condition. Generous: the suite runs beside others on a loaded machine.
WAIT = 60

# xdotool key names of the characters the cases type.
KEY_NAMES = {" ": "space", ".": "period", "-": "minus", "+": "plus", "_": "underscore",
             "\n": "Return", "\b": "BackSpace", "/": "slash", ":": "colon", "@": "at"}

_PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)


class Failure(Exception):
    pass


def over(text, under):
    """What a row shows when text is drawn opaque over the text `under`."""
    return text + under[len(text):]


def check(condition, message):
    if not condition:
        raise Failure(message)


def _dies_with_driver(sig):
    """A preexec function: the child gets `sig` when the driver dies, however it dies."""
    return lambda: _libc.prctl(_PR_SET_PDEATHSIG, int(sig), 0, 0, 0)


def _end_group(process, sig, grace):
    """Sends sig to the process's group, then kills what is left after `grace` seconds."""
    with contextlib.suppress(ProcessLookupError, PermissionError):
        os.killpg(process.pid, sig)
    try:
        process.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        pass
    with contextlib.suppress(ProcessLookupError, PermissionError):
        os.killpg(process.pid, signal.SIGKILL)
    process.wait()


class Session:
    def __init__(self, korvane, close_window, source_dir, font, workdir):
        self.korvane = korvane
        self.close_tool = close_window
        self.source_dir = source_dir
        self.programs = os.path.join(source_dir, "tests", "e2e", "programs")
        self.font = font
        self.workdir = workdir
        self.server = None
        self.env = None
        self.process = None
        self.output_file = None
        self.window = None
        self.runs = []

    # The server ------------------------------------------------------------------------------

    def start_server(self, width, height):
        for tool in ("Xvfb", "xdotool", "xwd"):
            check(shutil.which(tool) is not None, f"{tool} is not installed")
        read_end, write_end = os.pipe()
        # Auto-repeat waits a minute, so a key held down is one press.
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-noreset", "-ardelay", "60000"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True,
            preexec_fn=_dies_with_driver(signal.SIGTERM))
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + WAIT
        try:
            while not number.endswith(b"\n"):
                remaining = deadline - time.monotonic()
                check(remaining > 0, "Xvfb did not report its display")
                ready, _, _ = select.select([read_end], [], [], remaining)
                if ready:
                    chunk = os.read(read_end, 16)
                    check(chunk, "Xvfb exited before it was ready")
                    number += chunk
        finally:
            os.close(read_end)
        self.env = dict(os.environ)
        self.env.update(DISPLAY=":" + number.decode().strip(), SDL_VIDEODRIVER="x11",
                        SDL_AUDIODRIVER="dummy")
        self.env.pop("XAUTHORITY", None)
        # A sanitizer build reports the leak suppressions it used; only reports count.
        lsan = self.env.get("LSAN_OPTIONS")
        self.env["LSAN_OPTIONS"] = (lsan + ":" if lsan else "") + "print_suppressions=0"

    def tool(self, *command, timeout=WAIT):
        done = subprocess.run(command, env=self.env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=timeout, start_new_session=True)
        check(done.returncode == 0,
              f"{' '.join(command)} failed: {done.stderr.decode(errors='replace')}")
        return done.stdout

    def stop(self):
        """Ends every interpreter and then the server; the interpreter is killed outright,
        as SDL turns a polite signal into a close request it may not look at."""
        for process in self.runs:
            _end_group(process, signal.SIGKILL, 5)
        if self.server is not None:
            _end_group(self.server, signal.SIGTERM, 10)
        if self.output_file is not None:
            self.output_file.close()

    # Fixtures ----------------------------------------------------------------------------------

    def fixture(self, name):
        """Copies a program from tests/e2e/programs into the working directory, after making
        sure that every line is as wide as the first, which fixes the grid's width."""
        source = os.path.join(self.programs, name)
        with open(source, "rb") as f:
            lines = f.read().split(b"\n")
        if lines[-1] == b"":
            lines.pop()
        widths = {len(line) for line in lines}
        check(len(widths) == 1, f"the lines of {name} are not all as wide as the first")
        shutil.copy(source, os.path.join(self.workdir, name))
        return name

    # The interpreter ---------------------------------------------------------------------------

    def start(self, arguments, cwd=None):
        """Starts the interpreter and waits for its window; the pointer rests inside it."""
        check(self.process is None or self.process.poll() is not None,
              "an interpreter is still running")
        check(not self.windows(), "a window of an earlier run is still there")
        if self.output_file is not None:
            self.output_file.close()
        self.output_file = tempfile.TemporaryFile()
        self.process = subprocess.Popen(
            [self.korvane] + arguments, cwd=cwd or self.workdir, env=self.env,
            stdin=subprocess.DEVNULL, stdout=self.output_file, stderr=subprocess.STDOUT,
            start_new_session=True, preexec_fn=_dies_with_driver(signal.SIGKILL))
        self.runs.append(self.process)
        self.window = self.poll(lambda: (self.windows() or [None])[0], "the window")
        self.tool("xdotool", "windowfocus", "--sync", self.window)
        self.move_pointer(250, 250)

    def windows(self):
        """The visible windows with the interpreter's caption."""
        done = subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--name", "^" + CAPTION + "$"],
            env=self.env, stdin=subprocess.DEVNULL, capture_output=True, timeout=WAIT,
            start_new_session=True)
        return done.stdout.decode().split()

    def running(self):
        return self.process.poll() is None

    def output(self):
        self.output_file.seek(0)
        return self.output_file.read()

    def wait_for_exit(self, expected_status, what, output=b""):
        """Waits for the interpreter to end, checks its status and that it printed nothing
        but `output`, and waits until the server has taken its window away."""
        try:
            status = self.process.wait(timeout=WAIT)
        except subprocess.TimeoutExpired:
            raise Failure(f"the interpreter did not end after {what}")
        out = self.output()
        check(out == output, f"unexpected output after {what}: {out!r}")
        check(status == expected_status, f"{what} gave exit status {status}, not {expected_status}")
        self.poll(lambda: not self.windows(), f"the window to go after {what}",
                  while_running=False)

    def poll(self, condition, what, while_running=True):
        """Calls condition until it gives something true and returns that; with
        while_running, the interpreter must not end meanwhile."""
        deadline = time.monotonic() + WAIT
        while True:
            result = condition()
            if result:
                return result
            check(not while_running or self.running(), f"the interpreter ended (status "
                  f"{self.process.returncode}) before {what}: {self.output()!r}")
            check(time.monotonic() < deadline, f"timed out waiting for {what}")
            time.sleep(0.05)

    # Keys, pointer and window ------------------------------------------------------------------

    @contextlib.contextmanager
    def held(self, key):
        self.tool("xdotool", "keydown", key)
        try:
            yield
        finally:
            self.tool("xdotool", "keyup", key)

    def hold_escape(self, until, what="the main menu"):
        """Escape is seen in the key table at a poll, which a busy program makes seldom, so
        the key stays down until the window shows `until`; returns that screenshot."""
        with self.held("Escape"):
            return self.wait_until(until, what)

    def hold_escape_until_exit(self, expected_status, what):
        with self.held("Escape"):
            self.wait_for_exit(expected_status, what)

    def press(self, key):
        """One key as a person presses it: down, a short hold, up, a pause."""
        self.tool("xdotool", "keydown", key, "sleep", "0.04", "keyup", key, "sleep", "0.06")

    def type(self, text):
        """Types the characters of text, each pressed and released on its own. Only for
        keys whose effect the caller then waits for: SDL takes a release and a press of the
        same key that the server stamps with nearly the same time for auto-repeat and drops
        both, so text goes through enter()."""
        command = ["xdotool"]
        for c in text:
            key = KEY_NAMES.get(c, c)
            command += ["keydown", key, "sleep", "0.04", "keyup", key, "sleep", "0.06"]
        self.tool(*command)

    def enter(self, prompt, text, x=0, y=0, colour=WHITE, under="", submit=True):
        """Answers the text entry whose prompt is drawn at (x, y) in colour: waits for the
        prompt with nothing typed behind it, types text one key at a time, each once the
        window shows the one before ("\\b" is Backspace), then Enter unless submit is false.
        `under` is the text the entry is drawn over, if any. Returns the text the row then
        shows."""
        typed = ""
        self.wait_for_text(prompt, x, y, colour, under)
        for c in text:
            typed = typed[:-1] if c == "\b" else typed + c
            self.type(c)
            self.wait_for_text(prompt + typed, x, y, colour, under)
        if submit:
            self.type("\n")
        return over(prompt + typed, under)

    def move_pointer(self, x, y):
        self.tool("xdotool", "mousemove", "--window", self.window, str(x), str(y))

    def button(self, action, number):
        self.tool("xdotool", action, str(number))

    def close_window(self):
        self.tool(self.close_tool, self.window)

    def geometry(self):
        """The window's size as the X server has it."""
        out = self.tool("xdotool", "getwindowgeometry", "--shell", self.window).decode()
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["WIDTH"]), int(values["HEIGHT"])

    # Looking at the window ---------------------------------------------------------------------

    def screenshot(self):
        return Xwd(self.tool("xwd", "-id", self.window, "-silent"))

    def wait_until(self, condition, what, timeout=WAIT):
        """Polls the window until condition(shot) holds and returns that shot."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                shot = self.screenshot()
            except (Failure, ValueError):
                # The window may be between two sizes; try again.
                shot = None
            if shot is not None and condition(shot):
                return shot
            check(self.running(),
                  f"the interpreter ended (status {self.process.returncode}) before {what}")
            if time.monotonic() >= deadline:
                seen = self.describe(shot) if shot is not None else "no screenshot"
                raise Failure(f"timed out waiting for {what}; the window shows:\n{seen}")
            time.sleep(0.05)

    def wait_for_text(self, text, x=0, y=0, colour=WHITE, under="", what=None):
        """Waits until text, drawn over the text `under`, and a blank cell after both show
        from (x, y) in colour, wrapping at the right edge as the shell's text does."""
        expected = over(text, under) + " "
        return self.wait_until(
            lambda shot: self.font.read(shot, x, y, len(expected), colour) == expected,
            what or f"the text {text!r} at ({x}, {y})")

    def keeps_showing(self, condition, seconds, what):
        """Checks that the window keeps showing condition, and the interpreter keeps running,
        for a while: a check that nothing happens, the one wait with a fixed length."""
        deadline = time.monotonic() + seconds
        while True:
            check(condition(self.screenshot()), f"the window changed {what}")
            check(self.running(), f"the interpreter ended ({self.process.returncode}) {what}")
            if time.monotonic() >= deadline:
                return
            time.sleep(0.05)

    def wait_for_line(self, y, text, colour, x=0, what=None):
        """Waits until the row of cells at y reads text from x to the right edge."""
        return self.wait_until(lambda s: self.font.line(s, y, colour, x) == text,
                               what or f"the line {text!r} at ({x}, {y})")

    def describe(self, shot):
        """The text rows of the window in the shell's colours, for failure messages."""
        lines = [f"{shot.width} x {shot.height}"]
        for name, colour in (("white", WHITE), ("red", RED), ("yellow", YELLOW),
                             ("green", GREEN)):
            for y in range(0, shot.height - 7, 8):
                text = self.font.line(shot, y, colour)
                if text.strip("? "):
                    lines.append(f"  {name} y={y}: {text!r}")
        if shot.all_black():
            lines.append("  all black")
        return "\n".join(lines)
