"""Instructions that reach the user: the input prompts answered by typing, the mouse read while
xdotool moves the pointer, and the window size set by the program."""

from screen import BLACK, CYAN, GREEN, WHITE, YELLOW
from session import check
from shell_screens import LOAD_PROMPT, check_box, is_main_menu, shows_box


def input_instructions(s):
    # inputs.txt asks with 3I at (0, 8), 4J at (0, 32) and 5XI at (0, 56), in the white pen,
    # then draws the answers on the canvas: the code with i at (0, 16), the number with f at
    # (0, 40) and the word with Xr at (0, 64), shows the canvas (R) and ends (E).
    s.start([s.fixture("inputs.txt")])
    s.enter("enter char: ", "Q", y=8)
    # A backspace corrects the number.
    s.enter("please enter a number: ", "-12.7\b5", y=32)
    # The answered prompts stay in the window (the entries do not restore it).
    check(s.font.line(s.screenshot(), 8, WHITE) == "enter char: Q", "the first prompt is gone")
    # Only the first word counts.
    s.enter("enter string: ", "hi there", y=56)
    # Then the canvas, without the prompts: they were drawn on the window only.
    expected = {16: "81", 40: "-12.500000", 64: "hi"}
    shot = s.wait_until(lambda shot: all(s.font.line(shot, y, WHITE) == text
                                         for y, text in expected.items()), "the answers drawn")
    for y in range(0, 256, 8):
        check(s.font.line(shot, y, WHITE) == expected.get(y, ""),
              f"row {y} of the final picture reads {s.font.line(shot, y, WHITE)!r}")
    check(shot.colours(0, 0, 256, 256) == {BLACK, WHITE}, "other colours than the pen's")
    s.close_window()
    s.wait_for_exit(0, "closing the window at the end instruction")


def circle_at(colour, x, y):
    """A filled circle of radius 6 around (x, y), and nothing just outside it."""
    def shows(shot):
        inside = all(shot.at(x + dx, y + dy) == colour
                     for dx, dy in ((0, 0), (5, 0), (-5, 0), (0, 5), (0, -5)))
        outside = all(shot.at(x + dx, y + dy) == BLACK
                      for dx, dy in ((8, 0), (-8, 0), (0, 8), (0, -8)))
        return inside and outside
    return shows


def mouse_instructions(s):
    # mouse.txt clears the canvas, reads the pointer with M and the buttons with m, and fills
    # a circle of radius 6 at the pointer: green, plus red while the left button is held and
    # blue while the right one is.
    s.start([s.fixture("mouse.txt")])
    for x, y in ((60, 70), (200, 190), (30, 220)):
        s.move_pointer(x, y)
        shot = s.wait_until(circle_at(GREEN, x, y), f"the circle following the pointer to {x, y}")
        check(shot.count(GREEN, 0, 0, 256, 256) < 200, "more than one circle")
    s.button("mousedown", 1)
    s.wait_until(circle_at(YELLOW, 30, 220), "the circle yellow with the left button")
    s.button("mouseup", 1)
    s.wait_until(circle_at(GREEN, 30, 220), "the circle green after the left button")
    s.button("mousedown", 3)
    s.move_pointer(100, 40)
    s.wait_until(circle_at(CYAN, 100, 40), "the circle cyan with the right button")
    s.button("mouseup", 3)
    s.wait_until(circle_at(GREEN, 100, 40), "the circle green after the right button")
    s.close_window()
    s.wait_for_exit(0, "closing the window")


def window_resize(s):
    # resize.txt sets a 400 x 300 window with l, fills a white box with the corners (350, 250)
    # and (399, 299), so up to (398, 298), shows it and ends.
    s.fixture("box.txt")
    s.start([s.fixture("resize.txt")])
    shot = s.wait_until(lambda shot: (shot.width, shot.height) == (400, 300) and
                        shot.at(375, 275) == WHITE, "the 400 x 300 window with its box")
    check(s.geometry() == (400, 300), f"the window is {s.geometry()}, not 400 x 300")
    check(shot.count(WHITE, 0, 0, 400, 300) == 49 * 49, "the box is not 49 x 49")
    check(shot.at(350, 250) == WHITE and shot.at(398, 298) == WHITE, "the box is misplaced")
    # Loading a program from the menu brings the 256 x 256 window back.
    s.hold_escape(until=is_main_menu(s.font))
    s.type("3")
    s.wait_until(lambda shot: (shot.width, shot.height) == (256, 256), "the window reset")
    s.enter(LOAD_PROMPT, "box.txt")
    check_box(s.wait_until(shows_box, "the orange box"), "the loaded program")
    check(s.geometry() == (256, 256), f"the window is {s.geometry()}, not 256 x 256")
    s.close_window()
    s.wait_for_exit(0, "closing the window")

    # clamp.txt asks for 10 x 5000, which becomes 64 x 1200.
    s.start([s.fixture("clamp.txt")])
    s.wait_until(lambda shot: (shot.width, shot.height) == (64, 1200), "the 64 x 1200 window")
    check(s.geometry() == (64, 1200), f"the window is {s.geometry()}, not 64 x 1200")
    s.close_window()
    s.wait_for_exit(0, "closing the window")


CASES = [input_instructions, mouse_instructions, window_resize]
