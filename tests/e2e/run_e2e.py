#!/usr/bin/env python3
"""Runs one end-to-end case of build/korvane in a real X window.

Each case gets a private Xvfb server and a temporary working directory; it runs the
interpreter there one or more times, drives it with real keys and pointer movement and checks
the window pixel by pixel and the exit statuses. Everything it starts is ended before it
returns.

usage: run_e2e.py CASE --korvane BIN --close-window BIN --source-dir DIR
"""

import argparse
import os
import signal
import subprocess
import sys
import tempfile

import cases_debug
import cases_editor
import cases_hostile
import cases_instructions
import cases_menu
import cases_quiet
import cases_run
from screen import Font
from session import Failure, Session

CASES = {case.__name__: case
         for module in (cases_run, cases_menu, cases_editor, cases_debug, cases_instructions,
                        cases_hostile, cases_quiet)
         for case in module.CASES}

# Room for the largest window a program can ask for, 1600 x 1200, at the top-left corner.
SCREEN = (1680, 1260)

# A case that runs this long fails and still ends what it started, before CTest's timeout
# (tests/e2e/CMakeLists.txt) would kill the driver alone.
CASE_SECONDS = 270


def out_of_time(signum, frame):
    raise Failure(f"the case ran longer than {CASE_SECONDS} seconds")


def stopped(signum, frame):
    raise Failure("the driver was asked to stop")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--korvane", required=True)
    parser.add_argument("--close-window", required=True)
    parser.add_argument("--source-dir", required=True)
    args = parser.parse_args()
    for path in (args.korvane, args.close_window):
        if not os.access(path, os.X_OK):
            print(f"FAIL {args.case}: {path} is missing", file=sys.stderr)
            return 1
    font = Font(os.path.join(args.source_dir, "src", "font", "glyphs.txt"))
    with tempfile.TemporaryDirectory() as workdir:
        session = Session(args.korvane, args.close_window, args.source_dir, font, workdir)
        signal.signal(signal.SIGALRM, out_of_time)
        signal.signal(signal.SIGTERM, stopped)
        signal.alarm(CASE_SECONDS)
        try:
            session.start_server(*SCREEN)
            CASES[args.case](session)
        except (Failure, OSError, ValueError, subprocess.TimeoutExpired) as failure:
            print(f"FAIL {args.case}: {failure}", file=sys.stderr)
            if session.process is not None and not session.running():
                output = session.output().decode(errors="replace")
                if output:
                    print(f"the interpreter printed: {output}", file=sys.stderr)
            return 1
        finally:
            signal.alarm(0)
            session.stop()
    print(f"ok {args.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
