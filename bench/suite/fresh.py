#!/usr/bin/python3
"""A newcomer's first `./dev test`: a fresh clone of a commit, run on N cores,
with the wall time, the tests that needed their retry and the load it made.

    bench/suite/fresh.py [--cores N] [--first-core K] [--cold] [--keep] [--cpu] [REPO] [COMMIT]

REPO defaults to this checkout, COMMIT to HEAD. The clone goes to a temporary
folder beside ../shared (which the tests read), with its own TMPDIR; the run
is pinned to cores K..K+N-1 with taskset, so several can run side by side on
disjoint cores. --cold also gives it an empty compiler cache and npm cache, as
on a new machine (the Debian packages are taken as installed). --cpu records
each test's processor time (cpu.py) and prints the sum by label. The load is
sampled from /proc/loadavg every 5 s: on a machine running nothing else it is
the suite's own. The clone is removed at the end unless --keep. Run by hand;
never a check.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SAMPLE_S = 5.0
# ./dev test's own deadline is CI's: 90 minutes.
RUN_DEADLINE_S = 90 * 60


def sample_load(samples, stop):
    while not stop.wait(SAMPLE_S):
        with open("/proc/loadavg") as f:
            samples.append(float(f.read(64).split()[0]))


def git(*args, cwd=None):
    return subprocess.run(["git", *args], cwd=cwd, check=True, stdout=subprocess.PIPE, text=True,
                          timeout=600).stdout.strip()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cores", type=int, default=os.cpu_count())
    parser.add_argument("--first-core", type=int, default=0)
    parser.add_argument("--cold", action="store_true")
    parser.add_argument("--keep", action="store_true")
    parser.add_argument("--cpu", action="store_true")
    parser.add_argument("repo", nargs="?", default=ROOT)
    parser.add_argument("commit", nargs="?", default="HEAD")
    args = parser.parse_args()

    shared = os.path.join(os.path.dirname(os.path.abspath(args.repo)), "shared")
    if not os.path.isdir(shared):
        sys.exit(f"no shared folder beside the repository: {shared}")
    commit = git("rev-parse", args.commit, cwd=args.repo)
    work = tempfile.mkdtemp(prefix=f"fresh-{commit[:8]}-{args.cores}c-", dir=os.path.dirname(shared))
    clone = os.path.join(work, "main")
    os.symlink(shared, os.path.join(work, "shared"))
    git("clone", "--quiet", "--no-checkout", args.repo, clone)
    git("checkout", "--quiet", commit, cwd=clone)

    env = dict(os.environ, CI="true")
    env["TMPDIR"] = os.path.join(work, "tmp")
    os.makedirs(env["TMPDIR"])
    if args.cold:
        env["CCACHE_DIR"] = os.path.join(work, "ccache")
        env["npm_config_cache"] = os.path.join(work, "npm-cache")
    if args.cpu:
        env["VANTREL_TEST_CPU_DIR"] = os.path.join(work, "cpu")
    cores = f"{args.first_core}-{args.first_core + args.cores - 1}"
    log_path = os.path.join(work, "dev-test.out")

    samples, stop = [], threading.Event()
    sampler = threading.Thread(target=sample_load, args=(samples, stop), daemon=True)
    sampler.start()
    t0 = time.monotonic()
    with open(log_path, "w") as log:
        try:
            status = subprocess.run(["taskset", "-c", cores, "./dev", "test"], cwd=clone, env=env,
                                    stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                    timeout=RUN_DEADLINE_S).returncode
        except subprocess.TimeoutExpired:
            status = "timed out"
    wall = time.monotonic() - t0
    stop.set()
    sampler.join()

    ctest_log = os.path.join(clone, "build", "Testing", "dev-test.log")
    retried = subprocess.run([sys.executable, os.path.join(ROOT, "tools", "dev", "retried_tests.py"), ctest_log],
                             stdout=subprocess.PIPE, text=True, timeout=60).stdout.split()
    summary = ""
    with open(log_path, errors="replace") as f:
        for line in f:
            if "tests passed" in line or "tests failed" in line:
                summary = line.strip()
    print(f"commit {commit[:12]} on cores {cores}{' (cold caches)' if args.cold else ''}")
    print(f"exit {status}, wall {wall:.0f} s ({wall / 60:.1f} min); {summary}")
    print(f"needed their retry ({len(retried)}): {' '.join(retried) or 'none'}")
    if samples:
        ordered = sorted(samples)
        print(f"load (1-min average, every {SAMPLE_S:.0f} s): mean {sum(samples) / len(samples):.1f}, "
              f"median {ordered[len(ordered) // 2]:.1f}, max {ordered[-1]:.1f}, per core mean "
              f"{sum(samples) / len(samples) / args.cores:.2f}")
    if args.cpu:
        subprocess.run([sys.executable, os.path.join(HERE, "cpu.py"), "sum", env["VANTREL_TEST_CPU_DIR"],
                        os.path.join(clone, "build")], timeout=300)
    if args.keep or status != 0:
        print(f"kept: {work} (log {log_path})")
    else:
        shutil.rmtree(work, ignore_errors=True)
    return 0 if status == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
