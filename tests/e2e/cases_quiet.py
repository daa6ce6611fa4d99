"""Cases about what the interpreter says on the terminal: nothing at all for a good program,
even with no sound device and no sound driver chosen, since it never starts SDL's audio."""

from shell_screens import check_box, shows_box


def quiet_without_sound(s):
    # No audio driver chosen, and a sound system that cannot start even where the machine has
    # a sound device: starting SDL's audio would print the sound library's complaints.
    s.env.pop("SDL_AUDIODRIVER", None)
    s.env["ALSA_CONFIG_PATH"] = "/nonexistent/alsa.conf"
    s.start([s.fixture("box.txt")])
    check_box(s.wait_until(shows_box, "the orange box"), "the picture")
    s.close_window()
    s.wait_for_exit(0, "closing the window")


CASES = [quiet_without_sound]
