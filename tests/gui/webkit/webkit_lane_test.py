"""The page in the shell's own WebKitGTK, driven over WebDriver.

Runs inside `xvfb-run` and `dbus-run-session` like the other GUI tests.
WebKitWebDriver starts the shell itself (the binary named in the session's
capabilities, with --automation); the shell takes its environment from the
driver, so the driver runs with the test desktop's private folders.

  screens          the WebDriver test build: every screen and the main
                   journeys (web/e2e/webkit.mjs)
  access [THEME]   the WebDriver test build: axe-core over every route and
                   the main dialogs in the theme, or in both without one
                   (web/e2e/webkit-access.mjs)
  hung_engine      the WebDriver test build: the engine stopped while the page
                   loads its content by URL (web/e2e/webkit-hung.mjs)
  default_refuses  the shipped vantrel-desktop: no session can drive it
"""

import json
import os
import socket
import subprocess
import sys
import urllib.error
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import harness  # noqa: E402
from harness import Desktop, wait_until  # noqa: E402

DRIVER = os.environ["WEBKIT_WEBDRIVER"]
WEB_DIR = os.path.join(harness.SOURCE_DIR, "web")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Driver:
    """One WebKitWebDriver on a loopback port, its output kept in a file."""

    def __init__(self, desktop, **env):
        self.desktop = desktop
        self.port = free_port()
        self.url = f"http://127.0.0.1:{self.port}"
        self.log_path = os.path.join(desktop.root, "webdriver.log")
        log = open(self.log_path, "w")
        self.proc = subprocess.Popen([DRIVER, f"--port={self.port}", "--host=local"],
                                     env=desktop.env(**env), stdin=subprocess.DEVNULL,
                                     stdout=log, stderr=subprocess.STDOUT)
        desktop._children.append(self.proc)
        wait_until(self._status_ready, "WebKitWebDriver to listen")

    def _status_ready(self):
        try:
            with urllib.request.urlopen(self.url + "/status", timeout=5) as r:
                return json.loads(r.read(1 << 20))["value"]["ready"]
        except (OSError, ValueError, KeyError):
            return False

    def new_session(self, binary, timeout=120):
        body = json.dumps({"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": binary, "args": ["--automation"]}}}}).encode()
        request = urllib.request.Request(self.url + "/session", data=body, method="POST",
                                         headers={"content-type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as r:
                return r.status, json.loads(r.read(1 << 20))["value"]
        except urllib.error.HTTPError as e:
            return e.code, json.loads(e.read(1 << 20))["value"]

    def log(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()


def shells_of(desktop, binary):
    """Pids of the shells the driver started for this test's home."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or harness.process_gone(int(entry)):
            continue
        try:
            exe = os.readlink(f"/proc/{entry}/exe")
            with open(f"/proc/{entry}/environ", "rb") as f:
                environ = f.read().split(b"\0")
        except OSError:
            continue
        if os.path.realpath(exe) == os.path.realpath(binary) and \
                b"VANTREL_HOME=" + os.fsencode(desktop.home) in environ:
            found.append(int(entry))
    return found


def end_shells(desktop, binary):
    """An orderly end for the shells the driver left running: SIGTERM, as a logout would."""
    for pid in shells_of(desktop, binary):
        os.kill(pid, 15)
    wait_until(lambda: not shells_of(desktop, binary), "the shell to exit", timeout=60)


def screens(desktop):
    binary = os.environ["VANTREL_DESKTOP_WEBDRIVER"]
    driver = Driver(desktop, VANTREL_STANDIN_WORLD="demo", VANTREL_STANDIN_STEP_MS="150")
    try:
        os.makedirs(harness.ARTIFACTS, exist_ok=True)
        env = dict(os.environ, VANTREL_WEBDRIVER_URL=driver.url, VANTREL_SHELL_BINARY=binary,
                   VANTREL_HOME=desktop.home, VANTREL_SHOTS=harness.ARTIFACTS)
        result = subprocess.run([os.environ["VANTREL_NODE"], "e2e/webkit.mjs"], cwd=WEB_DIR, env=env,
                                timeout=780)
        if result.returncode != 0:
            sys.stderr.write(driver.log()[-20000:])
            raise AssertionError("the WebKitGTK sweep failed")
    finally:
        end_shells(desktop, binary)


def access(desktop, theme=None):
    binary = os.environ["VANTREL_DESKTOP_WEBDRIVER"]
    driver = Driver(desktop, VANTREL_STANDIN_WORLD="demo")
    try:
        os.makedirs(harness.ARTIFACTS, exist_ok=True)
        env = dict(os.environ, VANTREL_WEBDRIVER_URL=driver.url, VANTREL_SHELL_BINARY=binary,
                   VANTREL_SHOTS=harness.ARTIFACTS)
        if theme:
            env["VANTREL_ACCESS_THEMES"] = theme
        result = subprocess.run([os.environ["VANTREL_NODE"], "e2e/webkit-access.mjs"], cwd=WEB_DIR,
                                env=env, timeout=780)
        if result.returncode != 0:
            sys.stderr.write(driver.log()[-20000:])
            raise AssertionError("axe found something serious in WebKitGTK")
    finally:
        end_shells(desktop, binary)


def hung_engine(desktop):
    binary = os.environ["VANTREL_DESKTOP_WEBDRIVER"]
    driver = Driver(desktop)
    try:
        os.makedirs(harness.ARTIFACTS, exist_ok=True)
        env = dict(os.environ, VANTREL_WEBDRIVER_URL=driver.url, VANTREL_SHELL_BINARY=binary,
                   VANTREL_HOME=desktop.home, VANTREL_SHOTS=harness.ARTIFACTS)
        result = subprocess.run([os.environ["VANTREL_NODE"], "e2e/webkit-hung.mjs"], cwd=WEB_DIR,
                                env=env, timeout=600)
        if result.returncode != 0:
            sys.stderr.write(driver.log()[-20000:])
            raise AssertionError("the page could not show or restart a hung engine in WebKitGTK")
    finally:
        end_shells(desktop, binary)


def default_refuses(desktop):
    """WebKitWebDriver waits for a session the shipped program never grants:
    the request ends at its deadline or with an error, never with a session,
    while the shell itself comes up and serves its page as ever."""
    binary = os.environ["VANTREL_DESKTOP"]
    driver = Driver(desktop)
    try:
        try:
            status, value = driver.new_session(binary, timeout=60)
            assert status >= 400, f"the shipped program gave a session: {value}"
        except TimeoutError:
            pass
        wait_until(lambda: "main window: page booted" in driver.log(), "the shell's page to boot")
        assert "automation session" not in driver.log() and "automation allowed" not in driver.log(), \
            driver.log()
    except BaseException:
        sys.stderr.write(driver.log()[-20000:])
        raise
    finally:
        end_shells(desktop, binary)


SCENARIOS = {"screens": screens, "access": access, "default_refuses": default_refuses,
             "hung_engine": hung_engine}


def main():
    scenario = SCENARIOS[sys.argv[1]]
    desktop = Desktop()
    try:
        scenario(desktop, *sys.argv[2:])
    finally:
        desktop.close()
    print(f"ok {' '.join(sys.argv[1:])}")


if __name__ == "__main__":
    main()
