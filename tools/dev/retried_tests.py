#!/usr/bin/python3
"""Names the tests in a ctest log that failed at first and passed when run again.

usage: retried_tests.py <ctest output>...

With --repeat until-pass, ctest prints one result line per attempt; a test
whose last line says Passed after an earlier one that did not needed a retry.
Prints one name per line, in the order the retries finished.
"""

import re
import sys

RESULT = re.compile(r"^\s*(?:\d+/\d+ )?Test +#\d+: (\S+) [ .]*(\S.*?)\s*$")
MAX_LOG_BYTES = 64 * 1024 * 1024


def retried(lines):
    failed_once, last = set(), {}
    for line in lines:
        match = RESULT.match(line)
        if not match:
            continue
        name, status = match.groups()
        passed = status.startswith("Passed")
        if not passed and not status.startswith("***Skipped") and "Not Run" not in status:
            failed_once.add(name)
        last[name] = passed
    return [name for name in last if name in failed_once and last[name]]


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    lines = []
    for path in sys.argv[1:]:
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                lines += f.read(MAX_LOG_BYTES).splitlines()
        except FileNotFoundError:
            pass
    for name in retried(lines):
        print(name)


if __name__ == "__main__":
    main()
