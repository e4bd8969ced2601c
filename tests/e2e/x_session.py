#!/usr/bin/env python3
"""Runs one command on a virtual X server of its own and returns the command's status.

Xvfb chooses a free display number itself (-displayfd) and writes it only once it accepts
connections, so two sessions started at once never meet on one server and the command never
starts before its server. A fixed number (xvfb-run -n) fails when another server on the same
machine holds it; "xvfb-run -a" picks a free number racily.

usage: x_session.py WIDTHxHEIGHTxDEPTH COMMAND [ARGUMENTS...]"""

import os
import signal
import subprocess
import sys
import tempfile

START_TIMEOUT = 30  # seconds for the server to come up on a loaded machine


def start_server(screen):
    """Xvfb and its display number; the server refuses TCP and needs no cookie."""
    read_end, write_end = os.pipe()
    log = tempfile.TemporaryFile()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=log, stderr=subprocess.STDOUT)
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as reader:
        # The number ends with a newline; an empty read means the server ended.
        while not number.endswith(b"\n"):
            chunk = reader.read(1)
            if not chunk:
                break
            number += chunk
    if not number.strip().isdigit():
        server.kill()
        server.wait()
        log.seek(0)
        sys.exit("Xvfb did not start:\n" + log.read().decode(errors="replace")[-2000:])
    return server, int(number)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    screen, command = sys.argv[1], sys.argv[2:]
    server, number = start_server(screen)
    env = dict(os.environ)
    env["DISPLAY"] = f":{number}"
    env.pop("XAUTHORITY", None)  # the server takes no cookie; a stale one would be refused
    try:
        status = subprocess.call(command, env=env)
    finally:
        server.send_signal(signal.SIGTERM)
        try:
            server.wait(timeout=START_TIMEOUT)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()
    return status if status >= 0 else 128 - status


if __name__ == "__main__":
    sys.exit(main())
