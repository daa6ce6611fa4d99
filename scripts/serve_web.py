#!/usr/bin/env python3
"""Serves the playground on 127.0.0.1: the page from web/, the interpreter and the programs
from the browser build.

    serve_web.py BUILD_DIR [--port N] [--port-file FILE]

A path is looked up in web/ first, then in BUILD_DIR. The port is 8731 unless given; port 0
picks a free one. The URL is printed on the first line; with --port-file the port is also
written there once the server listens, for test drivers.
"""

import argparse
import functools
import http.server
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript",
                      ".json": "application/json", ".txt": "text/plain; charset=utf-8"}

    def __init__(self, *args, roots, **kwargs):
        self.roots = roots
        super().__init__(*args, directory=roots[0], **kwargs)

    def translate_path(self, path):
        for root in self.roots:
            self.directory = root
            candidate = super().translate_path(path)
            if os.path.exists(candidate):
                return candidate
        return candidate

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, format, *args):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--port", type=int, default=8731)
    parser.add_argument("--port-file")
    args = parser.parse_args()
    roots = [os.path.join(ROOT, "web"), os.path.abspath(args.build)]
    handler = functools.partial(Handler, roots=roots)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler)
    port = server.server_address[1]
    print(f"Korvane playground: http://127.0.0.1:{port}/", flush=True)
    if args.port_file:
        with open(args.port_file + ".tmp", "w") as f:
            f.write(str(port))
        os.replace(args.port_file + ".tmp", args.port_file)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
