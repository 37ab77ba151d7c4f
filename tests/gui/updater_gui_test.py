#!/usr/bin/env python3
"""The update test build of the shell against a signed loopback feed.

The test makes a minisign key, signs a package that stands in for version
0.3.19, and serves it with its manifest from feed_server.py over HTTPS with a
certificate authority made at test time. The test build reads the feed, the
key and the authority from its environment; the real program has no such
inputs. Its page checks, installs and restarts as a user would; the
"AppImage" it updates is a stand-in file, so the installed package, a small
script, runs in the shell's place and records what it found. Run as a plain
program file instead, the same build says it cannot update itself and fetches
nothing.
"""

import base64
import json
import os
import re
import select
import stat
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Desktop, Shell, SOURCE_DIR, write_json  # noqa: E402

FEED_SERVER = os.path.join(SOURCE_DIR, "tests", "updater", "feed_support", "feed_server.py")
NEW_VERSION = "0.3.19"

# The new "version": records its pid, arguments and what the old one left
# behind, then ends.
PACKAGE = """#!/bin/sh
{
  echo "pid=$$"
  echo "args=$#"
  if [ -e "$VANTREL_HOME/desktop-app.json" ]; then echo heartbeat=present; else echo heartbeat=absent; fi
  echo "marker=$(cat "$VANTREL_HOME/desktop-update.json")"
} > "$VANTREL_HOME/new-version-ran"
"""


class Feed:
    """feed_server.py serving the signed manifest and package."""

    def __init__(self, root):
        self.dir = os.path.join(root, "feed")
        os.makedirs(os.path.join(self.dir, "www"))
        self.proc = subprocess.Popen([sys.executable, FEED_SERVER, self.dir], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True)
        ready, _, _ = select.select([self.proc.stdout], [], [], 60)
        if not ready:
            self.close()
            raise AssertionError("the feed server did not start")
        self.port = json.loads(self.proc.stdout.readline(4096))["port"]

    def put(self, name, data):
        with open(os.path.join(self.dir, "www", name), "wb") as f:
            f.write(data)

    def url(self, path):
        return f"https://127.0.0.1:{self.port}{path}"

    def requests(self):
        with open(os.path.join(self.dir, "requests.log")) as f:
            return f.read().split()

    def close(self):
        self.proc.stdin.close()
        self.proc.terminate()
        self.proc.wait(timeout=30)


def signing_key(root):
    """A fresh minisign key pair; gives the build setting and the secret key file."""
    public, secret = os.path.join(root, "test.pub"), os.path.join(root, "test.key")
    subprocess.run(["minisign", "-G", "-W", "-p", public, "-s", secret], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
    with open(public, "rb") as f:
        return base64.b64encode(f.read()).decode(), secret


def sign(secret, path, trusted_comment):
    subprocess.run(["minisign", "-S", "-s", secret, "-m", path, "-x", path + ".minisig",
                    "-t", trusted_comment], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=30)
    with open(path + ".minisig", "rb") as f:
        return base64.b64encode(f.read()).decode()


def finds_installs_and_restarts_into_the_new_version(desktop):
    setting, secret = signing_key(desktop.root)
    feed = Feed(desktop.root)
    shell = None
    try:
        package = os.path.join(desktop.root, "Vantrel-0.3.19.AppImage")
        with open(package, "w") as f:
            f.write(PACKAGE)
        with open(package, "rb") as f:
            feed.put("Vantrel-0.3.19.AppImage", f.read())
        manifest = {
            "version": NEW_VERSION,
            "notes": "The test release",
            "pub_date": "2026-12-01T10:00:00Z",
            "platforms": {"linux-x86_64": {
                "url": feed.url("/files/Vantrel-0.3.19.AppImage"),
                "signature": sign(secret, package, f"timestamp:1 version:{NEW_VERSION}"),
            }},
        }
        feed.put("latest-stable.json", json.dumps(manifest).encode())

        appimage = os.path.join(desktop.root, "app", "Vantrel.AppImage")
        os.makedirs(os.path.dirname(appimage))
        with open(appimage, "w") as f:
            f.write("the running version\n")
        os.chmod(appimage, 0o755)

        # As an earlier update would have left it.
        write_json(desktop.home_file("desktop-update.json"), {
            "from": "0.3.17", "to": "0.3.18", "restartSupervisor": False,
            "at": int(time.time() * 1000)})
        # Started by hand: the shell only attaches to it, so the restart
        # leaves it running and the marker asks nobody to start one again.
        standin = desktop.start_standin()
        endpoint = feed.url("/files/latest-{{channel}}.json")
        shell = Shell(desktop, binary=os.environ["VANTREL_DESKTOP_UPDATE_TEST"],
                      VANTREL_TEST_FEED_ENDPOINT=endpoint, VANTREL_TEST_FEED_PUBKEY=setting,
                      VANTREL_TEST_FEED_CA=os.path.join(feed.dir, "ca.pem"), APPIMAGE=appimage)
        shell.wait_line(r"^updates: stable channel, checking every 6 h, signed updates from "
                        + re.escape(endpoint) + "$")
        shell.wait_line(r"^updated from 0\.3\.17 to 0\.3\.18$")
        # What the page read from /__vantrel/shell/update after its check.
        _, seen = shell.wait_ready()
        assert seen.startswith(f"boot=phase=available current=0.3.18 update={NEW_VERSION} error=none"
                               " updatedFrom=0.3.17 "), seen
        desktop.screenshot("update-available")

        shell.wait_line(rf"^updates: installing {NEW_VERSION} now \(no task running\)$")
        shell.wait_line(rf"^updates: Vantrel {NEW_VERSION} is installed; it runs after a restart$")
        shell.wait_line(r"^updates: restarting into the new version$")
        assert shell.wait_exit() == 0, "the new version ended badly"

        with open(desktop.home_file("new-version-ran")) as f:
            ran = dict(line.rstrip("\n").split("=", 1) for line in f)
        # The same process, replaced: nothing else could have that pid.
        assert ran["pid"] == str(shell.pid), ran
        assert ran["args"] == "0", ran
        assert ran["heartbeat"] == "absent", ran
        marker = json.loads(ran["marker"])
        assert list(marker) == ["from", "to", "restartSupervisor", "at"], marker
        assert (marker["from"], marker["to"], marker["restartSupervisor"]) == (
            "0.3.18", NEW_VERSION, False), marker
        assert standin.poll() is None, "the attached Supervisor was stopped"

        with open(appimage, "rb") as f, open(package, "rb") as g:
            assert f.read() == g.read(), "the AppImage does not hold the new version"
        assert stat.S_IMODE(os.stat(appimage).st_mode) == 0o755
        assert os.listdir(os.path.dirname(appimage)) == ["Vantrel.AppImage"]
        # The periodic check may have asked for the manifest as well.
        requests = feed.requests()
        assert set(requests) == {"/files/latest-stable.json", "/files/Vantrel-0.3.19.AppImage"}, requests
        assert requests.count("/files/Vantrel-0.3.19.AppImage") == 1, requests
    finally:
        if shell is not None:
            shell.quit()
        feed.close()


def a_copy_that_cannot_replace_its_own_file_says_so_and_downloads_nothing(desktop):
    """The same build and feed, run as a plain program file rather than an
    AppImage: a package would only end in a failed install."""
    setting, _ = signing_key(desktop.root)
    feed = Feed(desktop.root)
    shell = None
    try:
        endpoint = feed.url("/files/latest-{{channel}}.json")
        shell = Shell(desktop, binary=os.environ["VANTREL_DESKTOP_UPDATE_TEST"],
                      VANTREL_TEST_FEED_ENDPOINT=endpoint, VANTREL_TEST_FEED_PUBKEY=setting,
                      VANTREL_TEST_FEED_CA=os.path.join(feed.dir, "ca.pem"))
        reason = ("this installation cannot update itself; only the AppImage build replaces its"
                  " own file, so install the new version the way this one was installed")
        shell.wait_line(r"^updates: off: " + re.escape(reason) + "$")
        _, seen = shell.wait_ready()
        assert seen.startswith("boot=phase=idle current=0.3.18 update=none error=none updatedFrom=null"
                               f" enabled=false reason={reason}"), seen
        assert not any(line.startswith("updates: stable channel") for line in shell.log()), shell.log()
        # The page asked for a check; nothing was fetched, neither then nor by itself.
        assert not os.path.exists(os.path.join(feed.dir, "requests.log")), feed.requests()
    finally:
        if shell is not None:
            shell.quit()
        feed.close()


SCENARIOS = {
    "installs": finds_installs_and_restarts_into_the_new_version,
    "not_self_replacing": a_copy_that_cannot_replace_its_own_file_says_so_and_downloads_nothing,
}


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in SCENARIOS:
        sys.exit("scenarios: " + ", ".join(SCENARIOS))
    desktop = Desktop()
    try:
        SCENARIOS[sys.argv[1]](desktop)
    finally:
        desktop.close()
    print(f"update {sys.argv[1]}: passed")


if __name__ == "__main__":
    main()
