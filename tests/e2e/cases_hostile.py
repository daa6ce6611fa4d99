"""Cases for input a program could lose: a short Escape press in a frame-paced program, and
the close request, a held Escape and short Escape taps in a program that resizes its window
in a loop."""

import os
import shutil

from shell_screens import is_main_menu


def example(s, name):
    """Copies a program from examples/ into the working directory."""
    shutil.copy(os.path.join(s.source_dir, "examples", name), os.path.join(s.workdir, name))
    return name


def tap(s, key):
    """A press released after 30 ms: between two of the run loop's looks at the host in a
    frame-paced program, which come about 160 ms apart in bounce.txt."""
    s.tool("xdotool", "keydown", key, "sleep", "0.03", "keyup", key)


def short_escape_tap(s):
    s.start([example(s, "bounce.txt")])
    s.wait_until(lambda shot: not shot.all_black(), "the first frame")
    # Each tap opens the menu once; a table of held keys alone would see one tap in five.
    for attempt in range(3):
        tap(s, "Escape")
        s.wait_until(is_main_menu(s.font), f"the main menu after tap {attempt + 1}")
        s.type("1")
        s.wait_until(lambda shot: not is_main_menu(s.font)(shot), "the menu to close")
    # The program spends nearly all its time in the frame wait, where a close ends it with 1.
    s.close_window()
    s.wait_for_exit(1, "closing the window")


# Two sizes in turn, without and with a redraw; every window set-up of a new size used to
# throw away a close request that had arrived.
STORMS = ["resize_storm.txt", "resize_storm_large.txt"]


def resize_storm(s):
    for program in STORMS:
        # A single close request ends the run.
        s.start([s.fixture(program)])
        s.close_window()
        s.wait_for_exit(0, f"closing the window of {program}")
        # A held Escape opens the menu; Exit ends the run.
        s.start([s.fixture(program)])
        s.hold_escape(until=is_main_menu(s.font))
        s.type("2")
        s.wait_for_exit(1, f"Exit in the menu of {program}")


def escape_tap_in_storm(s):
    """Taps of 10 ms while the program resizes its window in a loop: each set-up reads the
    keyboard anew and SDL drops the key-down of a key its table already shows down, so a tap
    that began during a set-up came only as its release and was often lost."""
    for program in STORMS:
        s.start([s.fixture(program)])
        for attempt in range(12):
            s.tool("xdotool", "keydown", "Escape", "sleep", "0.01", "keyup", "Escape")
            s.wait_until(is_main_menu(s.font),
                         f"the main menu after tap {attempt + 1} in {program}")
            s.type("1")
            s.wait_until(lambda shot: not is_main_menu(s.font)(shot), "the menu to close")
        s.close_window()
        s.wait_for_exit(0, f"closing the window of {program}")


CASES = [short_escape_tap, resize_storm, escape_tap_in_storm]
