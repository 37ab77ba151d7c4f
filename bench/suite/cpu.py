#!/usr/bin/python3
"""The processor time of each test of the suite: user and system seconds of
everything a test started, Chromium's renderers and the X server included.

    VANTREL_TEST_CPU_DIR=/some/dir ./dev test        (or ./dev ctest …)
    bench/suite/cpu.py sum /some/dir <build dir>     seconds by label

With VANTREL_TEST_CPU_DIR set, ctest runs every test under `cpu.py run`
(cmake/TestCpu.cmake): it becomes the subreaper of the test, so what the
test's processes leave behind (Chromium's zygote hands its renderers to no
process of the test) is reaped here and counted, and it writes
<dir>/<test>.json with the test's user, system and wall seconds. The time of
a retried test adds up over its tries. Run by hand; never a check.
"""

import ctypes
import json
import os
import resource
import signal
import subprocess
import sys
import time
from collections import defaultdict

PR_SET_CHILD_SUBREAPER = 36
# Processes a test left running are waited for this long after it ends.
LEFTOVER_DEADLINE_S = 10.0


def reap_leftovers(deadline):
    left = 0
    while time.monotonic() < deadline:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return 0
        if pid == 0:
            left = 1
            time.sleep(0.05)
    return left


def run(out, argv):
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
    t0 = time.monotonic()
    child = subprocess.Popen(argv)
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, lambda number, _frame: child.send_signal(number))
    status = child.wait()
    wall = time.monotonic() - t0
    left = reap_leftovers(time.monotonic() + LEFTOVER_DEADLINE_S)
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    record = {"user": 0.0, "sys": 0.0, "wall": 0.0, "runs": 0}
    try:
        with open(out) as f:
            record = json.load(f)
    except (FileNotFoundError, ValueError):
        pass
    record["user"] += usage.ru_utime
    record["sys"] += usage.ru_stime
    record["wall"] += wall
    record["runs"] += 1
    record["left_running"] = left
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out + ".tmp", "w") as f:
        json.dump(record, f)
    os.replace(out + ".tmp", out)
    return 128 - status if status < 0 else status


def labels_of(build):
    out = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build, stdout=subprocess.PIPE,
                         text=True, check=True, timeout=120).stdout
    labels = {}
    for test in json.loads(out)["tests"]:
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        labels[test["name"]] = (props.get("LABELS") or ["(none)"])[0]
    return labels


def summarise(folder, build):
    labels = labels_of(build)
    totals = defaultdict(lambda: [0, 0.0, 0.0, 0.0])
    rows = []
    for name in os.listdir(folder):
        if not name.endswith(".json"):
            continue
        with open(os.path.join(folder, name)) as f:
            r = json.load(f)
        test = name[:-len(".json")]
        label = labels.get(test, "(unknown)")
        t = totals[label]
        t[0] += 1
        t[1] += r["user"]
        t[2] += r["sys"]
        t[3] += r["wall"]
        rows.append((r["user"] + r["sys"], r["wall"], test, r.get("runs", 1), r.get("left_running", 0)))
    print(f"{'label':<14} {'tests':>5} {'user':>8} {'sys':>8} {'cpu':>8} {'wall':>8}")
    for label, (n, user, system, wall) in sorted(totals.items(), key=lambda kv: -(kv[1][1] + kv[1][2])):
        print(f"{label:<14} {n:5d} {user:8.1f} {system:8.1f} {user + system:8.1f} {wall:8.1f}")
    all_cpu = sum(t[1] + t[2] for t in totals.values())
    print(f"{'all':<14} {sum(t[0] for t in totals.values()):5d} {'':>8} {'':>8} {all_cpu:8.1f}")
    print("\nthe 25 costliest tests (cpu, wall seconds):")
    for cpu, wall, test, runs, left in sorted(rows, reverse=True)[:25]:
        extra = (f"  {runs} runs" if runs > 1 else "") + ("  left processes running" if left else "")
        print(f"  {test:<44} {cpu:7.1f} {wall:7.1f}{extra}")


def main(argv):
    if len(argv) >= 3 and argv[0] == "run":
        rest = argv[2:]
        if rest[:1] == ["--"]:
            rest = rest[1:]
        return run(argv[1], rest)
    if len(argv) == 3 and argv[0] == "sum":
        summarise(argv[1], argv[2])
        return 0
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
