#!/usr/bin/python3
"""Where the browser tests' time goes: each CTest test of a label run alone,
one after another, as CTest runs it (its command, folder and environment),
with its wall time, the busy time of the cores it may run on (pin it, and
keep those cores for it), and for a Node test what web/bench/e2e-trace.mjs
counts inside it.

    taskset -c 4,5 bench/e2e/run.py <build dir> [label, default e2e] [name regex]

Columns, in seconds: wall; cpu (busy time of the pinned cores: the test's
Node, Chromium, the stand-in and the server together); cpu/wall (the cores
it kept busy: on two cores, a test well under 2 mostly waits); launch (Chromium), standin (spawn
to discovery), boot (page loads up to the booted page, openApp's share),
sleeps (fixed waits written in the test), and the rest, which is the cases'
own work and their waits on conditions. Run by hand on a quiet machine; the
load is printed first and last.
"""

import json
import os
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TRACE = os.path.normpath(os.path.join(HERE, "..", "..", "web", "bench", "e2e-trace.mjs"))
KEYS = ("launch", "standin", "boot", "sleeps")


def tests_of(build, label, pattern):
    args = ["ctest", "--show-only=json-v1", "-L", label] + (["-R", pattern] if pattern else [])
    out = subprocess.run(args, cwd=build, stdout=subprocess.PIPE, text=True, check=True, timeout=120).stdout
    for test in json.loads(out)["tests"]:
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        env = dict(os.environ)
        for item in props.get("ENVIRONMENT", []):
            name, _, value = item.partition("=")
            env[name] = value
        yield test["name"], test["command"], props.get("WORKING_DIRECTORY", build), env


def cores_busy():
    """Busy seconds so far of the cores this process may run on: Chromium's renderers are
    reaped by no process of the test's, so its own CPU time (getrusage) leaves them out."""
    cores = {f"cpu{n}" for n in os.sched_getaffinity(0)}
    busy = 0
    with open("/proc/stat") as f:
        for line in f.read(1_000_000).splitlines():
            fields = line.split()
            if fields and fields[0] in cores:
                ticks = [int(v) for v in fields[1:8]]
                busy += sum(ticks) - ticks[3] - ticks[4]
    return busy / os.sysconf("SC_CLK_TCK")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    label = sys.argv[2] if len(sys.argv) > 2 else "e2e"
    pattern = sys.argv[3] if len(sys.argv) > 3 else None
    print(os.popen("uptime").read().strip(), flush=True)
    print(f"{'test':<30} {'wall':>6} {'cpu':>6} {'c/w':>5} " + " ".join(f"{k:>7}" for k in KEYS) + f" {'rest':>6}")
    rows = []
    with tempfile.TemporaryDirectory(prefix="vantrel-e2e-bench-") as scratch:
        for name, command, cwd, env in tests_of(build, label, pattern):
            out = os.path.join(scratch, name + ".json")
            env["VANTREL_E2E_TRACE"] = out
            env["NODE_OPTIONS"] = (env.get("NODE_OPTIONS", "") + f" --import={TRACE}").strip()
            cpu0, t0 = cores_busy(), time.monotonic()
            rc = subprocess.run(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, timeout=1800).returncode
            wall, cpu = time.monotonic() - t0, cores_busy() - cpu0
            try:
                with open(out) as f:
                    trace = {k: v / 1000 for k, v in json.load(f).items() if k in KEYS}
            except (FileNotFoundError, ValueError):
                trace = {}
            rest = wall - sum(trace.values()) if trace else None
            rows.append((name, wall, cpu, trace, rest, rc))
            cells = " ".join(f"{trace[k]:7.1f}" if k in trace else f"{'-':>7}" for k in KEYS)
            print(f"{name:<30} {wall:6.1f} {cpu:6.1f} {cpu / wall:5.2f} {cells} "
                  f"{'-' if rest is None else f'{rest:6.1f}'}{'' if rc == 0 else '  FAILED'}", flush=True)
    wall = sum(r[1] for r in rows)
    cpu = sum(r[2] for r in rows)
    sums = {k: sum(r[3].get(k, 0) for r in rows) for k in KEYS}
    print(f"{len(rows)} tests: wall {wall:.0f} s, cpu {cpu:.0f} s (cpu/wall {cpu / max(wall, 1e-9):.2f}); "
          + ", ".join(f"{k} {v:.0f} s" for k, v in sums.items())
          + f"; failed {sum(1 for r in rows if r[5] != 0)}")
    print(os.popen("uptime").read().strip())


if __name__ == "__main__":
    main()
