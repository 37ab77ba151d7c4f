#!/usr/bin/python3
"""Scenarios for the real shell on a private desktop; one per CTest entry.

usage: shell_gui_test.py <scenario>
"""

import json
import os
import re
import signal
import subprocess
import sys
import time

from harness import (APP_IDENTIFIER, Desktop, Shell, close_window, engines_of, geometry,
                     minimise, painted, position, process_gone, run, standin_call, viewable, wait_until,
                     web_processes, write_json)

NO_BRIDGE = "boot=ready webkit=undefined handlers=0"
NOTICE_TITLE = "Vantrel is still running"
NOTICE_BODY = ("It keeps working in the background. Open it again from its icon in the tray or "
               "menu bar; choose Quit Vantrel there to stop it.")


def started_supervisor_pid(shell):
    return int(shell.wait_line(r"^started the Supervisor \(pid (\d+)\)").group(1))


def start_shows_the_main_window_with_the_page_from_the_loopback_server(desktop):
    shell = Shell(desktop)
    port, booted = shell.wait_ready()
    # The page runs with no native bridge at all: no script-message handler.
    assert booted == NO_BRIDGE, booted
    wid = shell.wait_window("main")
    assert viewable(wid)
    width, height = geometry(wid)
    assert (width, height) == (1280, 820), (width, height)
    # The page paints a moment after it boots.
    wait_until(lambda: painted(desktop.screenshot("main-window-content", window=wid)),
               "the page to paint")
    desktop.screenshot("main-window")
    # The menu bar's labels stand out from the window's dark background.
    lightest = run(["convert", desktop.screenshot("main-window-content", window=wid), "-crop", "360x18+0+3", "+repage", "-colorspace", "Gray",
                    "-format", "%[fx:maxima]", "info:"], check=True)
    assert float(lightest.stdout) > 0.6, f"the menu bar's text is dark: {lightest.stdout}"
    assert f"vantrel_session_{port}" not in "".join(shell.log()), "a cookie reached the log"
    shell.send(signal.SIGTERM)
    assert shell.wait_exit() == 0
    # Website data persists per user; the session cookie never reaches the disk.
    stored = [os.path.join(d, f) for base in (desktop.xdg["data"], desktop.xdg["cache"])
              for d, _, files in os.walk(base) for f in files]
    assert any(os.sep + APP_IDENTIFIER + os.sep in path for path in stored), stored
    assert not any("cookie" in os.path.basename(path).lower() for path in stored), stored


def second_launch_defers_to_the_running_instance(desktop):
    first = Shell(desktop)
    first.wait_ready()
    wid = first.wait_window("main")
    minimise(wid)
    wait_until(lambda: not viewable(wid), "the main window to minimise")

    second = Shell(desktop)
    assert second.wait_exit() == 0
    log = second.log()
    expected = ["Vantrel home: " + desktop.home, "Vantrel is already open: asking it to show its window"]
    positions = [next(i for i, line in enumerate(log) if line == want) for want in expected]
    assert positions == sorted(positions), log
    assert not any(line.startswith("serving the UI") for line in log), log
    assert not any("Supervisor" in line and "started" in line for line in log), log
    # The running instance took the request and showed its window again.
    wait_until(lambda: viewable(wid), "the main window to come back")
    wait_until(lambda: not os.path.exists(desktop.home_file("desktop-show")), "the request to be taken")
    first.send(signal.SIGTERM)
    assert first.wait_exit() == 0


def a_show_request_file_brings_the_main_window_back(desktop):
    shell = Shell(desktop)
    shell.wait_ready()
    wid = shell.wait_window("main")
    minimise(wid)
    wait_until(lambda: not viewable(wid), "the main window to minimise")
    with open(desktop.home_file("desktop-show"), "w") as f:
        f.write("1")
    wait_until(lambda: viewable(wid), "the main window to come back", timeout=30)
    assert not os.path.exists(desktop.home_file("desktop-show"))
    shell.send(signal.SIGTERM)
    assert shell.wait_exit() == 0


def quits_in_order_on(sig):
    def scenario(desktop):
        shell = Shell(desktop)
        supervisor = started_supervisor_pid(shell)
        shell.wait_ready()
        wait_until(lambda: os.path.exists(desktop.home_file("supervisor.json")), "the Supervisor")
        assert os.path.exists(desktop.home_file("desktop-app.json"))
        shell.send(sig)
        assert shell.wait_exit(timeout=60) == 0
        assert f"received signal {int(sig)}; quitting" in shell.log(), shell.log()
        assert not os.path.exists(desktop.home_file("desktop-app.json"))
        wait_until(lambda: process_gone(supervisor), "the Supervisor to stop", timeout=30)
    return scenario


def a_signal_leaves_an_attached_supervisor_running(desktop):
    standin = desktop.start_standin()
    shell = Shell(desktop)
    shell.wait_line(r"^a Supervisor already runs: using it$")
    shell.wait_ready()
    shell.send(signal.SIGTERM)
    assert shell.wait_exit(timeout=60) == 0
    assert standin.poll() is None, "the attached Supervisor was stopped"
    assert not os.path.exists(desktop.home_file("desktop-app.json"))


def closing_with_a_tray_hides_the_app_and_notices_once(desktop):
    shell = Shell(desktop)
    shell.wait_ready()
    assert not any(line.startswith("no tray item") for line in shell.log()), shell.log()
    wid = shell.wait_window("main")
    close_window(wid)
    wait_until(lambda: not viewable(wid), "the main window to hide")
    wait_until(lambda: desktop.notifications(), "the close notice")
    settings = desktop.read_home_file("desktop.json")
    assert settings == '{\n  "keepRunning": true,\n  "closeNoticeShown": true\n}', settings
    notices = desktop.notifications()
    assert len(notices) == 1, notices
    assert NOTICE_TITLE in notices[0] and NOTICE_BODY in notices[0], notices[0]
    assert shell.alive()

    # Back through a show request, closed again: hidden, and no second notice.
    with open(desktop.home_file("desktop-show"), "w") as f:
        f.write("1")
    wait_until(lambda: viewable(wid), "the main window to come back")
    close_window(wid)
    wait_until(lambda: not viewable(wid), "the main window to hide again")
    shell.send(signal.SIGTERM)
    assert shell.wait_exit() == 0
    assert len(desktop.notifications()) == 1, desktop.notifications()


def closing_quits_when(prepare):
    def scenario(desktop):
        prepare(desktop)
        shell = Shell(desktop)
        supervisor = started_supervisor_pid(shell)
        shell.wait_ready()
        close_window(shell.wait_window("main"))
        assert shell.wait_exit(timeout=60) == 0
        assert desktop.notifications() == []
        assert not os.path.exists(desktop.home_file("desktop-app.json"))
        wait_until(lambda: process_gone(supervisor), "the Supervisor to stop", timeout=30)
    return scenario


def keep_running_off(desktop):
    write_json(desktop.home_file("desktop.json"), {"keepRunning": False})


def tray_folders(desktop):
    runtime = desktop.xdg["runtime"]
    return sorted(name for name in os.listdir(runtime) if name.startswith("vantrel-tray-"))


def losing_the_display_ends_in_order_and_the_next_start_runs_one_engine(desktop):
    display = desktop.private_display()
    shell = Shell(desktop, DISPLAY=display.name)
    engine = started_supervisor_pid(shell)
    shell.wait_ready()
    wait_until(lambda: os.path.exists(desktop.home_file("supervisor.json")), "the Supervisor")
    assert tray_folders(desktop), "the tray's pictures were never written"

    display.end()
    # The exit sequence's deadline for the engine is 15 s.
    wait_until(lambda: process_gone(engine) and not shell.alive(),
               "the engine and the shell to end", timeout=20)
    assert shell.wait_exit() == 0
    assert "the display went away; quitting" in shell.log(), shell.log()
    assert "stopping the Supervisor this app started" in shell.log(), shell.log()
    assert not os.path.exists(desktop.home_file("desktop-app.json"))
    assert not os.path.exists(desktop.home_file("desktop-owned.json"))
    assert engines_of(desktop.home) == []
    assert tray_folders(desktop) == []

    again = Shell(desktop)
    started_supervisor_pid(again)
    again.wait_ready()
    wait_until(lambda: os.path.exists(desktop.home_file("supervisor.json")), "the new Supervisor")
    assert len(engines_of(desktop.home)) == 1, engines_of(desktop.home)
    again.send(signal.SIGTERM)
    assert again.wait_exit() == 0


def a_clean_exit_leaves_no_tray_folder_and_a_start_clears_old_ones(desktop):
    # What a run that never reached its exit left behind two hours ago.
    left = os.path.join(desktop.xdg["runtime"], "vantrel-tray-Left12")
    os.makedirs(left, mode=0o700)
    with open(os.path.join(left, "vantrel-tray-down.png"), "wb") as f:
        f.write(b"png")
    two_hours_ago = time.time() - 7200
    os.utime(left, (two_hours_ago, two_hours_ago))

    shell = Shell(desktop)
    shell.wait_ready()
    folders = wait_until(lambda: tray_folders(desktop), "the tray's pictures")
    assert len(folders) == 1 and folders != ["vantrel-tray-Left12"], folders
    assert sorted(os.listdir(os.path.join(desktop.xdg["runtime"], folders[0]))) == [
        "vantrel-tray-all-stopped.png", "vantrel-tray-down.png", "vantrel-tray-needs-you.png",
        "vantrel-tray-nothing-needed.png"]
    shell.send(signal.SIGTERM)
    assert shell.wait_exit() == 0
    assert tray_folders(desktop) == []


def links_leave_the_app_only_when_the_user_follows_them(desktop):
    shell = Shell(desktop, binary=os.environ["VANTREL_DESKTOP_FIXTURE"])
    port, booted = shell.wait_ready()
    # The page saw its frozen globals, and every window.open got null back:
    # it never holds a window of its own.
    assert booted == NO_BRIDGE, booted
    # The same-origin window.open became an application window of its own.
    popup = shell.wait_window("view-1")
    assert geometry(popup) == (900, 700), geometry(popup)
    # What the page's script did by itself stays in the app, logged by
    # scheme and host alone.
    for refused in ("https://example.org", "mailto", "https://example.com", "https://example.net"):
        shell.wait_line(r"^refused a navigation the user did not start: " + re.escape(refused) + "$")
    assert desktop.opened() == [], desktop.opened()

    # The user's own clicks leave: the link, the new-window link, and the
    # mail link that the opener does not take.
    main = shell.wait_window("main")
    for x in (150, 470, 790):
        run(["xdotool", "windowactivate", "--sync", main])
        run(["xdotool", "mousemove", "--window", main, str(x), "200", "click", "1"], check=True)
    wait_until(lambda: len(desktop.opened()) >= 2, "both clicked links to reach xdg-open")
    shell.wait_line(r"^blocked navigation to mailto$")
    assert sorted(desktop.opened()) == [
        "1 https://example.com/verify?code=one-time-secret",
        "1 https://example.org/popup?code=one-time-secret",
    ], desktop.opened()
    log = shell.log()
    assert not any("one-time-secret" in line for line in log), log
    assert shell.window_with_role("view-2") is None, "the /api/ address opened a window"
    desktop.screenshot("links")
    shell.send(signal.SIGTERM)
    assert shell.wait_exit() == 0


def a_remembered_window_comes_back_shown_and_on_screen(desktop):
    # Remembered hidden, and at a place no monitor covers any more.
    state_dir = os.path.join(desktop.xdg["config"], APP_IDENTIFIER)
    os.makedirs(state_dir)
    write_json(os.path.join(state_dir, ".window-state.json"), {"main": {
        "width": 1000, "height": 700, "x": 5000, "y": 4000, "visible": False}})
    shell = Shell(desktop)
    shell.wait_ready()
    wid = shell.wait_window("main")
    assert viewable(wid)
    assert geometry(wid) == (1000, 700), geometry(wid)
    x, y = position(wid)
    assert 0 <= x <= 1600 - 1000 and 0 <= y <= 1000 - 700, (x, y)
    close_window(wid)  # no tray: this quits, and the geometry is saved
    assert shell.wait_exit() == 0
    with open(os.path.join(state_dir, ".window-state.json")) as f:
        saved = json.load(f)["main"]
    assert (saved["width"], saved["height"], saved["visible"]) == (1000, 700, True), saved


def standin_requests(desktop, missing_ok=False):
    """What the stand-in recorded (method, target, headers), read with its own token.

    With missing_ok, a stand-in that has not written where it listens yet has
    recorded nothing (the page can boot before it has)."""
    import urllib.request
    try:
        with open(desktop.home_file("supervisor.json")) as f:
            url = json.load(f)["url"].rstrip("/")
        with open(desktop.home_file("token")) as f:
            token = f.read().strip()
    except (FileNotFoundError, json.JSONDecodeError):
        if missing_ok:
            return None, []
        raise
    request = urllib.request.Request(url + "/__standin/requests",
                                     headers={"authorization": "Bearer " + token})
    with urllib.request.urlopen(request, timeout=10) as reply:
        return token, json.load(reply)["requests"]


def header(entry, name):
    for key, value in entry.get("headers", []):
        if key.lower() == name:
            return value
    return None


def the_booted_frame_is_online_through_the_proxy(desktop):
    desktop.start_standin()
    shell = Shell(desktop)
    shell.wait_ready()
    wid = shell.wait_window("main")
    # The page comes online: its health checks and event socket reach the
    # Supervisor through the shell, with the Supervisor's own token.
    def online():
        token, recorded = standin_requests(desktop)
        calls = [r for r in recorded if r.get("target", "").startswith("/api/v1/health")]
        socket = [r for r in recorded if r.get("target", "").startswith("/api/v1/events")]
        return calls and socket and all(
            header(r, "authorization") == "Bearer " + token for r in calls + socket)
    wait_until(online, "the page to come online through the proxy")
    token, recorded = standin_requests(desktop)
    for entry in recorded:
        assert "via-proxy" not in json.dumps(entry), entry
        assert header(entry, "cookie") is None, entry
    socket = next(r for r in recorded if r.get("target", "").startswith("/api/v1/events"))
    assert header(socket, "sec-websocket-protocol") == "vantrel.v1", socket

    # The frame paints below the menu bar (a flat colour would mean an empty page).
    def frame_painted():
        path = desktop.screenshot("booted-frame", window=wid)
        spread = subprocess.run(["convert", path, "-crop", "+0+40", "+repage", "-format",
                                 "%[fx:standard_deviation]", "info:"],
                                capture_output=True, text=True, check=True)
        return float(spread.stdout) > 0.01
    wait_until(frame_painted, "the frame to paint")
    shell.send(signal.SIGTERM)
    assert shell.wait_exit() == 0


def previews_run_scripts_only_when_on_and_reach_nothing_of_the_app(desktop):
    shell = Shell(desktop, binary=os.environ["VANTREL_DESKTOP_PREVIEW_FIXTURE"])
    port, booted = shell.wait_ready()
    # Only the frame with scripts on ran its script, and from there neither
    # the API, the shell endpoints, the preview's own address, the page nor
    # the origin's cookie and storage answered. A preview that sends itself
    # elsewhere from a timer is stopped by the page's own policy before the
    # shell is even asked (the shell would refuse it too: no user started it).
    blocked = ",".join(f"{name}:blocked" for name in
                       ("api", "shell", "preview", "parent", "cookie", "storage"))
    # And a document over 16 MiB is refused with words the frame can show.
    assert booted == (f"boot=ran=on {blocked} left=frame-src:example.net "
                      "large=413:A preview is at most 16 MiB webkit=undefined handlers=0"), booted
    log = shell.log()
    assert desktop.opened() == [], desktop.opened()
    assert not any("one-time-secret" in line for line in log), log
    assert not any(line.startswith("refused GET /api/") for line in log), log
    wid = shell.wait_window("main")
    wait_until(lambda: painted(desktop.screenshot("previews", window=wid)), "the previews to paint")
    shell.send(signal.SIGTERM)
    assert shell.wait_exit() == 0


def page_painted(path):
    """Whether the page under the window's menu bar holds more than one flat colour."""
    spread = run(["convert", path, "-crop", "+0+40", "+repage", "-format", "%[fx:standard_deviation]", "info:"], check=True)
    return float(spread.stdout) > 0.001


def probe_reports(desktop, report, shot):
    """The probe page booted with `report` as its boot value and painted."""
    shell = Shell(desktop, binary=os.environ["VANTREL_DESKTOP_PROBE"])
    port, booted = shell.wait_ready()
    assert booted == f"boot={report} webkit=undefined handlers=0", booted
    wid = shell.wait_window("main")
    wait_until(lambda: page_painted(desktop.screenshot(shot, window=wid)), f"the {shot} probe to paint")
    shell.send(signal.SIGTERM)
    assert shell.wait_exit() == 0


def a_diagram_and_a_pdf_are_drawn_in_webkit(desktop):
    # Under the shell's own page policy: the diagram as an SVG image, the
    # 61-page file as its first 60 pages with the note, the first one inked.
    probe_reports(desktop, "diagram=svg pages=60 first=inked note=yes", "renderers")


def a_default_builds_about_panel_says_updates_are_off_and_keeps_its_settings(desktop):
    # The shell of a default build answers that it does not update itself; the
    # panel says so and still offers the check box, the interval and the channel.
    probe_reports(desktop, "updates=off settings=3 usable=3", "about")


def the_prompt_box_takes_vim_keys_a_chord_and_exports_in_webkit(desktop):
    # A desktop that names its download folder, as the user-dirs tool writes it.
    downloads = os.path.join(desktop.user, "Downloads")
    os.makedirs(downloads)
    with open(os.path.join(desktop.xdg["config"], "user-dirs.dirs"), "w") as f:
        f.write('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
    desktop.start_standin()
    keybindings = json.dumps({"bindings": [
        {"context": "Global", "bindings": {"ctrl+k ctrl+s": "command:cost"}}]})
    standin_call(desktop, "POST", "/__standin/seed",
                 {"inputSettings": {"editorMode": "vim", "keybindings": keybindings}})
    shell = Shell(desktop)
    port, booted = shell.wait_ready()
    assert booted == NO_BRIDGE, booted
    wid = shell.wait_window("main")
    wait_until(lambda: any(r.get("target") == "/api/v1/claude/input"
                           for r in standin_requests(desktop, missing_ok=True)[1]), "the page to read the input settings")

    def keys(*names):
        run(["xdotool", "windowactivate", "--sync", wid])
        run(["xdotool", "key", "--delay", "80", *names], check=True)

    def typed(text):
        # xdotool types a character outside the keymap by remapping a spare
        # key first; a slow delay gives a busy client time to see the new map.
        run(["xdotool", "windowactivate", "--sync", wid])
        run(["xdotool", "type", "--delay", "250", text], check=True)

    def prompts():
        return [t.get("prompt") for t in standin_call(desktop, "GET", "/api/v1/tasks")["tasks"]]

    def task_with_prompt(prompt):
        tasks = standin_call(desktop, "GET", "/api/v1/tasks")["tasks"]
        return next((t for t in tasks if t.get("prompt") == prompt), None)

    def answered_input_reads():
        return sum(1 for line in shell.log()
                   if line.startswith("proxied /api/v1/claude/input -> 200"))

    # A solo task (Ctrl+2: a crew goal would wait for its plan to be approved).
    # The solo tab draws a prompt box of its own, which is in vim mode only once
    # its own read of the input settings is answered: keys typed before that are
    # plain text (an Escape lost so, and "hxa" typed, on a busy machine).
    reads = answered_input_reads()
    keys("ctrl+2")
    wait_until(lambda: answered_input_reads() > reads, "the solo box to read the input settings")
    # Ctrl+L is the app's key for the prompt box, which starts in insert mode.
    keys("ctrl+l")
    typed("a\U0001F44D\U0001F3FDb")
    # Normal mode lands on "b"; h steps over the whole emoji and x takes it
    # whole, skin tone and all; then Enter sends what is left as a new task.
    keys("Escape", "h", "x", "a", "Return")
    try:
        task = wait_until(lambda: task_with_prompt("ab"), "a task with the prompt \"ab\"")
    except AssertionError:
        print("prompts of the tasks:", prompts(), flush=True)
        raise

    # The new task's session is open: the seeded chord runs /cost on it.
    desktop.screenshot("prompt-session", window=wid)
    standin_call(desktop, "DELETE", "/__standin/requests")
    keys("ctrl+l", "ctrl+k", "ctrl+s")
    wait_until(lambda: any(r.get("target", "").startswith("/api/v1/sessions/") and
                           r.get("target", "").endswith("/cost")
                           for r in standin_requests(desktop, missing_ok=True)[1]), "the chord to ask for the cost")

    # "/export notes.txt" is a download of the page's own: the engine saves it
    # in the user's download folder, asking nothing. It runs from the box of a
    # finished turn: while the turn works, the dock sends text to the agent.
    wait_until(lambda: (task_with_prompt("ab") or {}).get("state") in ("done", "failed", "cancelled"),
               "the task \"ab\" to finish", timeout=120)
    # The page hears of the end on its event stream and swaps the dock for the
    # reply box, whose composer reads the input settings as it mounts: the only
    # such read since the requests were cleared (the home box and the key
    # bindings read them at the start, and the dock never does).
    wait_until(lambda: any(r.get("target") == "/api/v1/claude/input"
                           for r in standin_requests(desktop, missing_ok=True)[1]),
               "the reply box to replace the dock", timeout=120)
    keys("ctrl+l")
    typed("/export notes.txt")
    keys("Return")
    def landed():
        for root in (desktop.user, desktop.tmp, desktop.root):
            for folder, _, files in os.walk(root):
                if "notes.txt" in files:
                    return os.path.join(folder, "notes.txt")
        return None
    path = wait_until(landed, "notes.txt to land")
    desktop.screenshot("prompt-export", window=wid)
    assert path == os.path.join(downloads, "notes.txt"), path
    with open(path, encoding="utf-8") as f:
        text = f.read()
    assert "ab" in text, text
    shell.send(signal.SIGTERM)
    assert shell.wait_exit() == 0


def a_stopped_supervisor_is_reported_and_the_page_recovers_once_it_continues(desktop):
    shell = Shell(desktop)
    engine = started_supervisor_pid(shell)
    shell.wait_ready()
    wid = shell.wait_window("main")
    wait_until(lambda: any(r.get("target", "").startswith("/api/v1/events")
                           for r in standin_requests(desktop, missing_ok=True)[1]), "the page to come online")
    os.killpg(engine, signal.SIGSTOP)
    try:
        # The probe's own deadline is a few seconds; the wait is generous
        # so that a busy machine does not fail it.
        shell.wait_line(r"^the Supervisor does not answer$", timeout=60)
        desktop.screenshot("supervisor-not-answering", window=wid)
    finally:
        os.killpg(engine, signal.SIGCONT)
    shell.wait_line(r"^the Supervisor answers again$", timeout=30)
    # The page reaches the engine again without a reload: calls of its own
    # (not the shell's health probe) arrive after the engine continued.
    standin_call(desktop, "DELETE", "/__standin/requests")
    standin_call(desktop, "POST", "/__standin/seed", {"tasks": [{"prompt": "After the pause", "state": "done"}]})
    wait_until(lambda: any(r.get("target", "").startswith("/api/v1/tasks")
                           for r in standin_requests(desktop, missing_ok=True)[1]), "the page to ask the engine again")
    desktop.screenshot("supervisor-answers-again", window=wid)
    shell.send(signal.SIGTERM)
    assert shell.wait_exit() == 0


def a_click_on_the_design_canvas_picks_the_element_in_webkit(desktop):
    shell = Shell(desktop, binary=os.environ["VANTREL_DESKTOP_PROBE"])
    shell.wait_line(r"^main window: first page loaded$")
    wid = shell.wait_window("main")
    # The probe's canvas picks from the start; its page has one large button
    # under this point. Clicks before the preview has loaded do nothing, so
    # click until the page reports what the picker sent back.
    def booted():
        return next((line for line in shell.log() if line.startswith("main window: page booted")), None)
    def click():
        run(["xdotool", "mousemove", "--window", wid, "170", "260", "click", "1"], check=True)
        return booted()
    line = wait_until(click, "a pick from the canvas", timeout=50, interval=1.0)
    # The picker ran inside the preview the shell served, never an inline document.
    assert re.fullmatch(r"main window: page booted \(boot=picked=#target tag=button text=Pick me size=mobile "
                        r"src=/__vantrel/preview/ID webkit=\S+ handlers=0\)", line), line
    shell.send(signal.SIGTERM)
    assert shell.wait_exit() == 0


def main_boots(shell):
    return sum(1 for line in shell.log() if line.startswith("main window: page booted"))


def kill_new_web_processes(shell, known):
    """Kills the web processes not in known once there is one; returns them."""
    fresh = wait_until(lambda: [p for p in web_processes(shell.pid) if p not in known],
                       "a new web process")
    for pid in fresh:
        os.kill(pid, signal.SIGKILL)
    return fresh


def a_dead_page_comes_back_and_a_second_death_asks(desktop):
    shell = Shell(desktop)
    shell.wait_ready()
    main = shell.wait_window("main")
    # With only the main window open, every web process serves it.
    killed = kill_new_web_processes(shell, [])
    shell.wait_line(r"^window main: its page's web process crashed; reloading it$")
    wait_until(lambda: main_boots(shell) == 2, "the page to boot again")
    notice = wait_until(desktop.notifications, "the notice")
    assert len(notice) == 1 and '"Vantrel reloaded a window"' in notice[0], notice

    # Again soon after: the shell asks instead of reloading in a loop.
    killed += kill_new_web_processes(shell, killed)
    shell.wait_line(r"^window main: its page's web process crashed again; asking what to do$")
    dialog = wait_until(lambda: [w for w in shell.windows() if w != main], "the message")[0]
    desktop.screenshot("page-died-twice")
    assert main_boots(shell) == 2
    assert len(desktop.notifications()) == 1

    # Dismissed, the message leaves the page dead; View > Reload still
    # reloads it, from the shell side: the dead page could run no script.
    run(["xdotool", "windowactivate", "--sync", dialog])
    run(["xdotool", "key", "--clearmodifiers", "Escape"], check=True)
    wait_until(lambda: dialog not in shell.windows(), "the message to close")
    assert main_boots(shell) == 2
    run(["xdotool", "windowactivate", "--sync", main])
    run(["xdotool", "key", "--clearmodifiers", "ctrl+r"], check=True)
    wait_until(lambda: main_boots(shell) == 3, "the page to boot after View > Reload")
    wait_until(lambda: painted(desktop.screenshot("reloaded-page", window=main)),
               "the reloaded page to paint")

    # Soon once more: the message's default button, "Reload", brings it back.
    killed += kill_new_web_processes(shell, killed)
    dialog = wait_until(lambda: [w for w in shell.windows() if w != main], "the message")[0]
    run(["xdotool", "windowactivate", "--sync", dialog])
    run(["xdotool", "key", "--clearmodifiers", "Return"], check=True)
    wait_until(lambda: main_boots(shell) == 4, "the page to boot after Reload")
    wait_until(lambda: dialog not in shell.windows(), "the message to close")
    assert shell.alive()
    shell.send(signal.SIGTERM)
    assert shell.wait_exit() == 0


def answer_dialog(shell, main, keys, shot=None):
    """Answers the next of the page's questions, a native dialog titled like
    its window, with keys; returns once it has gone."""
    dialog = wait_until(lambda: [w for w in shell.windows() if w != main], "the page's question")[0]
    # titled like its window, whose title follows its page's
    title = run(["xdotool", "getwindowname", dialog]).stdout.strip()
    assert title == run(["xdotool", "getwindowname", main]).stdout.strip(), title
    run(["xdotool", "windowactivate", "--sync", dialog])
    if shot:
        shell.desktop.screenshot(shot)
    for key in keys:
        run(["xdotool", "type", "--delay", "20", key[5:]] if key.startswith("type:")
            else ["xdotool", "key", "--clearmodifiers", key], check=True)
    wait_until(lambda: dialog not in shell.windows(), "the question to close")


def the_pages_questions_are_the_apps_own_dialogs(desktop):
    shell = Shell(desktop, binary=os.environ["VANTREL_DESKTOP_DIALOGS"])
    main = shell.wait_window("main")
    # The prompt holds the page's text: the answer is what the user made of it.
    answer_dialog(shell, main, ["End", "type: (renamed)", "Return"], shot="script-prompt")
    answer_dialog(shell, main, ["Escape"])
    answer_dialog(shell, main, ["Return"])
    answer_dialog(shell, main, ["Escape"])
    answer_dialog(shell, main, ["Return"])
    _, booted = shell.wait_ready()
    assert booted == ('boot=renamed="Old title (renamed)" dismissed=null confirmed=true refused=false'
                      " webkit=undefined handlers=0"), booted
    # A question still open when the app ends goes with its window.
    run(["xdotool", "windowactivate", "--sync", main])
    run(["xdotool", "mousemove", "--window", main, "200", "300", "click", "1"], check=True)
    wait_until(lambda: [w for w in shell.windows() if w != main], "the last question")
    shell.send(signal.SIGTERM)
    assert shell.wait_exit() == 0


SCENARIOS = {
    "start": (start_shows_the_main_window_with_the_page_from_the_loopback_server, False),
    "second_launch": (second_launch_defers_to_the_running_instance, False),
    "show_request": (a_show_request_file_brings_the_main_window_back, False),
    "sigterm": (quits_in_order_on(signal.SIGTERM), False),
    "sigint": (quits_in_order_on(signal.SIGINT), False),
    "sighup": (quits_in_order_on(signal.SIGHUP), False),
    "attached_supervisor": (a_signal_leaves_an_attached_supervisor_running, False),
    "close_with_tray": (closing_with_a_tray_hides_the_app_and_notices_once, True),
    "close_keep_running_off": (closing_quits_when(keep_running_off), True),
    "close_without_tray": (closing_quits_when(lambda desktop: None), False),
    "links": (links_leave_the_app_only_when_the_user_follows_them, False),
    "restored_window": (a_remembered_window_comes_back_shown_and_on_screen, False),
    "booted_frame": (the_booted_frame_is_online_through_the_proxy, False),
    "script_dialogs": (the_pages_questions_are_the_apps_own_dialogs, False),
    "display_lost": (losing_the_display_ends_in_order_and_the_next_start_runs_one_engine, False),
    "tray_folder": (a_clean_exit_leaves_no_tray_folder_and_a_start_clears_old_ones, True),
    "previews": (previews_run_scripts_only_when_on_and_reach_nothing_of_the_app, False),
    "renderers": (a_diagram_and_a_pdf_are_drawn_in_webkit, False),
    "about_updates_off": (a_default_builds_about_panel_says_updates_are_off_and_keeps_its_settings, False),
    "prompt_keys": (the_prompt_box_takes_vim_keys_a_chord_and_exports_in_webkit, False),
    "supervisor_stopped": (a_stopped_supervisor_is_reported_and_the_page_recovers_once_it_continues, False),
    "design_pick": (a_click_on_the_design_canvas_picks_the_element_in_webkit, False),
    "page_died": (a_dead_page_comes_back_and_a_second_death_asks, False),
}


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in SCENARIOS:
        sys.exit(__doc__ + "scenarios: " + ", ".join(SCENARIOS))
    scenario, tray_host = SCENARIOS[sys.argv[1]]
    desktop = Desktop(tray_host=tray_host)
    try:
        scenario(desktop)
    finally:
        desktop.close()
    print(f"{sys.argv[1]}: passed")


if __name__ == "__main__":
    main()
