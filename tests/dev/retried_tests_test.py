#!/usr/bin/python3
"""The retry list of `./dev test` read from real ctest output: a small ctest
project with a test that fails once, one that always fails, a skipped one and
a passing one, run the way ./dev runs the suite, in parallel and one by one.

usage: retried_tests_test.py <tools/dev/retried_tests.py>
"""

import os
import subprocess
import sys
import tempfile
import unittest

TOOL = sys.argv.pop(1) if len(sys.argv) > 1 else "tools/dev/retried_tests.py"

PROJECT = """cmake_minimum_required(VERSION 3.20)
project(planted NONE)
enable_testing()
add_test(NAME planted.flaky COMMAND sh -c "[ -e flaky.stamp ] || { touch flaky.stamp; exit 1; }")
add_test(NAME planted.timeout_once COMMAND sh -c "[ -e slow.stamp ] || { touch slow.stamp; sleep 5; }")
set_tests_properties(planted.timeout_once PROPERTIES TIMEOUT 1)
add_test(NAME planted.passes COMMAND true)
add_test(NAME planted.always_fails COMMAND false)
add_test(NAME planted.skipped COMMAND sh -c "exit 77")
set_tests_properties(planted.skipped PROPERTIES SKIP_RETURN_CODE 77)
"""


class RetriedTests(unittest.TestCase):
    def run_suite(self, *ctest_args):
        with tempfile.TemporaryDirectory(prefix="vantrel-retried-") as root:
            with open(os.path.join(root, "CMakeLists.txt"), "w", encoding="utf-8") as f:
                f.write(PROJECT)
            build = os.path.join(root, "build")
            subprocess.run(["cmake", "-S", root, "-B", build], check=True, capture_output=True)
            log = subprocess.run(
                ["ctest", "--repeat", "until-pass:2", *ctest_args],
                cwd=build, capture_output=True, text=True, timeout=60,
            ).stdout
            path = os.path.join(root, "ctest.log")
            with open(path, "w", encoding="utf-8") as f:
                f.write(log)
            named = subprocess.run(
                [sys.executable, TOOL, path], capture_output=True, text=True, check=True, timeout=30,
            ).stdout.split()
        return named, log

    def test_names_exactly_the_tests_that_passed_on_the_second_try(self):
        for args in ([], ["-j", "4"]):
            with self.subTest(ctest=args or "one at a time"):
                named, log = self.run_suite(*args)
                self.assertEqual(sorted(named), ["planted.flaky", "planted.timeout_once"], log)

    def test_a_missing_log_names_nothing(self):
        out = subprocess.run(
            [sys.executable, TOOL, "/nonexistent/ctest.log"], capture_output=True, text=True, check=True,
        ).stdout
        self.assertEqual(out, "")


if __name__ == "__main__":
    unittest.main()
