#!/usr/bin/python3
"""Detached chat and task windows, the application menu and notifications in
the real shell, with a page that reports what each window sees.

usage: conversations_gui_test.py <scenario>
"""

import json
import os
import re
import signal
import sys
from urllib.parse import parse_qs, urlsplit

from harness import Desktop, Shell, close_window, run, viewable, wait_until, web_processes

WINDOW_LIST = "desktop-windows.json"
# The page reports through requests the shell refuses for want of the cookie.
REPORT = re.compile(r"^refused GET (/__report/\S+): no session$")


def reports(desktop, what):
    """The page's reports of one kind, oldest first, as dicts."""
    out = []
    for shell in desktop.shells:
        for line in shell.log():
            match = REPORT.match(line)
            if not match:
                continue
            parts = urlsplit(match.group(1))
            if parts.path == "/__report/" + what:
                out.append({k: v[0] for k, v in parse_qs(parts.query, keep_blank_values=True).items()})
    return out


def wait_report(desktop, what, count=1, **fields):
    def matching():
        found = [r for r in reports(desktop, what)
                 if all(r.get(k) == v for k, v in fields.items())]
        return found if len(found) >= count else None
    return wait_until(matching, f"{count} {what} report(s) with {fields}")


def activate(wid):
    run(["xdotool", "windowactivate", "--sync", wid])
    wait_until(lambda: active_window() == int(wid, 16), f"window {wid} to take the focus")


def active_window():
    out = run(["xdotool", "getactivewindow"]).stdout.strip()
    return int(out) if out.isdigit() else None


def press(wid, keys):
    """Keys typed into the focused window, as a user would."""
    activate(wid)
    run(["xdotool", "key", "--clearmodifiers", keys], check=True)


def window_list(desktop):
    try:
        return json.loads(desktop.read_home_file(WINDOW_LIST))
    except (FileNotFoundError, json.JSONDecodeError):
        return None


def list_ids(desktop):
    entries = window_list(desktop) or []
    return [(e["kind"], e["id"]) for e in entries]


def file_identity(desktop):
    st = os.stat(desktop.home_file(WINDOW_LIST))
    return st.st_ino, st.st_mtime_ns


def stop_bus_owner(name):
    out = run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
               "--object-path", "/org/freedesktop/DBus", "--method",
               "org.freedesktop.DBus.GetConnectionUnixProcessID", name], check=True).stdout
    os.kill(int(out.strip("()\n ,").split()[-1]), signal.SIGTERM)
    wait_until(lambda: "false" in run(["gdbus", "call", "--session", "--dest",
                                       "org.freedesktop.DBus", "--object-path",
                                       "/org/freedesktop/DBus", "--method",
                                       "org.freedesktop.DBus.NameHasOwner", name]).stdout,
               f"{name} to leave the bus")


def start(desktop):
    shell = Shell(desktop, binary=os.environ["VANTREL_DESKTOP_WINDOWS_FIXTURE"])
    shell.wait_ready()
    return shell, shell.wait_window("main")


def open_task_window(desktop, main, times=1):
    # The page opens "/#/window/task/t-1" when the menu sends it "open-folder".
    press(main, "ctrl+o")
    wait_report(desktop, "command", count=times, window="main", detail="open-folder")


def a_detached_window_opens_is_focused_again_follows_moves_and_leaves_on_close(desktop):
    shell, main = start(desktop)
    open_task_window(desktop, main)
    task = shell.wait_window("view-1")
    wait_report(desktop, "loaded", window="view-1", hash="#/window/task/t-1")
    wait_until(lambda: list_ids(desktop) == [("task", "t-1")], "the window list to name it")
    entry = window_list(desktop)[0]
    assert list(entry) == ["kind", "id", "x", "y", "width", "height"], entry
    assert (entry["width"], entry["height"]) == (900, 700), entry

    # Asking again brings the open window forward instead of opening another.
    activate(main)
    before = file_identity(desktop)
    open_task_window(desktop, main, times=2)
    wait_until(lambda: active_window() == int(task, 16), "the task window to take the focus")
    assert shell.window_with_role("view-2") is None, "a second window opened"
    assert file_identity(desktop) == before, "focusing rewrote the window list"

    run(["xdotool", "windowmove", "--sync", task, "300", "250"], check=True)
    wait_until(lambda: (window_list(desktop) or [{}])[0].get("x") not in (None, entry["x"]),
               "the move to reach the window list")
    moved = window_list(desktop)[0]
    assert abs(moved["x"] - 300) <= 50 and abs(moved["y"] - 250) <= 80, moved

    close_window(task)
    wait_until(lambda: window_list(desktop) == [], "closing to empty the window list")
    assert desktop.read_home_file(WINDOW_LIST) == "[]"
    assert shell.alive()
    shell.send(signal.SIGTERM)
    assert shell.wait_exit() == 0


def sigterm_keeps_the_windows_and_the_next_start_restores_them(desktop):
    shell, main = start(desktop)
    open_task_window(desktop, main)
    shell.wait_window("view-1")
    wait_until(lambda: list_ids(desktop) == [("task", "t-1")], "the window list to name it")
    shell.send(signal.SIGTERM)
    assert shell.wait_exit() == 0
    assert list_ids(desktop) == [("task", "t-1")], desktop.read_home_file(WINDOW_LIST)

    # A remembered chat beside it, at a place off every monitor.
    entries = window_list(desktop)
    entries.append({"kind": "chat", "id": "c-9", "x": 9000.0, "y": 9000.0,
                    "width": 600.0, "height": 500.0})
    with open(desktop.home_file(WINDOW_LIST), "w") as f:
        json.dump(entries, f)

    again = Shell(desktop, binary=os.environ["VANTREL_DESKTOP_WINDOWS_FIXTURE"])
    again.wait_ready()
    wait_report(desktop, "loaded", window="view-1", hash="#/window/task/t-1")
    wait_report(desktop, "loaded", window="view-2", hash="#/window/chat/c-9")
    chat = again.wait_window("view-2")
    assert viewable(chat)
    out = run(["xwininfo", "-id", chat]).stdout
    x = int(out.split("Absolute upper-left X:")[1].split()[0])
    y = int(out.split("Absolute upper-left Y:")[1].split()[0])
    assert 0 <= x < 1600 and 0 <= y < 1000, (x, y)
    wait_until(lambda: list_ids(desktop) == [("task", "t-1"), ("chat", "c-9")],
               "the restored windows to be listed in file order")
    again.send(signal.SIGTERM)
    assert again.wait_exit() == 0


def menu_accelerators_reach_the_focused_window(desktop):
    shell, main = start(desktop)
    press(main, "ctrl+m")
    event = wait_report(desktop, "command", window="main", detail="toggle-mission-control")[0]
    assert event["type"] == "vantrel:shell-command", event

    open_task_window(desktop, main)
    task = shell.wait_window("view-1")
    wait_report(desktop, "loaded", window="view-1", n="1")
    press(task, "ctrl+m")
    wait_report(desktop, "command", window="view-1", detail="toggle-mission-control")
    assert len(reports(desktop, "command")) == 3, reports(desktop, "command")

    press(task, "ctrl+r")
    wait_report(desktop, "loaded", window="view-1", n="2")
    main_loads = [r for r in reports(desktop, "loaded") if r["window"] == "main"]
    assert main_loads == [{"window": "main", "hash": "", "n": "1"}], main_loads

    press(task, "alt+ctrl+m")
    wait_until(lambda: not viewable(task), "the task window to minimise")
    assert viewable(main)
    shell.send(signal.SIGTERM)
    assert shell.wait_exit() == 0


def a_notification_from_the_page_reaches_the_service(desktop):
    shell, main = start(desktop)
    # The page posts the notification when the menu sends it "new-project".
    press(main, "ctrl+shift+n")
    status = wait_report(desktop, "notified")[0]["status"]
    assert status == "200", status
    calls = wait_until(desktop.notifications, "the Notify call")
    assert len(calls) == 1, calls
    assert '"Build finished"' in calls[0] and '"All 12 checks passed \u2714"' in calls[0], calls

    # With no service on the bus the page hears a refusal and falls back.
    stop_bus_owner("org.freedesktop.Notifications")
    press(main, "ctrl+shift+n")
    status = wait_report(desktop, "notified", count=2)[1]["status"]
    assert status == "503", status
    shell.wait_line(r"^notification not shown: no notification service is running$")
    assert len(desktop.notifications()) == 1
    shell.send(signal.SIGTERM)
    assert shell.wait_exit() == 0


def window_requests_from_the_page_open_focus_and_stop_at_eight(desktop):
    shell, main = start(desktop)
    # "Check for Updates…" has no accelerator: reach it through the menu bar.
    press(main, "F10")
    run(["xdotool", "key", "Down", "Down", "Return"], check=True)
    wait_report(desktop, "command", window="main", detail="check-updates")
    done = wait_until(lambda: reports(desktop, "windows"), "the window requests", timeout=180)[0]
    assert done["statuses"] == ",".join(["200"] * 9 + ["503"]), done
    assert json.loads(done["first"]) == {"opened": True}, done
    wait_report(desktop, "loaded", window="view-1", hash="#/window/task/t-7")
    shell.wait_line(r"^window not opened: Too many windows are open; close one first$")
    # The task asked for twice has one window; the eight are listed in order.
    assert shell.window_with_role("view-9") is None
    expected = [("task", "t-7")] + [("chat", f"c{i}") for i in range(1, 8)]
    wait_until(lambda: list_ids(desktop) == expected, "the eight windows to be listed")
    assert all((e["width"], e["height"]) == (500, 450) for e in window_list(desktop))
    shell.send(signal.SIGTERM)
    assert shell.wait_exit() == 0


def dialog_window(title):
    """The dialog once it is the focused window."""
    ids = [int(w) for w in run(["xdotool", "search", "--name", f"^{title}$"]).stdout.split()]
    return active_window() in ids and str(active_window())


def a_cancelled_folder_dialog_answers_the_page_with_null(desktop):
    shell, main = start(desktop)
    for attempt in (1, 2):
        # "About Vantrel" (the page asks for a folder then) through the menu bar.
        press(main, "F10")
        run(["xdotool", "key", "Down", "Return"], check=True)
        wait_until(lambda: dialog_window("Pick the project"), "the folder dialog")
        run(["xdotool", "key", "Escape"], check=True)
        picked = wait_report(desktop, "picked", count=attempt)[attempt - 1]
        assert (picked["status"], json.loads(picked["body"])) == ("200", {"path": None}), picked
    # The main loop kept running throughout: the shell still answers its window.
    press(main, "ctrl+m")
    wait_report(desktop, "command", window="main", detail="toggle-mission-control")
    shell.send(signal.SIGTERM)
    assert shell.wait_exit() == 0


def kill_fresh_web_process(shell, known):
    """Kills the web process that is not in known once one shows; returns it."""
    fresh = wait_until(lambda: [p for p in web_processes(shell.pid) if p not in known],
                       "a new web process", interval=0.02)
    assert len(fresh) == 1, fresh
    os.kill(fresh[0], signal.SIGKILL)
    return fresh[0]


def boots(shell, label):
    return sum(1 for line in shell.log() if line.startswith(f"window {label}: page booted"))


def a_detached_window_whose_page_dies_comes_back_and_then_asks(desktop):
    shell, main = start(desktop)
    known = web_processes(shell.pid)
    open_task_window(desktop, main)
    task = shell.wait_window("view-1")
    wait_until(lambda: boots(shell, "view-1") == 1, "the window's page to boot")
    wait_until(lambda: list_ids(desktop) == [("task", "t-1")], "the window list to name it")

    # The process that came with the window serves it: it comes back alone.
    known.append(kill_fresh_web_process(shell, known))
    shell.wait_line(r"^window view-1: its page's web process crashed; reloading it$")
    wait_until(lambda: boots(shell, "view-1") == 2, "the page to boot again")
    wait_report(desktop, "loaded", window="view-1", n="2")
    assert [r["n"] for r in reports(desktop, "loaded") if r["window"] == "main"] == ["1"]

    # Soon again: a message asks, and its Reload brings the page back.
    known.append(kill_fresh_web_process(shell, known))
    shell.wait_line(r"^window view-1: its page's web process crashed again; asking what to do$")
    dialog = wait_until(lambda: [w for w in shell.windows() if w not in (main, task)],
                        "the message")[0]
    activate(dialog)
    run(["xdotool", "key", "--clearmodifiers", "Return"], check=True)
    wait_until(lambda: boots(shell, "view-1") == 3, "the page to boot after Reload")
    # One failure at a time, each followed by a boot: the window stays listed.
    assert list_ids(desktop) == [("task", "t-1")]
    assert not any(line.startswith("window main:") for line in shell.log()), shell.log()
    shell.send(signal.SIGTERM)
    assert shell.wait_exit() == 0


SCENARIOS = {
    "detached_windows": a_detached_window_opens_is_focused_again_follows_moves_and_leaves_on_close,
    "restart_restores": sigterm_keeps_the_windows_and_the_next_start_restores_them,
    "menu_accelerators": menu_accelerators_reach_the_focused_window,
    "notification": a_notification_from_the_page_reaches_the_service,
    "window_requests": window_requests_from_the_page_open_focus_and_stop_at_eight,
    "folder_dialog": a_cancelled_folder_dialog_answers_the_page_with_null,
    "detached_page_died": a_detached_window_whose_page_dies_comes_back_and_then_asks,
}


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in SCENARIOS:
        sys.exit(__doc__ + "scenarios: " + ", ".join(SCENARIOS))
    desktop = Desktop()
    try:
        SCENARIOS[sys.argv[1]](desktop)
    finally:
        desktop.close()
    print(f"{sys.argv[1]}: passed")


if __name__ == "__main__":
    main()
