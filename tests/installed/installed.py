"""What the installed-program tests share: the application configuration,
an install of the built program into a folder of the test's own, and the
reading of its desktop entry."""

import configparser
import json
import os
import subprocess

SOURCE_DIR = os.environ["VANTREL_SOURCE_DIR"]
BUILD_DIR = os.environ["VANTREL_BUILD_DIR"]
PREFIX = "/usr"

with open(os.path.join(SOURCE_DIR, "config", "app.json")) as _f:
    CONFIG = json.load(_f)
IDENTIFIER = CONFIG["identifier"]
PRODUCT = CONFIG["productName"]
PACKAGE = CONFIG["packageName"]


def run(args, timeout=300, **kwargs):
    """Runs a checker or installer; its output is in the error when it fails."""
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          timeout=timeout, **kwargs)
    if done.returncode != 0:
        raise AssertionError(f"{' '.join(args)} ended with {done.returncode}:\n{done.stdout}")
    return done.stdout


def install(destdir, strip=False):
    """`cmake --install` of the build under PREFIX into destdir; gives the
    installed prefix's folder."""
    env = dict(os.environ, DESTDIR=destdir)
    run(["cmake", "--install", BUILD_DIR, "--prefix", PREFIX] + (["--strip"] if strip else []), env=env)
    return destdir + PREFIX


def desktop_entry(prefix_dir):
    """The [Desktop Entry] group of the installed entry, keys as written."""
    parser = configparser.ConfigParser(interpolation=None, strict=True)
    parser.optionxform = str
    with open(os.path.join(prefix_dir, "share", "applications", IDENTIFIER + ".desktop")) as f:
        parser.read_file(f)
    return dict(parser["Desktop Entry"])
