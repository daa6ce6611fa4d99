"""Cases about a run as a whole: the first picture, the menu's Continue and Exit, the missing
file, and how each way of ending sets the exit status."""

from screen import BLACK, WHITE
from session import check
from shell_screens import (MISSING_FILE, check_box, check_main_menu, check_white_screen,
                           is_main_menu, is_white_screen, shows_box, wrapped)


def picture_menu_close(s):
    # Only the first argument names the code file.
    s.start([s.fixture("box.txt"), "ignored.txt"])
    check_box(s.wait_until(shows_box, "the orange box"), "the first picture")
    with s.held("Escape"):
        check_main_menu(s.font, s.wait_until(is_main_menu(s.font), "the main menu"))
        s.type("1")
        shot = s.wait_until(lambda shot: shows_box(shot) and shot.at(5, 4) == BLACK,
                            "the picture again after Continue")
        check_box(shot, "the picture after Continue")
        # One press opens the menu once, however long the key stays down.
        s.keeps_showing(shows_box, 0.3, "with Escape still down after Continue")
    s.close_window()
    s.wait_for_exit(0, "closing the window while the program runs")


def menu_exit(s):
    s.start([s.fixture("spin.txt")])
    s.wait_until(lambda shot: shot.all_black(), "a black window")
    s.hold_escape(until=is_main_menu(s.font))
    # A second press of Escape closes the menu.
    s.press("Escape")
    s.wait_until(lambda shot: shot.all_black(), "the black canvas after Escape in the menu")
    check_main_menu(s.font, s.hold_escape(until=is_main_menu(s.font)))
    s.type("2")
    s.wait_for_exit(1, "the menu's Exit")


def default_program(s):
    # Without an argument korvane.txt is read from the working directory.
    s.start([], s.source_dir)
    shot = s.wait_until(lambda shot: shot.count(BLACK, 0, 0, 256, 256) < 256 * 128,
                        "the default program's picture")
    colours = {shot.at(x, y) for x in range(0, 256, 8) for y in range(0, 256, 8)}
    check(len(colours) >= 8, f"the default picture has only {len(colours)} colours")
    s.close_window()
    s.wait_for_exit(0, "closing the window")


def missing_file(s):
    lines = wrapped(MISSING_FILE)
    s.start(["no such file.txt"])
    shot = s.wait_until(is_white_screen(s.font, lines), "the missing-file message")
    check_white_screen(s.font, shot, lines, "the missing-file message")
    # It waits for a key: the message stays until one is pressed.
    s.keeps_showing(is_white_screen(s.font, lines), 0.5, "while the message waits for a key")
    s.press("space")
    # The empty 1 x 1 program runs on in a black window.
    s.wait_until(lambda shot: shot.all_black(), "a black window after the key")
    s.keeps_showing(lambda shot: shot.all_black(), 0.3, "running the empty program")
    s.close_window()
    s.wait_for_exit(0, "closing the window while the empty program runs",
                    b"korvane: cannot open no such file.txt: No such file or directory\n")


ABOUT_START = "Korvane Programming Language v0.33 Interpreter v20071031."


def shows_about(font):
    # The About text wraps every 32 characters, in the middle of words.
    return lambda shot: font.read(shot, 0, 0, 64, WHITE).startswith(ABOUT_START)


def exit_in_waits(s):
    """Closing the window during a menu, a key wait or an entry, and Escape held during an
    entry, end the interpreter with status 1."""
    s.start([s.fixture("spin.txt")])
    s.hold_escape(until=is_main_menu(s.font))
    s.close_window()
    s.wait_for_exit(1, "closing the window in the main menu")

    s.start([s.fixture("spin.txt")])
    s.hold_escape(until=is_main_menu(s.font))
    s.type("9")
    s.wait_until(shows_about(s.font), "the About text")
    s.keeps_showing(shows_about(s.font), 0.3, "while the About text waits for a key")
    s.close_window()
    s.wait_for_exit(1, "closing the window on the About page")

    s.start(["missing.txt"])
    s.wait_until(is_white_screen(s.font, wrapped(MISSING_FILE)), "the missing-file message")
    s.close_window()
    s.wait_for_exit(1, "closing the window at the missing-file message",
                    b"korvane: cannot open missing.txt: No such file or directory\n")

    # keywait.txt waits for a key (e), then draws the orange box and ends (E).
    s.start([s.fixture("keywait.txt")])
    s.keeps_showing(lambda shot: shot.all_black(), 0.5, "while e waits for a key")
    s.press("k")
    check_box(s.wait_until(shows_box, "the box after the key"), "the picture after e")
    s.close_window()
    s.wait_for_exit(0, "closing the window at the end instruction")

    s.start([s.fixture("keywait.txt")])
    s.close_window()
    s.wait_for_exit(1, "closing the window while e waits for a key")

    # prompt.txt asks for a character with the prompt ">" at (0, 0), again and again.
    s.start([s.fixture("prompt.txt")])
    s.wait_for_text(">")
    s.close_window()
    s.wait_for_exit(1, "closing the window during an input entry")

    s.start([s.fixture("prompt.txt")])
    s.enter(">", "ab", submit=False)
    s.hold_escape_until_exit(1, "Escape held during an input entry")


CASES = [picture_menu_close, menu_exit, default_program, missing_file, exit_in_waits]
