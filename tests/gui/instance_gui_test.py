#!/usr/bin/python3
"""Launches made in the same instant against one home: exactly one serves.

usage: instance_gui_test.py <scenario>
"""

import os
import re
import signal
import sys
import threading

from harness import Desktop, Shell, wait_until

DEFERS = "Vantrel is already open: asking it to show its window"


def launches_started_together_leave_exactly_one_serving(desktop):
    # Each thread starts one launch once both are ready, so neither has
    # written its first heartbeat when the other reads the file.
    shells = [None, None]
    barrier = threading.Barrier(2)

    def launch(i):
        barrier.wait()
        shells[i] = Shell(desktop)

    threads = [threading.Thread(target=launch, args=(i,)) for i in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()

    wait_until(lambda: any(not s.alive() for s in shells), "one launch to defer and exit")
    deferred = [s for s in shells if not s.alive()]
    serving = [s for s in shells if s.alive()]
    assert len(deferred) == 1 and len(serving) == 1, [s.log() for s in shells]
    assert deferred[0].wait_exit() == 0
    log = deferred[0].log()
    assert DEFERS in log, log
    assert not any(line.startswith("serving the UI") for line in log), log

    serving[0].wait_ready()
    assert DEFERS not in serving[0].log()
    # The deferring launch's request reaches the one that runs.
    wait_until(lambda: not os.path.exists(desktop.home_file("desktop-show")), "the request to be taken")
    with open(desktop.home_file("desktop-app.json")) as f:
        assert f'"pid":{serving[0].pid},' in f.read()
    serving[0].send(signal.SIGTERM)
    assert serving[0].wait_exit() == 0

    # The lock went with the process: the next launch runs.
    again = Shell(desktop)
    again.wait_ready()
    again.send(signal.SIGTERM)
    assert again.wait_exit() == 0


def a_launch_defers_to_one_that_has_not_written_its_heartbeat_yet(desktop):
    # The moment between a launch's check and its first heartbeat, held
    # open: the running shell is stopped and its heartbeat file is gone, as
    # it is for a launch that has only just passed the check.
    first = Shell(desktop)
    first.wait_ready()
    first.send(signal.SIGSTOP)
    second = None
    try:
        os.remove(desktop.home_file("desktop-app.json"))
        second = Shell(desktop)
        second.wait_line("^" + re.escape(DEFERS))
        assert second.wait_exit() == 0
        log = second.log()
        assert DEFERS in log, log
        assert not any(line.startswith("serving the UI") for line in log), log
    finally:
        if second:
            second.quit()
        first.send(signal.SIGCONT)
    wait_until(lambda: not os.path.exists(desktop.home_file("desktop-show")), "the request to be taken")
    first.send(signal.SIGTERM)
    assert first.wait_exit() == 0


SCENARIOS = {
    "together": launches_started_together_leave_exactly_one_serving,
    "heartbeat_not_yet_written": a_launch_defers_to_one_that_has_not_written_its_heartbeat_yet,
}


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in SCENARIOS:
        sys.exit(__doc__ + "scenarios: " + ", ".join(SCENARIOS))
    desktop = Desktop()
    try:
        SCENARIOS[sys.argv[1]](desktop)
    finally:
        desktop.close()
    print(f"{sys.argv[1]}: passed")


if __name__ == "__main__":
    main()
