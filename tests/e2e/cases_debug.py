"""The debug modes chosen in the menu: the overlay at each redraw, after every instruction,
and stepping one instruction per key press."""

import time

from screen import WHITE
from session import WAIT, check
from shell_screens import (DEBUG_MENU, check_white_screen, has_overlay, is_main_menu,
                           is_white_screen, read_overlay, read_value)

# counter.txt is the row 1 + R: it adds 1 to the top of the stack and redraws, forever.
# After the reset registers 2, 3 and 4 (the pen) hold 255 and every other register 0.
REGISTERS = ["0.0000", "0.0000"] + ["255.0000"] * 3 + ["0.0000"] * 8


def choose_mode(s, mode):
    s.hold_escape(until=is_main_menu(s.font))
    s.type("5")
    shot = s.wait_until(is_white_screen(s.font, DEBUG_MENU), "the debugging options")
    check_white_screen(s.font, shot, DEBUG_MENU, "the debugging options")
    s.type(str(mode))


def count_of(stack_top):
    check(stack_top.endswith(".0000"), f"the stack's top {stack_top!r} is not a count")
    return int(stack_top[:-5])


def check_common(overlay):
    check(overlay["iy"] == "0" and overlay["id"] == "1" and overlay["im"] == "0",
          f"overlay pointer and mode: {overlay}")
    check(overlay["registers"] == REGISTERS, f"overlay registers: {overlay['registers']}")
    check(overlay["stack"][2:] == ["0.0000"] * 10, f"overlay stack: {overlay['stack']}")


def no_overlay(shot):
    return shot.all_black()


def ticks_of(font, shot):
    text = read_value(font, shot, 48, 32, WHITE)
    return int(text) if text.isdigit() else -1


def debug_modes(s):
    s.start([s.fixture("counter.txt")])
    s.keeps_showing(no_overlay, 0.3, "in mode 0")

    # Mode 1: the overlay comes with every redraw, so it always shows the R at column 2.
    choose_mode(s, 1)
    shots = [s.wait_until(has_overlay(s.font), "the overlay in mode 1")]
    first_ticks = ticks_of(s.font, shots[0])
    shots.append(s.wait_until(lambda shot: has_overlay(s.font)(shot) and
                              ticks_of(s.font, shot) > first_ticks,
                              "the overlay in mode 1 with more ticks"))
    counts = []
    for shot in shots:
        overlay = read_overlay(s.font, shot)
        check_common(overlay)
        check(overlay["ix"] == "2" and overlay["instr"] == "82" and overlay["dc"] == "1.0000",
              f"mode 1 overlay not at R: {overlay}")
        check(overlay["stack"][1] == "0.0000", f"mode 1 stack: {overlay['stack']}")
        counts.append((int(overlay["ticks"]), count_of(overlay["stack"][0])))
    check(counts[1][1] > counts[0][1], f"the count did not go on in mode 1: {counts}")

    # Mode 2: the overlay after every instruction, so it is seen at each of the three cells.
    choose_mode(s, 2)
    seen = set()
    deadline = time.monotonic() + WAIT
    while len(seen) < 3:
        check(time.monotonic() < deadline, f"mode 2 showed only the cells {sorted(seen)}")
        overlay = read_overlay(s.font, s.wait_until(has_overlay(s.font), "the mode 2 overlay"))
        check_common(overlay)
        # The overlay follows the step, so ix is the cell after the instruction shown; R
        # also draws it itself, before the step.
        expected = {"49": {"1"}, "43": {"2"}, "82": {"0", "2"}}
        check(overlay["ix"] in expected.get(overlay["instr"], set()),
              f"mode 2: instr {overlay['instr']} with ix {overlay['ix']}")
        seen.add(overlay["instr"])

    # Mode 0 again: no overlay at all.
    choose_mode(s, 0)
    s.wait_until(no_overlay, "the overlay gone in mode 0")
    s.keeps_showing(no_overlay, 0.3, "in mode 0 again")
    s.close_window()
    s.wait_for_exit(0, "closing the window")


def waits_for_key(font):
    """The overlay drawn after a step, where mode 3 waits; R also draws it while it runs,
    at its own cell, before the step."""
    def shows(shot):
        return has_overlay(font)(shot) and (read_value(font, shot, 24, 0, WHITE),
                                            read_value(font, shot, 48, 24, WHITE)) != ("2", "82")
    return shows


def debug_stepping(s):
    s.start([s.fixture("counter.txt")])
    choose_mode(s, 3)
    # One instruction runs as the menu closes, then each key press runs one more.
    overlay = read_overlay(s.font, s.wait_until(waits_for_key(s.font), "the mode 3 overlay"))
    for press in range(6):
        check_common(overlay)
        s.keeps_showing(lambda shot: read_overlay(s.font, shot) == overlay, 0.3,
                        "without a key press in mode 3")
        # Keys in turn: SDL may take a release and a press of one key for auto-repeat.
        s.press("n" if press % 2 else "m")
        ticks = int(overlay["ticks"])
        following = read_overlay(s.font, s.wait_until(
            lambda shot: waits_for_key(s.font)(shot) and ticks_of(s.font, shot) != ticks,
            "the next step after a key press"))
        check(int(following["ticks"]) == ticks + 1,
              f"one key press went from ticks {ticks} to {following['ticks']}")
        check_step(overlay, following)
        overlay = following
    s.close_window()
    s.wait_for_exit(1, "closing the window while mode 3 waits for a key")


def check_step(before, after):
    """One step of 1 + R, as the overlay shows it after each instruction."""
    top, below = before["stack"][0], before["stack"][1]
    if before["ix"] == "0":
        # 1 pushes a 1 and starts a literal (dc 0).
        expected = ("1", "49", "0.0000", ["1.0000", top])
    elif before["ix"] == "1":
        # + adds it to the count and ends the literal.
        expected = ("2", "43", "1.0000", [f"{count_of(below) + 1}.0000", "0.0000"])
    else:
        # R redraws; the stack stays.
        expected = ("0", "82", "1.0000", [top, below])
    seen = (after["ix"], after["instr"], after["dc"], after["stack"][:2])
    check(seen == expected, f"the step from ix {before['ix']}: {seen}, not {expected}")


CASES = [debug_modes, debug_stepping]
