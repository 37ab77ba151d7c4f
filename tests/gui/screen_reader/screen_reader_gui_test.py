"""A screen-reader user's journey through the real shell, keyboard only.

Runs inside the private display and `dbus-run-session` like the other GUI
tests, with the accessibility bus on and the toolkit bridge loaded. What a
screen reader would say is taken from the AT-SPI events the shell and its
page send (atspi_listen.py): the focus moving, with the focused object's
name and description, and text added to a live region.

  journey   start a task, hear its question and its approval, answer and
            decide, hear the finish and a failure, open Settings from the
            palette and rename a chat

Not in the suite yet: the page's announcements reach the bus only when the
engine has made the live region's accessible object, which it does when asked
for it; in four runs of five nothing asked in time and the question was never
heard. Run it by hand:

  tests/gui/private_display.py -- dbus-run-session -- /usr/bin/python3 \
      tests/gui/screen_reader/screen_reader_gui_test.py journey
  (with VANTREL_DESKTOP, VANTREL_SOURCE_DIR, VANTREL_NODE22 set as ctest sets them)
"""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import harness  # noqa: E402
from harness import Desktop, Shell, run, wait_until  # noqa: E402
from harness import standin_call as _standin_call  # noqa: E402


def standin_call(desktop, method, path, body=None):
    return _standin_call(desktop, method, path, body, timeout=30)

LISTENER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi_listen.py")
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
HEARD_WAIT_S = 90


class Hearing:
    """What the screen reader was told, from the listener's lines."""

    def __init__(self, desktop):
        self.path = os.path.join(desktop.root, "atspi.jsonl")
        self.proc = subprocess.Popen(["/usr/bin/python3", LISTENER, self.path], env=desktop.env(),
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE)
        desktop._children.append(self.proc)
        wait_until(lambda: self._lines()[:1] == ["ready"] or self.proc.poll() is not None,
                   "the AT-SPI listener")
        assert self.proc.poll() is None, self.proc.stderr.read().decode(errors="replace")
        self.seen = 0

    def _lines(self):
        try:
            with open(self.path) as f:
                return [line.rstrip("\n") for line in f]
        except FileNotFoundError:
            return []

    def events(self):
        return [json.loads(line) for line in self._lines()[1:] if line.startswith("{")]

    @staticmethod
    def spoken(event):
        """The words an event puts in the user's ear, or None."""
        if event["event"] == "focus":
            words = [event["dialog"], event["name"], event["role"], event["description"]]
            if event["role"] in ("entry", "text", "password text"):
                words.append(event["text"])
            return " ".join(w for w in words if w)
        if event["event"] == "added" and event["where"]["live"] in ("assertive", "polite"):
            return event["text"] or event["name"] or None
        return None

    def said(self):
        return [s for s in map(self.spoken, self.events()) if s]

    def wait_heard(self, pattern, what, kind=None, since=None):
        """The first utterance from now on (or from the mark `since`) matching pattern; later
        waits start after it."""
        regex = re.compile(pattern, re.S)
        start = self.seen if since is None else since

        def look():
            events = self.events()
            for i in range(start, len(events)):
                said = self.spoken(events[i])
                if said and regex.search(said) and (kind is None or events[i]["event"] == kind):
                    self.seen = i + 1
                    return events[i] | {"said": said}
            return None

        try:
            return wait_until(look, what, timeout=HEARD_WAIT_S, interval=0.2)
        except AssertionError:
            # The whole record stays beside the screenshots, for the person reading the failure.
            os.makedirs(harness.ARTIFACTS, exist_ok=True)
            shutil.copy(self.path, os.path.join(harness.ARTIFACTS, "atspi.jsonl"))
            tail = "\n  ".join(self.said()[-25:])
            raise AssertionError(f"never heard {what} ({pattern!r}); the last things said:\n  {tail}") from None

    def counts(self):
        """Events of every type so far, as the listener tallies them."""
        before = len(self._lines())
        self.proc.send_signal(signal.SIGUSR1)
        wait_until(lambda: len(self._lines()) > before and '"counts"' in self._lines()[-1], "the event tally")
        return json.loads(self._lines()[-1])["counts"]


def window_title(wid):
    out = run(["xprop", "-id", wid, "_NET_WM_NAME"]).stdout
    match = re.search(r'= "(.*)"$', out.strip())
    return match.group(1) if match else ""


def journey(desktop):
    bus = subprocess.Popen([BUS_LAUNCHER, "--launch-immediately"], env=desktop.env(),
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    desktop._children.append(bus)
    hearing = Hearing(desktop)
    # A quicker beat than the default for the scripted agent; the shell attaches to it.
    desktop._start([harness.NODE, os.path.join(harness.STANDIN_DIR, "standin.mjs"), "serve"],
                   env=desktop.env(VANTREL_STANDIN_STEP_MS="150"))
    wait_until(lambda: os.path.exists(desktop.home_file("supervisor.json")), "the stand-in")
    shell = Shell(desktop, NO_AT_BRIDGE=None)
    shell.wait_ready()
    wid = shell.wait_window("main")

    def keys(*names):
        run(["xdotool", "windowactivate", "--sync", wid])
        run(["xdotool", "key", "--delay", "120", *names], check=True)

    def typed(text):
        run(["xdotool", "windowactivate", "--sync", wid])
        run(["xdotool", "type", "--delay", "120", text], check=True)

    def task_titled(prompt):
        tasks = standin_call(desktop, "GET", "/api/v1/tasks")["tasks"]
        return next((t for t in tasks if t.get("prompt") == prompt), None)

    # The window opens with the focus in the prompt box, and says so.
    hearing.wait_heard(r"(entry|text)", "the prompt box taking the focus", kind="focus")

    # A solo task that asks a question first, then for an approval (a crew's goal would wait for
    # its plan to be approved first).
    prompt = "Please ask me which runner, then approve the test run"
    keys("ctrl+2")
    keys("ctrl+l")
    typed(prompt)
    keys("Return")
    wait_until(lambda: task_titled(prompt), "the task to start")
    hearing.wait_heard(r"^The agent has a question: Which test runner should the checks use\?",
                       "the question arriving", kind="added")
    desktop.screenshot("question", window=wid)

    # The jump key puts the focus on the card's first answer, which says what is asked.
    keys("ctrl+shift+l")
    answer = hearing.wait_heard(r"Vitest", "the focus on the question's first answer", kind="focus")
    assert answer["role"] == "push button", answer
    assert "has a question" in answer["description"] and "Which test runner" in answer["description"], answer
    answered = hearing.seen
    keys("Return")

    approval = hearing.wait_heard(r"^Let the task do this in its sandbox\?: \S", "the approval arriving",
                                  kind="added")
    summary = approval["said"].split(": ", 1)[1]
    # The answered card hands the focus on to the next one as it arrives; the jump key finds it too.
    keys("ctrl+shift+l")
    allow = hearing.wait_heard(r"^Allow push button", "the focus on the approval's Allow button", kind="focus",
                               since=answered)
    assert summary[:40] in allow["description"], allow
    keys("Return")
    hearing.wait_heard(r"^Finished: ", "the task finishing", kind="added")
    assert (task_titled(prompt) or {}).get("state") == "done", task_titled(prompt)

    # A failure is heard too, with its reason.
    failing = "Make the checks fail"
    keys("ctrl+n", "ctrl+2", "ctrl+l")
    typed(failing)
    keys("Return")
    wait_until(lambda: task_titled(failing), "the failing task to start")
    hearing.wait_heard(r"^Failed: .+", "the task failing", kind="added")

    # Settings from the palette: the palette, its best row and the screen it opens are all said.
    keys("ctrl+k")
    hearing.wait_heard(r"^Search", "the palette opening")
    typed("Settings")
    hearing.wait_heard(r"results?\. Settings, Every setting, searchable, Settings, 1 of ", "the best row",
                       kind="added")
    before = window_title(wid)
    keys("Return")
    # The settings screen opens on its first page: the window takes that page's heading as its
    # title, and the same name is said.
    title = wait_until(lambda: (lambda t: t if t != before and t.endswith(" – Vantrel") else None)(window_title(wid)),
                       "the window titled after the settings screen")
    hearing.wait_heard(r"^" + re.escape(title.removesuffix(" – Vantrel")) + "$", "the screen by its name",
                       kind="added")

    # Renaming a chat: its menu button found by Tab, the page's own dialog read in full.
    chat = standin_call(desktop, "POST", "/api/v1/chats", {"text": "Notes for the trip", "model": "claude:sonnet"})["chat"]
    wait_until(lambda: not standin_call(desktop, "GET", f"/api/v1/chats/{chat['id']}")["chat"].get("replying"),
               "the chat's reply")
    keys("ctrl+k")
    hearing.wait_heard(r"^Search", "the palette opening again")
    typed(chat["title"])
    hearing.wait_heard(re.escape(chat["title"]) + r", .*Chats?, 1 of ", "the chat as the best row", kind="added")
    keys("Return")
    hearing.wait_heard(r"^" + re.escape(chat["title"]) + "$", "the chat by its name", kind="added")
    for _ in range(80):
        keys("Tab")
        time.sleep(0.3)
        if any(s.startswith("More for this chat") for s in hearing.said()[-3:]):
            break
    hearing.wait_heard(r"^More for this chat", "the chat's menu button", kind="focus")
    keys("Return")
    hearing.wait_heard(r"^Rename menu item", "the menu's first item", kind="focus")
    keys("Return")
    entry = hearing.wait_heard(r"^Rename the chat Chat name (entry|text)", "the rename dialog's entry", kind="focus")
    assert chat["title"] in entry["text"], entry
    desktop.screenshot("rename", window=wid)
    keys("ctrl+a")
    typed("Trip notes")
    keys("Return")
    wait_until(lambda: standin_call(desktop, "GET", f"/api/v1/chats/{chat['id']}")["chat"]["title"] == "Trip notes",
               "the chat to be renamed")
    wait_until(lambda: window_title(wid) == "Trip notes – Vantrel", "the window titled after the chat")


SCENARIOS = {"journey": journey}


def main():
    scenario = SCENARIOS[sys.argv[1]]
    desktop = Desktop()
    try:
        scenario(desktop)
    finally:
        desktop.close()
    print(f"ok {sys.argv[1]}")


if __name__ == "__main__":
    main()
