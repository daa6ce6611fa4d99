"""The memory editor: Show Info reads the machine, Modify Register and Modify IP change what
the program does next."""

from screen import BLACK, BLUE, MAGENTA, WHITE
from session import check
from shell_screens import MEMORY_EDITOR, check_white_screen, is_main_menu, is_white_screen

# two_rows.txt is 32 cells wide and 2 rows high. Row 0 fills a box from (20, 20) to (80, 80)
# with the pen and shows it, forever; row 1, from column 2 on, does the same with a box from
# (150, 150) to (210, 210). The pen is white after the reset (registers 2, 3 and 4 at 255).
FIRST, SECOND = (50, 50), (180, 180)


def show_info(s):
    """Opens Show Info from the editor and returns its five values."""
    s.type("1")
    labels = ["iw:", "ih:", "ix:", "iy:", "id:"]
    shot = s.wait_until(lambda shot: all(s.font.read(shot, 0, 8 * i, 3, WHITE) == label
                                         for i, label in enumerate(labels)), "Show Info")
    check(s.font.line(shot, 40, WHITE) == "Press any key to continue",
          "no 'Press any key to continue' under the values")
    check(shot.colours(0, 48, 256, 256) == {BLACK}, "something below Show Info's lines")
    # Each value is printed at x = 24, right behind its label.
    values = {label[:-1]: s.font.line(shot, 8 * i, WHITE, x=24) for i, label in enumerate(labels)}
    # It waits for a key.
    s.keeps_showing(lambda shot: s.font.line(shot, 40, WHITE) == "Press any key to continue",
                    0.3, "at Show Info")
    s.press("space")
    s.wait_until(is_white_screen(s.font, MEMORY_EDITOR), "the memory editor after Show Info")
    return values


def answer(s, *questions):
    """Answers an option's prompts, (prompt, text) pairs. Each is drawn white at (0, 0) over
    the window as the one before left it: the page's first line, then the last answer."""
    under = MEMORY_EDITOR[0]
    for prompt, text in questions:
        under = s.enter(prompt, text, under=under)
    s.wait_until(is_white_screen(s.font, MEMORY_EDITOR), "the editor after the answers")


def open_editor(s):
    s.hold_escape(until=is_main_menu(s.font))
    s.type("4")
    shot = s.wait_until(is_white_screen(s.font, MEMORY_EDITOR), "the memory editor")
    check_white_screen(s.font, shot, MEMORY_EDITOR, "the memory editor")


def memory_editor(s):
    s.start([s.fixture("two_rows.txt")])
    s.wait_until(lambda shot: shot.at(*FIRST) == WHITE, "the first white box")

    open_editor(s)
    info = show_info(s)
    check((info["iw"], info["ih"], info["iy"], info["id"]) == ("32", "2", "0", "1"),
          f"Show Info in row 0: {info}")
    check(info["ix"].isdigit() and int(info["ix"]) < 32, f"Show Info's ix: {info['ix']!r}")

    # Register 3, the pen's green, becomes 0: the box row 0 keeps drawing turns magenta.
    s.type("2")
    answer(s, ("Enter Register Number: ", "3"), ("Enter New Value: ", "0"))
    s.type("0")
    shot = s.wait_until(lambda shot: shot.at(*FIRST) == MAGENTA, "the box turning magenta")
    check(shot.at(*SECOND) == BLACK, "the second box before the pointer moved")

    # The pointer moves to column 2 of row 1, going right: the second box is drawn.
    open_editor(s)
    s.type("7")
    answer(s, ("Enter X Coordinate: ", "2"), ("Enter Y Coordinate: ", "1"),
           ("Enter Direction: ", "1"))
    info = show_info(s)
    check(info == {"iw": "32", "ih": "2", "ix": "2", "iy": "1", "id": "1"},
          f"Show Info after Modify IP: {info}")
    # Register 2, the pen's red, becomes 0 too, so only the second box can turn blue.
    s.type("2")
    answer(s, ("Enter Register Number: ", "2"), ("Enter New Value: ", "0"))
    s.type("0")
    s.wait_until(lambda shot: shot.at(*SECOND) == BLUE, "the blue second box")
    # Row 0 no longer runs: its box keeps the colour it had.
    s.keeps_showing(lambda shot: shot.at(*FIRST) == MAGENTA and shot.at(*SECOND) == BLUE,
                    0.3, "drawing the second box")
    s.close_window()
    s.wait_for_exit(0, "closing the window")


CASES = [memory_editor]
