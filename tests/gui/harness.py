"""Drives the real vantrel-desktop on a private desktop.

Run inside `xvfb-run` and `dbus-run-session`: the harness adds openbox, a
recording notification service (python3-dbusmock), optionally a tray host,
private home, HOME, XDG and TMPDIR folders, and a fake xdg-open on PATH that
records its arguments. Every wait has a generous deadline; no test asserts
how long anything took.
"""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

from private_display import XServer

LOG_PREFIX = "[vantrel-desktop] "
SOURCE_DIR = os.environ["VANTREL_SOURCE_DIR"]
STANDIN_DIR = os.path.join(SOURCE_DIR, "tools", "supervisor-standin")
NODE = os.environ.get("VANTREL_NODE22", "")
ARTIFACTS = os.environ.get("VANTREL_GUI_ARTIFACTS", tempfile.gettempdir())
with open(os.path.join(SOURCE_DIR, "config", "app.json")) as _f:
    APP_IDENTIFIER = json.load(_f)["identifier"]


def wait_until(predicate, what, timeout=60.0, interval=0.1):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"gave up waiting for {what}")
        time.sleep(interval)


def standin_call(desktop, method, path, body=None, timeout=10):
    """One call to the stand-in (its API or, under /__standin, its control API)."""
    import urllib.request
    with open(desktop.home_file("supervisor.json")) as f:
        url = json.load(f)["url"].rstrip("/")
    with open(desktop.home_file("token")) as f:
        token = f.read().strip()
    data = None if body is None else json.dumps(body).encode()
    request = urllib.request.Request(url + path, data=data, method=method, headers={
        "authorization": "Bearer " + token, "content-type": "application/json"})
    with urllib.request.urlopen(request, timeout=timeout) as reply:
        return json.load(reply)


def run(args, env=None, check=False):
    return subprocess.run(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True, timeout=30, check=check)


def engines_of(home):
    """Pids of the running engines (real or stand-in) serving this home."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or process_gone(int(entry)):
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                args = f.read().split(b"\0")
            with open(f"/proc/{entry}/environ", "rb") as f:
                environ = f.read().split(b"\0")
        except (FileNotFoundError, ProcessLookupError, PermissionError):
            continue
        names = [os.path.basename(a) for a in args]
        serves = any(n in (b"vantrel.js", b"vantrel.mjs", b"standin.mjs") and
                     names[i + 1:i + 2] == [b"serve"] for i, n in enumerate(names))
        if serves and b"VANTREL_HOME=" + os.fsencode(home) in environ:
            found.append(int(entry))
    return found


def _stat(pid):
    with open(f"/proc/{pid}/stat") as f:
        return f.read().rsplit(") ", 1)[1].split()


def web_processes(pid):
    """Pids of the WebKitWebProcess processes under pid, oldest first; each
    serves the pages of one or more views."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            children.setdefault(int(_stat(entry)[1]), []).append(int(entry))
        except (FileNotFoundError, ProcessLookupError, IndexError, ValueError):
            continue
    found, todo = [], list(children.get(pid, []))
    while todo:
        child = todo.pop()
        todo += children.get(child, [])
        try:
            # argv[0]: comm is cut to 15 characters.
            with open(f"/proc/{child}/cmdline", "rb") as f:
                name = os.path.basename(f.read().split(b"\0")[0])
            if name == b"WebKitWebProcess" and not process_gone(child):
                found.append((int(_stat(child)[19]), child))
        except (FileNotFoundError, ProcessLookupError, IndexError, ValueError):
            continue
    return [child for _, child in sorted(found)]


class PrivateDisplay(XServer):
    """An X server of the test's own, to end under a running shell."""

    def __init__(self):
        try:
            super().__init__(screen="1280x900x24")
        except RuntimeError as error:
            raise AssertionError(f"the private X server: {error}") from None


def process_gone(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split(") ", 1)[1].startswith("Z")
    except (FileNotFoundError, ProcessLookupError, IndexError):
        return True


class Desktop:
    """Openbox, a notification service and private folders for one test."""

    def __init__(self, tray_host=False):
        self.root = tempfile.mkdtemp(prefix="vantrel-gui-")
        self.home = os.path.join(self.root, "vantrel-home")
        self.user = os.path.join(self.root, "user")
        self.tmp = os.path.join(self.root, "tmp")
        self.bin = os.path.join(self.root, "bin")
        self.xdg = {name: os.path.join(self.root, "xdg", name)
                    for name in ("config", "data", "cache", "runtime")}
        for path in [self.home, self.user, self.tmp, self.bin, *self.xdg.values()]:
            os.makedirs(path, mode=0o700, exist_ok=True)
        self.opened_log = os.path.join(self.root, "xdg-open.log")
        self.notify_log = os.path.join(self.root, "notifications.log")
        opener = os.path.join(self.bin, "xdg-open")
        with open(opener, "w") as f:
            # One line per call: the argument count, then the arguments.
            f.write("#!/bin/sh\n{ printf '%s' \"$#\"; for a in \"$@\"; do printf ' %s' \"$a\"; done; echo; }"
                    f" >> '{self.opened_log}'\n")
        os.chmod(opener, 0o755)
        self.checkout = subprocess.run(
            [os.path.join(STANDIN_DIR, "dev-checkout.sh"), os.path.join(self.root, "checkout")],
            stdout=subprocess.PIPE, text=True, check=True).stdout.strip()
        self._children = []
        self.shells = []
        self._start_window_manager()
        self._start([sys.executable, "-m", "dbusmock", "--session", "--template",
                     "notification_daemon", "-l", self.notify_log])
        wait_until(lambda: self._bus_name_owned("org.freedesktop.Notifications"),
                   "the notification service")
        if tray_host:
            self._start_tray_host()

    def _start_window_manager(self):
        log = open(os.path.join(self.root, "openbox.log"), "w")
        for _ in range(3):
            wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env(),
                                  stdin=subprocess.DEVNULL, stdout=log, stderr=log)
            self._children.append(wm)
            try:
                wait_until(lambda: run(["wmctrl", "-m"]).returncode == 0 or wm.poll() is not None,
                           "the window manager", timeout=30)
            except AssertionError:
                pass
            if wm.poll() is None and run(["wmctrl", "-m"]).returncode == 0:
                return
        with open(log.name) as f:
            raise AssertionError("the window manager did not start: " + f.read())

    def _start(self, args, env=None):
        child = subprocess.Popen(args, env=env or self.env(), stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._children.append(child)
        return child

    def _bus_name_owned(self, name):
        out = run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                   "--object-path", "/org/freedesktop/DBus",
                   "--method", "org.freedesktop.DBus.NameHasOwner", name]).stdout
        return "true" in out

    def _start_tray_host(self):
        watcher = "org.kde.StatusNotifierWatcher"
        self._start([sys.executable, "-m", "dbusmock", "--session", watcher,
                     "/StatusNotifierWatcher", watcher])
        wait_until(lambda: self._bus_name_owned(watcher), "the tray host")
        mock = ["gdbus", "call", "--session", "--dest", watcher, "--object-path",
                "/StatusNotifierWatcher", "--method"]
        run(mock + ["org.freedesktop.DBus.Mock.AddProperty", watcher,
                    "IsStatusNotifierHostRegistered", "<true>"], check=True)
        run(mock + ["org.freedesktop.DBus.Mock.AddProperty", watcher,
                    "ProtocolVersion", "<0>"], check=True)
        run(mock + ["org.freedesktop.DBus.Mock.AddMethod", watcher,
                    "RegisterStatusNotifierItem", "s", "", ""], check=True)

    def env(self, **extra):
        env = dict(os.environ)
        env.update({
            "VANTREL_HOME": self.home,
            "HOME": self.user,
            "XDG_CONFIG_HOME": self.xdg["config"],
            "XDG_DATA_HOME": self.xdg["data"],
            "XDG_CACHE_HOME": self.xdg["cache"],
            "XDG_RUNTIME_DIR": self.xdg["runtime"],
            "TMPDIR": self.tmp,
            "PATH": self.bin + os.pathsep + env.get("PATH", ""),
            "NO_AT_BRIDGE": "1",
            "VANTREL_DESKTOP_DEBUG": "1",
            "VANTREL_REPO_ROOT": self.checkout,
            "VANTREL_NODE": NODE,
        })
        env.update(extra)
        # A variable given as None is left out (the screen-reader test drops NO_AT_BRIDGE).
        return {key: value for key, value in env.items() if value is not None}

    def home_file(self, name):
        return os.path.join(self.home, name)

    def read_home_file(self, name):
        with open(self.home_file(name)) as f:
            return f.read()

    def notifications(self):
        """The Notify calls the service recorded, as their raw log lines."""
        try:
            with open(self.notify_log) as f:
                return [line for line in f if " Notify " in line]
        except FileNotFoundError:
            return []

    def opened(self):
        try:
            with open(self.opened_log) as f:
                return [line.rstrip("\n") for line in f]
        except FileNotFoundError:
            return []

    def start_standin(self):
        """A Supervisor started by hand, which the shell only attaches to."""
        child = self._start([NODE, os.path.join(STANDIN_DIR, "standin.mjs"), "serve"])
        wait_until(lambda: os.path.exists(self.home_file("supervisor.json")), "the stand-in")
        return child

    def screenshot(self, name, window="root"):
        os.makedirs(ARTIFACTS, exist_ok=True)
        path = os.path.join(ARTIFACTS, name + ".png")
        run(["import", "-window", window, path], check=True)
        return path

    def private_display(self):
        display = PrivateDisplay()
        self._children.append(display.proc)
        return display

    def close(self):
        """Ends what the test left running, then fails the test when an engine
        of its home outlived it (it would keep running after the suite)."""
        for shell in self.shells:
            shell.quit()
        for child in reversed(self._children):
            if child.poll() is None:
                child.terminate()
                try:
                    child.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    child.kill()
        survivors = engines_of(self.home)
        for pid in survivors:
            os.kill(pid, signal.SIGKILL)
        shutil.rmtree(self.root, ignore_errors=True)
        if survivors:
            raise AssertionError(f"engines of the test's home outlived it: {survivors}")


class Shell:
    """One vantrel-desktop process and its standard error, line by line."""

    def __init__(self, desktop, binary=None, **env):
        self.desktop = desktop
        binary = binary or os.environ["VANTREL_DESKTOP"]
        self.proc = subprocess.Popen([binary], env=desktop.env(**env), stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.pid = self.proc.pid
        desktop.shells.append(self)
        self._lines = []
        self._cond = threading.Condition()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for raw in self.proc.stderr:
            line = raw.decode("utf-8", "replace").rstrip("\n")
            sys.stderr.write(f"[shell {self.pid}] {line}\n")
            with self._cond:
                self._lines.append(line)
                self._cond.notify_all()

    def log(self):
        """The shell's own diagnostic lines, without the prefix."""
        with self._cond:
            return [l[len(LOG_PREFIX):] for l in self._lines if l.startswith(LOG_PREFIX)]

    def wait_line(self, pattern, timeout=90.0):
        regex = re.compile(pattern)
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                finished = not self._reader.is_alive()
                for line in self._lines:
                    if line.startswith(LOG_PREFIX):
                        match = regex.search(line[len(LOG_PREFIX):])
                        if match:
                            return match
                left = deadline - time.monotonic()
                if left <= 0 or finished:
                    raise AssertionError(f"no line matching {pattern!r}")
                self._cond.wait(min(left, 0.5))

    def wait_ready(self):
        """The main window's page booted from the loopback server."""
        port = int(self.wait_line(r"^serving the UI on http://127\.0\.0\.1:(\d+)/$").group(1))
        ready = self.wait_line(r"^main window: page booted \((.*)\)$").group(1)
        return port, ready

    def wait_exit(self, timeout=60.0):
        """The exit status, once the process ended and every line it wrote
        to standard error was read (the reader lags behind the exit)."""
        status = self.proc.wait(timeout=timeout)
        # The rest of the pipe is read in moments; a child that inherited it
        # could hold it open, so the wait for its end is bounded.
        self._reader.join(10.0)
        return status

    def alive(self):
        return self.proc.poll() is None

    def send(self, sig):
        os.kill(self.pid, sig)

    def windows(self):
        """Ids of this process's windows the window manager lists (mapped ones)."""
        ids = []
        for line in run(["wmctrl", "-lp"]).stdout.splitlines():
            fields = line.split(None, 4)
            if len(fields) >= 3 and fields[2] == str(self.pid):
                ids.append(fields[0])
        return ids

    def window_with_role(self, role):
        for wid in self.windows():
            out = run(["xprop", "-id", wid, "WM_WINDOW_ROLE"]).stdout
            if f'"{role}"' in out:
                return wid
        return None

    def wait_window(self, role):
        return wait_until(lambda: self.window_with_role(role), f"a window with role {role}")

    def quit(self):
        """An orderly end if it still runs: SIGTERM, then SIGKILL when the exit
        sequence (up to 15 s for the engine) does not finish."""
        if not self.alive():
            return
        self.send(signal.SIGTERM)
        try:
            self.proc.wait(timeout=45)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait(timeout=30)


def viewable(wid):
    return "IsViewable" in run(["xwininfo", "-id", wid]).stdout


def geometry(wid):
    out = run(["xwininfo", "-id", wid]).stdout
    width = int(re.search(r"Width: (\d+)", out).group(1))
    height = int(re.search(r"Height: (\d+)", out).group(1))
    return width, height


def position(wid):
    """Top-left corner of the window's content on the screen."""
    out = run(["xwininfo", "-id", wid]).stdout
    x = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", out).group(1))
    y = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", out).group(1))
    return x, y


def close_window(wid):
    """As the user closing it from its title bar."""
    run(["wmctrl", "-i", "-c", wid], check=True)


def minimise(wid):
    run(["xdotool", "windowminimize", wid], check=True)


def send_keys(wid, *keys):
    run(["xdotool", "key", "--window", wid, *keys], check=True)


def painted(path):
    """Whether a screenshot holds more than one flat colour."""
    spread = run(["convert", path, "-format", "%[fx:standard_deviation]", "info:"], check=True)
    return float(spread.stdout) > 0.001


def write_json(path, value):
    with open(path, "w") as f:
        json.dump(value, f)
