"""The shell's screens as the window shows them: the menus' lines and colours, the debug
overlay read back item by item, and the picture most fixture programs draw."""

from session import check
from screen import BLACK, GREEN, ORANGE, RED, WHITE, YELLOW

MAIN_MENU = ["Korvane Programming Language", "Choose Option:", " 1. Continue", " 2. Exit",
             " 3. Load Code File", " 4. Memory Editor", " 5. Debugging Options",
             " 6. Execute Command", " 9. About..."]
MEMORY_EDITOR = ["Choose Option", " 0. Continue", " 1. Show Info", " 2. Modify Register",
                 " 3. Pop Stack", " 4. Push Stack", " 5. Modify Instruction",
                 " 6. Modify Instruction Array", " 7. Modify IP"]
DEBUG_MENU = ["Choose Debug Mode", " 0. No Debug Mode", " 1. Show Info At Redraw",
              " 2. Show Info Every Tick", " 3. Sleep Every Tick", " 4. Continue"]
COMMAND_MENU = ["How to enter commands?", " 0. Continue", " 1. Type Character",
                " 2. Type ASCII Value"]
LOAD_PROMPT = "Enter filemane: "
MISSING_FILE = ("File not found or empty. Default code file is korvane.txt, load other files "
                "with command line parameter or from within this program with escape, then "
                "option 3. Press any key to continue.")


def wrapped(text, width=32):
    """Shell text wraps at the right edge, every 32 characters in the 256-pixel window."""
    return [text[i:i + width].rstrip() for i in range(0, len(text), width)]


def shows_lines(font, shot, lines, colours):
    """True when the window starts with exactly these lines in these colours on black."""
    for row, (line, colour) in enumerate(zip(lines, colours)):
        if font.line(shot, 8 * row, colour) != line:
            return False
    return True


def check_screen(font, shot, lines, colours, what):
    """The window holds these lines, each only in its own colour, and nothing below them."""
    for row, (line, colour) in enumerate(zip(lines, colours)):
        y = 8 * row
        seen = font.line(shot, y, colour)
        check(seen == line, f"{what}: row {y} reads {seen!r}, not {line!r}")
        others = shot.colours(0, y, shot.width, y + 8) - {BLACK, colour}
        check(not others, f"{what}: row {y} has other colours than its own: {others}")
    bottom = 8 * len(lines)
    check(shot.colours(0, bottom, shot.width, shot.height) == {BLACK},
          f"{what}: something is drawn below its last line")


def main_menu_colours():
    return [RED] + [WHITE] * (len(MAIN_MENU) - 1)


def is_main_menu(font):
    return lambda shot: shows_lines(font, shot, MAIN_MENU, main_menu_colours())


def check_main_menu(font, shot):
    # The title is red and every other line white.
    check_screen(font, shot, MAIN_MENU, main_menu_colours(), "the main menu")


def is_white_screen(font, lines):
    return lambda shot: shows_lines(font, shot, lines, [WHITE] * len(lines))


def check_white_screen(font, shot, lines, what):
    check_screen(font, shot, lines, [WHITE] * len(lines), what)


LABELS = [("ix:", 0, 0, 24), ("iy:", 0, 8, 24), ("id:", 0, 16, 24), ("instr:", 0, 24, 48),
          ("im:", 64, 24, 88), ("ticks:", 0, 32, 48), ("dc:", 0, 40, 24)]


def read_value(font, shot, x, y, colour):
    """A value printed at (x, y): the cells up to the first blank one."""
    return font.read(shot, x, y, (shot.width - x) // 8, colour).split(" ")[0]


def has_overlay(font):
    return lambda shot: all(font.read(shot, x, y, len(label), YELLOW) == label
                            for label, x, y, _ in LABELS)


def read_overlay(font, shot):
    """The overlay's items, after checking that its labels are yellow, its values white, its
    registers red and its stack green, each in its own rows."""
    values = {}
    for label, x, y, value_x in LABELS:
        seen = font.read(shot, x, y, len(label), YELLOW)
        check(seen == label, f"overlay: {seen!r} in yellow at ({x}, {y}), not {label!r}")
        name = label[:-1]
        values[name] = read_value(font, shot, value_x, y, WHITE)
        # "instr:" and its value share row 24 with "im:"; the value ends before x = 64.
        end = 64 if name == "instr" else shot.width
        check(values[name] != "", f"overlay: no white value for {label!r}")
        others = shot.colours(value_x, y, value_x + 8 * len(values[name]), y + 8) - {
            BLACK, WHITE}
        check(not others and value_x + 8 * len(values[name]) <= end,
              f"overlay: the value of {label!r} is not white on black")
    values["registers"] = [read_value(font, shot, 0, 48 + 8 * i, RED) for i in range(13)]
    values["stack"] = [read_value(font, shot, 0, 152 + 8 * k, GREEN) for k in range(12)]
    for rows, colour, first, name in ((values["registers"], RED, 48, "register"),
                                      (values["stack"], GREEN, 152, "stack")):
        for i, text in enumerate(rows):
            y = first + 8 * i
            check(text != "", f"overlay: no {name} value in row {y}")
            others = shot.colours(0, y, 8 * len(text), y + 8) - {BLACK, colour}
            check(not others, f"overlay: the {name} row {y} is not only {colour} on black")
    return values


# box.txt, keywait.txt and setup.txt fill the box with the corners (40, 40) and (120, 100) in
# orange: the far column and row are left out, so it covers 80 x 60 pixels.
BOX_PIXELS = 80 * 60


def shows_box(shot):
    return shot.at(80, 70) == ORANGE


def check_box(shot, what):
    """The window shows the orange box on black and nothing else."""
    check(shot.at(40, 40) == ORANGE and shot.at(119, 99) == ORANGE,
          f"{what}: the box does not reach its corners")
    check(shot.at(120, 70) == BLACK and shot.at(80, 100) == BLACK,
          f"{what}: the box covers its far column or row")
    inside = shot.count(ORANGE, 0, 0, shot.width, shot.height)
    check(inside == BOX_PIXELS, f"{what}: {inside} orange pixels, not the box's 80 x 60")
    outside = shot.count(BLACK, 0, 0, shot.width, shot.height)
    check(outside == shot.width * shot.height - BOX_PIXELS,
          f"{what}: the picture is not black outside the box")
