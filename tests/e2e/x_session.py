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
    server.log = log
    return server, int(number)


def client_environment(number):
    env = dict(os.environ)
    env["DISPLAY"] = f":{number}"
    env.pop("XAUTHORITY", None)  # the server takes no cookie; a stale one would be refused
    return env


def answers(number):
    """Whether a client gets through to the server (xdotool, which the sessions drive)."""
    probe = subprocess.run(["xdotool", "getdisplaygeometry"], env=client_environment(number),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return probe.returncode == 0


def stop_server(server):
    server.send_signal(signal.SIGTERM)
    try:
        server.wait(timeout=START_TIMEOUT)
    except subprocess.TimeoutExpired:
        server.kill()
        server.wait()


def server_log(server):
    server.log.seek(0)
    return server.log.read().decode(errors="replace")[-2000:]


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    screen, command = sys.argv[1], sys.argv[2:]
    # A server that reported its number but takes no client is replaced, twice at most.
    for attempt in range(3):
        server, number = start_server(screen)
        if answers(number) or attempt == 2:
            break
        print(f"x_session: the server on :{number} took no client; starting another:\n"
              f"{server_log(server)}", file=sys.stderr)
        stop_server(server)
    try:
        status = subprocess.call(command, env=client_environment(number))
        if status != 0:
            print(f"x_session: the server on :{number} said:\n{server_log(server)}",
                  file=sys.stderr)
    finally:
        stop_server(server)
    return status if status >= 0 else 128 - status


if __name__ == "__main__":
    sys.exit(main())
