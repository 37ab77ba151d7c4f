#!/usr/bin/python3
"""Adds up what the ctest logs of one `./dev test` say: tests run and failed,
seconds per label and each run's real time. Fails when no log ran a test.

usage: test_summary.py <ctest output>...
"""

import re
import sys

MAX_LOG_BYTES = 64 * 1024 * 1024
OUT_OF = re.compile(r"^\d+% tests passed, (\d+) tests? failed out of (\d+)")
LABEL = re.compile(r"^(\S+)\s+=\s+([\d.]+) sec\*proc \((\d+) tests?\)")
REAL = re.compile(r"^Total Test time \(real\) =\s+([\d.]+) sec")


def summary(texts):
    failed = total = 0
    labels, reals = {}, []
    for text in texts:
        in_labels = False
        for line in text.splitlines():
            if m := OUT_OF.match(line):
                failed += int(m.group(1))
                total += int(m.group(2))
            elif line.startswith("Label Time Summary:"):
                in_labels = True
            elif in_labels and (m := LABEL.match(line)):
                seconds, count = labels.get(m.group(1), (0.0, 0))
                labels[m.group(1)] = (seconds + float(m.group(2)), count + int(m.group(3)))
            elif m := REAL.match(line):
                in_labels = False
                reals.append(float(m.group(1)))
            elif not line.strip():
                in_labels = False
    return failed, total, labels, reals


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    texts = []
    for path in sys.argv[1:]:
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                texts.append(f.read(MAX_LOG_BYTES))
        except FileNotFoundError:
            pass
    failed, total, labels, reals = summary(texts)
    print(f"[dev] {total - failed} of {total} tests passed")
    for name, (seconds, count) in sorted(labels.items()):
        print(f"[dev]   {name:<12} {seconds:9.1f} sec*proc ({count} tests)")
    if reals:
        print("[dev] real time of the runs: " + " + ".join(f"{r:.0f} s" for r in reals))
    if total == 0:
        print("[dev] no test ran", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
