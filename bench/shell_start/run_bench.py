#!/usr/bin/python3
"""Start-up of the shell against its floor, under Xvfb.

    xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- \\
        bench/shell_start/run_bench.py <build dir> [runs]

Measures, alternating the two programs in one run: the time from process
start to the first finished load of the main page (the shell's debug line
"main window: first page loaded", the floor's "loaded"), and a few seconds
after that the proportional memory (Pss of /proc/<pid>/smaps_rollup, which
shares each library page among the processes that map it) of the program
and of each of its WebKit helper processes. The floor is a minimal GTK +
WebKitGTK program loading the same built page from a local static server.
Prints min / median / max of each figure and the ratio of the medians.
BEFORE_SHELL=<an earlier build's vantrel-desktop> runs that program alongside, in
the same alternated rounds, as "before".
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
SETTLE_S = 3.0
LOAD_DEADLINE_S = 60.0


def pss_kib(pid):
    """Proportional set size in KiB; 0 when the process is gone."""
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except (FileNotFoundError, ProcessLookupError, PermissionError):
        pass
    return 0


def pss_by_mapping(pid):
    """The program's Pss (KiB) by what is mapped: each file by name, the heap,
    thread stacks and other anonymous memory."""
    groups = {}
    name = None
    try:
        with open(f"/proc/{pid}/smaps") as f:
            for line in f:
                fields = line.split()
                if "-" in fields[0] and ":" not in fields[0]:
                    path = fields[5] if len(fields) > 5 else ""
                    name = os.path.basename(path) if path.startswith("/") else (path or "[anonymous]")
                elif fields[0] == "Pss:" and name is not None:
                    groups[name] = groups.get(name, 0) + int(fields[1])
    except (FileNotFoundError, ProcessLookupError, PermissionError):
        pass
    return groups


def children_of(pid):
    children = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                ppid = int(f.read().rsplit(") ", 1)[1].split()[1])
        except (FileNotFoundError, IndexError, ValueError):
            continue
        if ppid == pid:
            children.append(int(entry))
    return children


def descendants(pid):
    out = []
    for child in children_of(pid):
        out += [child] + descendants(child)
    return out


def web_helpers(pid):
    """(name, pid) of the WebKit processes under pid."""
    helpers = []
    for child in descendants(pid):
        try:
            # argv[0], since comm is cut to 15 characters ("WebKitNetworkPr").
            with open(f"/proc/{child}/cmdline", "rb") as f:
                name = os.path.basename(f.read().split(b"\0")[0]).decode(errors="replace")
        except FileNotFoundError:
            continue
        if name.startswith("WebKit"):
            helpers.append((name, child))
    return helpers


def measure(args, env, marker):
    """One start: seconds to the first load and the Pss (KiB) by process kind."""
    start = time.monotonic()
    proc = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    found = threading.Event()
    marks = []

    def read():  # the marker's time, then the rest drained so the program never blocks on a full pipe
        for line in proc.stderr:
            if not found.is_set() and marker in line:
                marks.append(time.monotonic() - start)
                found.set()
        found.set()

    threading.Thread(target=read, daemon=True).start()
    found.wait(LOAD_DEADLINE_S)
    loaded = marks[0] if marks else None
    if loaded is None:
        proc.kill()
        proc.wait()
        raise SystemExit(f"{args[0]} did not load its page within {LOAD_DEADLINE_S:.0f} s")
    time.sleep(SETTLE_S)
    memory = {"program": pss_kib(proc.pid)}
    mappings = pss_by_mapping(proc.pid)
    for name, pid in web_helpers(proc.pid):
        memory[name] = memory.get(name, 0) + pss_kib(pid)
    memory["all"] = sum(memory.values())
    proc.terminate()
    try:
        proc.wait(timeout=30)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
    return loaded, memory, mappings


def spread(values, scale, unit):
    values = [v * scale for v in values]
    return (f"{min(values):.1f} / {statistics.median(values):.1f} / {max(values):.1f} {unit}",
            statistics.median(values))


def report(results, runs):
    print(f"runs: {runs} each, alternated; figures are min / median / max")
    contestants = [name for name in results if name != "floor"]
    rows = [("first load", lambda s: s[0], 1000.0, "ms")]
    kinds = sorted({k for samples in results.values() for s in samples for k in s[1]} - {"all"},
                   key=lambda k: (k != "program", k))
    for kind in kinds + ["all"]:
        label = "Pss " + ("with web processes" if kind == "all" else kind)
        rows.append((label, lambda s, k=kind: s[1].get(k, 0), 1 / 1024, "MiB"))
    for label, pick, scale, unit in rows:
        floor, floor_median = spread([pick(s) for s in results["floor"]], scale, unit)
        parts = []
        for name in contestants:
            figures, median = spread([pick(s) for s in results[name]], scale, unit)
            ratio = f"{median / floor_median:.2f}" if floor_median else "-"
            over = median - floor_median
            parts.append(f"{name} {figures} (x{ratio}, {over:+.1f} {unit})")
        print(f"{label}: " + "; ".join(parts) + f"; floor {floor}")
    # Where each program's own Pss lies above the floor's: the median of each
    # mapping, the largest differences first.
    def medians(name):
        names = {k for s in results[name] for k in s[2]}
        return {k: statistics.median([s[2].get(k, 0) for s in results[name]]) for k in names}
    floor_mappings = medians("floor")
    for name in contestants:
        mine = medians(name)
        over = {k: mine.get(k, 0) - floor_mappings.get(k, 0) for k in set(mine) | set(floor_mappings)}
        top = sorted(over.items(), key=lambda kv: -abs(kv[1]))[:8]
        print(f"Pss program by mapping, {name} over floor (median KiB): " +
              ", ".join(f"{k} {v:+.0f}" for k, v in top))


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
    # The server logs every request: drained, or after a few rounds its full
    # pipe stops it and the floor's page never loads.
    threading.Thread(target=server.stdout.read, daemon=True).start()
    time.sleep(1)
    programs = {"shell": os.path.join(build, "vantrel-desktop")}
    if os.environ.get("BEFORE_SHELL"):
        programs["before"] = os.environ["BEFORE_SHELL"]
    results = {name: [] for name in programs}
    results["floor"] = []
    order = list(results)
    try:
        for i in range(runs):
            for name in order[i % len(order):] + order[:i % len(order)]:
                private = {var: os.path.join(root, f"{var.lower()}-{name}-{i}")
                           for var in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                       "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TMPDIR")}
                for path in private.values():
                    os.makedirs(path, mode=0o700)
                run_env = dict(os.environ, NO_AT_BRIDGE="1", **private)
                if name in programs:
                    run_env.update(VANTREL_HOME=os.path.join(root, f"home-{name}-{i}"),
                                   VANTREL_DESKTOP_DEBUG="1")
                    run_env.pop("VANTREL_REPO_ROOT", None)
                    sample = measure([programs[name]], run_env,
                                     "main window: first page loaded")
                else:
                    sample = measure([floor, f"http://127.0.0.1:{port}/"], run_env, "loaded")
                results[name].append(sample)
    finally:
        server.terminate()
        wm.terminate()
        shutil.rmtree(root, ignore_errors=True)
    report(results, runs)


if __name__ == "__main__":
    main()
