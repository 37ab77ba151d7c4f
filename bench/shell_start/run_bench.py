#!/usr/bin/python3
"""Start-up of the shell against its floor, under Xvfb.

    xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- \
        bench/shell_start/run_bench.py <build dir> [runs]

Measures, alternating the two programs in one run: the time from process
start to the first finished load of the main page (the shell's debug line
"main window: first page loaded", the floor's "loaded"), and the resident
memory a few seconds after that, of the process alone and with its WebKit
helper processes. The floor is a minimal GTK + WebKitGTK program loading the
same built page from a local static server. Prints medians and the ratios.
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
SETTLE_S = 3.0


def rss_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except FileNotFoundError:
        pass
    return 0


def descendants(pid):
    children = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                ppid = int(f.read().split(") ", 1)[1].split()[1])
        except (FileNotFoundError, IndexError, ValueError):
            continue
        if ppid == pid:
            children.append(int(entry))
    out = []
    for child in children:
        out += [child] + descendants(child)
    return out


def web_helpers(pid):
    helpers = []
    for child in descendants(pid):
        try:
            with open(f"/proc/{child}/comm") as f:
                if f.read().startswith("WebKit"):
                    helpers.append(child)
        except FileNotFoundError:
            pass
    return helpers


def measure(args, env, marker):
    start = time.monotonic()
    proc = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    loaded = None
    for line in proc.stderr:
        if marker in line:
            loaded = time.monotonic() - start
            break
    if loaded is None:
        raise SystemExit(f"{args[0]} ended before loading its page")
    time.sleep(SETTLE_S)
    own = rss_kib(proc.pid)
    total = own + sum(rss_kib(p) for p in web_helpers(proc.pid))
    proc.terminate()
    try:
        proc.wait(timeout=30)
    except subprocess.TimeoutExpired:
        proc.kill()
    return loaded, own, total


def main():
    build = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    floor = os.path.join(build, "bench-shell-start-floor")
    subprocess.run(["sh", "-c", f"c++ -O2 -std=c++20 -o '{floor}' '{HERE}/floor.cpp' "
                    "$(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1)"], check=True)
    root = tempfile.mkdtemp(prefix="vantrel-bench-")
    wm = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
    server = subprocess.Popen([sys.executable, "-m", "http.server", "0", "--bind", "127.0.0.1",
                               "--directory", os.path.join(SOURCE, "dist")],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    port = int(server.stdout.readline().split("port ")[1].split()[0])
    time.sleep(1)
    results = {"shell": [], "floor": []}
    try:
        for i in range(runs):
            env = dict(os.environ, NO_AT_BRIDGE="1")
            for name in ("floor", "shell") if i % 2 else ("shell", "floor"):
                run_env = dict(env, HOME=os.path.join(root, f"user-{name}-{i}"),
                               XDG_CONFIG_HOME=os.path.join(root, f"config-{name}-{i}"),
                               XDG_DATA_HOME=os.path.join(root, f"data-{name}-{i}"),
                               XDG_CACHE_HOME=os.path.join(root, f"cache-{name}-{i}"))
                if name == "shell":
                    run_env.update(VANTREL_HOME=os.path.join(root, f"home-{i}"),
                                   VANTREL_DESKTOP_DEBUG="1")
                    run_env.pop("VANTREL_REPO_ROOT", None)
                    sample = measure([os.path.join(build, "vantrel-desktop")], run_env,
                                     "main window: first page loaded")
                else:
                    sample = measure([floor, f"http://127.0.0.1:{port}/"], run_env, "loaded")
                results[name].append(sample)
    finally:
        server.terminate()
        wm.terminate()

    def med(name, k):
        return statistics.median(s[k] for s in results[name])

    print(f"runs: {runs}")
    for label, k, unit, scale in (("first load", 0, "ms", 1000.0), ("RSS alone", 1, "MiB", 1 / 1024),
                                  ("RSS with web processes", 2, "MiB", 1 / 1024)):
        shell, floor_value = med("shell", k) * scale, med("floor", k) * scale
        print(f"{label}: shell {shell:.1f} {unit}, floor {floor_value:.1f} {unit}, "
              f"ratio {shell / floor_value:.2f}")


if __name__ == "__main__":
    main()
