#!/usr/bin/python3
"""Holds the CTest entries of each GoogleTest binary to the cases it holds.

usage: check_test_lists.py <folder of lists>

Each list (written by CMake) names a binary on its first line and then the
gtest filter of each CTest entry registered for it. Fails, naming them, on a
case that no entry runs and on an entry that runs no case.
"""

import fnmatch
import os
import subprocess
import sys

MAX_LIST_BYTES = 1 << 20
MAX_OUTPUT_BYTES = 8 << 20


def listed_cases(output):
    """Full names ("Suite.Case", "Rows/Suite.Case/row") from --gtest_list_tests."""
    cases, suite = [], None
    for line in output.splitlines():
        name = line.split("#", 1)[0].rstrip()
        if not name:
            continue
        if line.startswith(" "):
            if suite is not None:
                cases.append(suite + name.strip())
        else:
            suite = name
    return cases


def mismatches(filters, cases):
    missed = [c for c in cases if not any(fnmatch.fnmatchcase(c, f) for f in filters)]
    idle = [f for f in filters if not any(fnmatch.fnmatchcase(c, f) for c in cases)]
    return missed, idle


def check(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read(MAX_LIST_BYTES).splitlines()
    binary, filters = lines[0], [line for line in lines[1:] if line]
    result = subprocess.run([binary, "--gtest_list_tests"], capture_output=True, timeout=60)
    if result.returncode != 0:
        return [f"{binary}: --gtest_list_tests exited {result.returncode}"]
    cases = listed_cases(result.stdout[:MAX_OUTPUT_BYTES].decode("utf-8", "replace"))
    missed, idle = mismatches(filters, cases)
    name = os.path.basename(binary)
    return ([f"{name}: case {c} has no CTest entry" for c in missed] +
            [f"{name}: entry {f} runs no case" for f in idle])


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    paths = sorted(os.path.join(folder, n) for n in os.listdir(folder) if n.endswith(".txt"))
    if not paths:
        sys.exit(f"no test lists in {folder}")
    problems = [p for path in paths for p in check(path)]
    for problem in problems:
        print(problem)
    print(f"{len(paths)} binaries checked, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
