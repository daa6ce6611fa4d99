"""Cases for the Escape menu's Load Code File and Execute Command, typed at their prompts."""

from screen import BLACK, WHITE, YELLOW
from session import check
from shell_screens import (COMMAND_MENU, DEBUG_MENU, LOAD_PROMPT, MISSING_FILE, check_box,
                           check_white_screen, is_main_menu, is_white_screen, shows_box,
                           wrapped)


def load_code_file(s):
    s.fixture("box.txt")
    s.start([s.fixture("spin.txt")])
    s.wait_until(lambda shot: shot.all_black(), "a black window")

    # A name that names no file: the loader's message and its key wait.
    s.hold_escape(until=is_main_menu(s.font))
    s.type("3")
    s.enter(LOAD_PROMPT, "nofile.txt")
    lines = wrapped(MISSING_FILE)
    shot = s.wait_until(is_white_screen(s.font, lines), "the missing-file message")
    check_white_screen(s.font, shot, lines, "the missing-file message")
    s.keeps_showing(is_white_screen(s.font, lines), 0.3, "at the missing-file message")
    s.press("space")
    s.wait_until(lambda shot: shot.all_black(), "the empty program's black window")

    # Debug mode 1 now: loading the next file must set it back to 0, or the box program's
    # redraw would bring the overlay.
    s.hold_escape(until=is_main_menu(s.font))
    s.type("5")
    s.wait_until(is_white_screen(s.font, DEBUG_MENU), "the debugging options")
    s.type("1")
    s.wait_until(lambda shot: shot.all_black(), "the black canvas after the menu")

    # A real file, typed with two corrections: it runs at once, without the overlay.
    s.hold_escape(until=is_main_menu(s.font))
    s.type("3")
    s.enter(LOAD_PROMPT, "bxo\b\box.txt")
    shot = s.wait_until(shows_box, "the loaded program's box")
    check(YELLOW not in shot.colours(0, 0, shot.width, shot.height),
          "the overlay is drawn after the load")
    check_box(shot, "the loaded program")
    s.close_window()
    s.wait_for_exit(0, "closing the window")


CHARACTER_PROMPT = "Enter command, E ends: "
NUMBER_PROMPT = "Enter command number, 0 ends: "


def open_command_loop(s, mode, prompt):
    s.hold_escape(until=is_main_menu(s.font))
    s.type("6")
    shot = s.wait_until(is_white_screen(s.font, COMMAND_MENU), "the command menu")
    check_white_screen(s.font, shot, COMMAND_MENU, "the command menu")
    s.type(mode)
    return s.wait_for_text(prompt, colour=YELLOW)


def command(s, prompt, text):
    """Types one command at the prompt; returns the window once the entry asks for the
    next, its text restored."""
    s.enter(prompt, text, colour=YELLOW)
    return s.wait_for_text(prompt, colour=YELLOW, what=f"the prompt after {text!r}")


def shows_box_under(s, prompt):
    return lambda shot: shows_box(shot) and s.font.read(
        shot, 0, 0, len(prompt) + 1, YELLOW) == prompt + " "


def back_in_canvas(shot):
    return shows_box(shot) and YELLOW not in shot.colours(0, 0, shot.width, 8)


def execute_command(s):
    # setup.txt sets the corners (40, 40) and (120, 100) and an orange pen, then ends (E)
    # without drawing anything.
    s.start([s.fixture("setup.txt")])
    s.keeps_showing(lambda shot: shot.all_black(), 0.3, "at the end instruction")

    shot = open_command_loop(s, "1", CHARACTER_PROMPT)
    # The prompt is drawn over the page, which stays below it.
    check(s.font.line(shot, 8, WHITE) == COMMAND_MENU[1], "the prompt hides the menu below")
    # B fills the box on the canvas only; the entry puts the page back after it.
    shot = command(s, CHARACTER_PROMPT, "B")
    check(not shows_box(shot), "B showed the canvas")
    check(s.font.line(shot, 8, WHITE) == COMMAND_MENU[1], "the page is gone after B")
    # R shows the canvas, under the next prompt.
    s.enter(CHARACTER_PROMPT, "R", colour=YELLOW)
    shot = s.wait_until(shows_box_under(s, CHARACTER_PROMPT), "the box under the prompt after R")
    check(s.font.line(shot, 8, WHITE) == "", "the page is still shown after R")
    # Only the first character of a line counts: "EB" ends without drawing again.
    s.enter(CHARACTER_PROMPT, "EB", colour=YELLOW)
    check_box(s.wait_until(back_in_canvas, "the canvas after E"), "the canvas after E")

    # Number mode: the command is the number's low 8 bits.
    open_command_loop(s, "2", NUMBER_PROMPT)
    command(s, NUMBER_PROMPT, "99")  # c clears the canvas
    s.enter(NUMBER_PROMPT, "82", colour=YELLOW)  # R shows it
    s.wait_until(lambda shot: shot.count(BLACK, 0, 8, 256, 256) == 256 * 248 and
                 s.font.read(shot, 0, 0, len(NUMBER_PROMPT) + 1, YELLOW) == NUMBER_PROMPT + " ",
                 "the cleared canvas under the prompt after 99 and 82")
    # The prompt fills 30 cells, so the third digit wraps to the next row.
    command(s, NUMBER_PROMPT, "322")  # 322 = 256 + 66: B
    s.enter(NUMBER_PROMPT, "338", colour=YELLOW)  # 338 = 256 + 82: R
    s.wait_until(shows_box_under(s, NUMBER_PROMPT), "the box under the prompt after 338")
    s.enter(NUMBER_PROMPT, "0", colour=YELLOW)
    check_box(s.wait_until(back_in_canvas, "the canvas after 0"), "the canvas after 0")
    s.close_window()
    s.wait_for_exit(0, "closing the window")


CASES = [load_code_file, execute_command]
