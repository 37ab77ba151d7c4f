#!/usr/bin/env python3
"""The installed program, started as a desktop's menu starts it.

The test installs the build into a folder of its own, places an engine in
the resource directory (the stand-in, run by a vantrel-node that is the
test's Node), and starts the program from its desktop entry's Exec line with
a home of its own and nothing of the development set-up: it finds that
engine and starts it, serves its page to its window, whose class is the one
the entry names, and a second launch from the entry shows the first
instance's window instead of running another.
"""

import os
import pathlib
import re
import shlex
import shutil
import signal
import sys

sys.path.insert(0, os.path.join(os.environ["VANTREL_SOURCE_DIR"], "tests", "gui"))
from harness import (NODE, STANDIN_DIR, Desktop, Shell, engines_of, minimise,  # noqa: E402
                     run as run_quietly, viewable, wait_until)
from installed import desktop_entry, install  # noqa: E402


class Session(Desktop):
    """The private desktop, whose programs get what a desktop session gives
    them: their own HOME and standard folders, and the installed programs on
    the PATH."""

    prefix_dir = None

    def __init__(self):
        super().__init__()
        # The shell's home is the default one under HOME.
        self.home = os.path.join(self.user, ".vantrel")

    def install(self):
        self.prefix_dir = install(os.path.join(self.root, "installed"))

    def env(self, **extra):
        env = super().env(**extra)
        for name in ("VANTREL_HOME", "VANTREL_REPO_ROOT", "VANTREL_NODE",
                     "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
            env.pop(name, None)
        if self.prefix_dir:
            env["PATH"] = os.path.join(self.prefix_dir, "bin") + os.pathsep + env["PATH"]
        return env


def place_engine(prefix_dir):
    """The stand-in as the shipped engine, and Node as its shipped runtime."""
    script = os.path.join(prefix_dir, "lib", "Vantrel", "engine", "vantrel.mjs")
    os.makedirs(os.path.dirname(script))
    with open(script, "w") as f:
        f.write("// The stand-in takes the engine's place.\n"
                f"import {pathlib.Path(STANDIN_DIR, 'standin.mjs').as_uri()!r};\n")
    node = os.path.join(prefix_dir, "bin", "vantrel-node")
    os.symlink(NODE, node)
    return node, script


def launch(session, entry):
    """The program as a menu starts it from the entry: Exec, found on the PATH."""
    argv = shlex.split(entry["Exec"])
    assert len(argv) == 1 and "%" not in argv[0], entry["Exec"]
    program = shutil.which(argv[0], path=session.env()["PATH"])
    assert program == os.path.join(session.prefix_dir, "bin", argv[0]), program
    return Shell(session, binary=program)


def page_painted(path):
    """Whether the window below its menu bar holds more than one flat colour."""
    spread = run_quietly(["convert", path, "-crop", "+0+40", "+repage", "-format",
                          "%[fx:standard_deviation]", "info:"]).stdout
    return float(spread or 0) > 0.01


def window_class(wid):
    out = run_quietly(["xprop", "-id", wid, "WM_CLASS"]).stdout
    match = re.search(r'= "([^"]*)", "([^"]*)"', out)
    assert match, out
    return match.group(2)


def started_from_its_entry_it_runs_the_placed_engine_and_stays_one_instance(session):
    session.install()
    node, script = place_engine(session.prefix_dir)
    entry = desktop_entry(session.prefix_dir)
    first = launch(session, entry)
    first.wait_line("^Vantrel home: " + re.escape(session.home) + "$")
    plan = first.wait_line(r"^Supervisor engine: (.*)$").group(1)
    assert plan == f'Bundled {{ node: "{node}", script: "{script}" }}', plan
    engine = int(first.wait_line(r"^started the Supervisor \(pid (\d+)\)").group(1))
    # The pid is logged once forked, maybe before the exec: the engine's
    # command line is read once it serves the home.
    wait_until(lambda: engine in engines_of(session.home), "the placed engine to serve the home")
    with open(f"/proc/{engine}/cmdline", "rb") as f:
        assert f.read().split(b"\0")[1:3] == [os.fsencode(script), b"serve"]
    first.wait_ready()
    wid = first.wait_window("main")
    # The menu finds the running app's windows by the class the entry names.
    assert window_class(wid) == entry["StartupWMClass"], (window_class(wid), entry)
    wait_until(lambda: page_painted(session.screenshot("installed-main-window", window=wid)),
               "the page to paint below the menu bar")

    minimise(wid)
    wait_until(lambda: not viewable(wid), "the main window to minimise")
    second = launch(session, entry)
    assert second.wait_exit() == 0
    assert "Vantrel is already open: asking it to show its window" in second.log(), second.log()
    wait_until(lambda: viewable(wid), "the first instance's window to come back")

    first.send(signal.SIGTERM)
    assert first.wait_exit() == 0
    wait_until(lambda: engine not in engines_of(session.home), "the engine the app started to stop")


def main():
    session = Session()
    try:
        started_from_its_entry_it_runs_the_placed_engine_and_stays_one_instance(session)
    finally:
        session.close()
    print("installed: passed")


if __name__ == "__main__":
    main()
