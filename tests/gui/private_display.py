#!/usr/bin/python3
"""Runs a command on an X server of its own.

usage: private_display.py [--screen WxHxD] [--] command...

Xvfb picks the display number itself (-displayfd): it takes the first number
whose lock and sockets are all free, so suites running side by side on one
machine never meet on one display, as they can with a fixed number or one
probed before the server starts. The command gets DISPLAY and XAUTHORITY (a
cookie of this run's own); the server ends with the command, or with this
process if it is killed.
"""

import ctypes
import os
import secrets
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

# Xvfb compiles its keymap as it starts, which takes long on a busy machine.
START_DEADLINE_S = 60.0
END_DEADLINE_S = 10.0
# An authority entry that matches any host and display number (libXau's FamilyWild).
FAMILY_WILD = 0xFFFF
PR_SET_PDEATHSIG = 1


def _field(data):
    return struct.pack(">H", len(data)) + data


def write_cookie(path):
    """An authority file with one fresh MIT cookie for any display."""
    entry = (struct.pack(">H", FAMILY_WILD) + _field(b"") + _field(b"") +
             _field(b"MIT-MAGIC-COOKIE-1") + _field(secrets.token_bytes(16)))
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "wb") as f:
        f.write(entry)


def _end_with_parent():
    # The server goes when whoever started it goes, even by SIGKILL (a test's timeout).
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


class XServer:
    """One Xvfb on the first free display number; `name` is ":N"."""

    def __init__(self, screen="1280x900x24", auth=None, log=None):
        read, write = os.pipe()
        # No auto-repeat (-r): a test's xdotool, descheduled on a busy machine between
        # releasing Ctrl and releasing 2 of a Ctrl+2, held the 2 long enough for the
        # server to repeat it, and the repeats, without Ctrl, were typed as text.
        args = ["Xvfb", "-displayfd", str(write), "-r", "-screen", "0", screen, "-nolisten", "tcp"]
        if auth:
            args += ["-auth", auth]
        self.proc = subprocess.Popen(args, pass_fds=(write,), stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=log or subprocess.DEVNULL,
                                     preexec_fn=_end_with_parent)
        os.close(write)
        number = b""
        deadline = time.monotonic() + START_DEADLINE_S
        with os.fdopen(read, "rb") as f:
            # The number comes once the server takes connections; EOF means it gave up.
            while not number.endswith(b"\n") and time.monotonic() < deadline:
                ready, _, _ = select.select([f], [], [], max(0.0, deadline - time.monotonic()))
                if not ready:
                    break
                chunk = os.read(f.fileno(), 16)
                if not chunk:
                    break
                number += chunk
        number = number.strip()
        if not number.isdigit():
            self.end()
            raise RuntimeError("the X server did not start")
        self.name = ":" + number.decode()

    def end(self):
        """Kills the server: to a client, the connection just breaks."""
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait(timeout=END_DEADLINE_S)

    def stop(self):
        """An orderly end: SIGTERM, then SIGKILL when it lingers."""
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=END_DEADLINE_S)
            except subprocess.TimeoutExpired:
                self.end()


def main(argv):
    screen = "1280x1024x24"
    if argv[:1] == ["--screen"] and len(argv) >= 2:
        screen, argv = argv[1], argv[2:]
    if argv[:1] == ["--"]:
        argv = argv[1:]
    if not argv:
        sys.exit(__doc__)
    root = tempfile.mkdtemp(prefix="vantrel-x-")
    auth = os.path.join(root, "Xauthority")
    log_path = os.path.join(root, "xvfb.log")
    server = None
    try:
        write_cookie(auth)
        with open(log_path, "wb") as log:
            try:
                server = XServer(screen, auth, log)
            except RuntimeError as error:
                log.flush()
                with open(log_path, errors="replace") as f:
                    sys.exit(f"private_display: {error}:\n{f.read()[-4000:]}")
        env = dict(os.environ, DISPLAY=server.name, XAUTHORITY=auth)
        child = subprocess.Popen(argv, env=env)
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            signal.signal(sig, lambda number, _frame: child.send_signal(number))
        status = child.wait()
        return 128 - status if status < 0 else status
    finally:
        if server:
            server.stop()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
