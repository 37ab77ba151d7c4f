#!/usr/bin/env python3
"""The install tree and the Debian package, through the desktop's and
Debian's own checkers.

  tree: `cmake --install` into a folder of the test's own lays out the
        program, its desktop entry, icons, AppStream data and the empty
        resource directory, and desktop-file-validate and appstreamcli pass
        them with no remark;
  deb:  the package names the libraries the program links and the tray's
        indicator library as a recommendation, carries the configured version
        and maintainer, passes lintian with no error and only the warnings
        kept below, and installs and purges with dpkg in a throwaway root.
"""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

from installed import (BUILD_DIR, CONFIG, IDENTIFIER, PACKAGE, PRODUCT, desktop_entry, install,
                       run)

# The tree under the prefix: files, and the one folder that stays empty.
TREE = {
    "bin/vantrel-desktop",
    f"share/applications/{IDENTIFIER}.desktop",
    f"share/metainfo/{IDENTIFIER}.metainfo.xml",
    f"share/icons/hicolor/32x32/apps/{IDENTIFIER}.png",
    f"share/icons/hicolor/128x128/apps/{IDENTIFIER}.png",
    f"share/icons/hicolor/256x256/apps/{IDENTIFIER}.png",
    f"share/doc/{PACKAGE}/copyright",
    f"lib/{PRODUCT}/",
}

# Libraries the program links, each from its own package: a few of them stand
# for what dpkg-shlibdeps must have found.
LINKED = ["libc6", "libstdc++6", "libgtk-3-0", "libwebkit2gtk-4.1-0", "libboost-url1.81.0",
          "libglib2.0-0", "libsodium23", "libbrotli1"]

# lintian's warnings this package keeps, and why.
KEPT_WARNINGS = {
    # The program takes no options and no arguments; the README says what it
    # reads and writes.
    "no-manual-page",
    # A build with an update feed reads its own package's file list, read
    # only and only to tell whether the package manager installed it, so that
    # it leaves updating to that (updater/self_update.hpp); a missing or
    # changed database only means "not installed by a package".
    "uses-dpkg-database-directly",
}


def tree_of(prefix_dir):
    found = set()
    for folder, dirs, files in os.walk(prefix_dir):
        rel = os.path.relpath(folder, prefix_dir)
        found.update(os.path.normpath(os.path.join(rel, name)) for name in files)
        if not dirs and not files:
            found.add(rel + "/")
    return found


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", head[16:24])


def the_install_tree_holds_the_program_its_entry_icons_and_metadata(root):
    prefix_dir = install(root)
    assert tree_of(prefix_dir) == TREE, sorted(tree_of(prefix_dir) ^ TREE)
    assert os.access(os.path.join(prefix_dir, "bin", "vantrel-desktop"), os.X_OK)
    for size in ("32x32", "128x128", "256x256"):
        icon = os.path.join(prefix_dir, "share/icons/hicolor", size, "apps", IDENTIFIER + ".png")
        assert "%dx%d" % png_size(icon) == size, (icon, png_size(icon))

    entry_file = os.path.join(prefix_dir, "share/applications", IDENTIFIER + ".desktop")
    remarks = run(["desktop-file-validate", entry_file])
    assert remarks.strip() == "", remarks
    entry = desktop_entry(prefix_dir)
    assert entry["Name"] == PRODUCT, entry
    assert entry["Icon"] == IDENTIFIER, entry
    # The program by its name alone, found on the PATH, with no arguments.
    assert entry["Exec"] == "vantrel-desktop", entry
    for key in ("GenericName", "Comment", "Categories", "StartupWMClass"):
        assert entry.get(key), (key, entry)

    metainfo = os.path.join(prefix_dir, "share/metainfo", IDENTIFIER + ".metainfo.xml")
    run(["appstreamcli", "validate", "--no-net", "--strict", metainfo])
    run(["appstreamcli", "validate-tree", "--no-net", "--strict", root])
    component = ElementTree.parse(metainfo).getroot()
    assert component.findtext("id") == IDENTIFIER
    assert component.find("launchable").text == IDENTIFIER + ".desktop"
    assert component.findtext("project_license") == CONFIG["license"]
    releases = [(r.get("version"), r.get("date")) for r in component.iter("release")]
    assert releases == [(CONFIG["version"], CONFIG["releaseDate"])], releases


def control_fields(deb):
    fields = {}
    for line in run(["dpkg-deb", "-f", deb]).splitlines():
        if line and not line[0].isspace():
            name, _, value = line.partition(":")
            fields[name] = value.strip()
    return fields


def package_names(relation):
    """The package names of a Depends or Recommends field, alternatives too."""
    return {re.split(r"[\s(:]", alt.strip(), maxsplit=1)[0]
            for item in relation.split(",") for alt in item.split("|") if alt.strip()}


def lintian_tags(deb):
    done = subprocess.run(["lintian", "--tag-display-limit", "0", deb], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, timeout=1200)
    tags = [(m.group(1), m.group(2), line) for line in done.stdout.splitlines()
            if (m := re.match(r"^([EWIPX]): \S+(?: \S+)?: (\S+)", line))]
    if done.returncode not in (0, 1, 2) or (done.returncode != 0 and not tags):
        raise AssertionError(f"lintian failed ({done.returncode}):\n{done.stdout}")
    return tags


def throwaway_root(base):
    """An empty dpkg database of its own, in which nothing else is installed."""
    root = os.path.join(base, "system")
    for folder in ("var/lib/dpkg/info", "var/lib/dpkg/updates"):
        os.makedirs(os.path.join(root, folder))
    open(os.path.join(root, "var/lib/dpkg/status"), "w").close()
    return root


def dpkg(root, *args):
    # The libraries it depends on are not in the throwaway root.
    force = ["--force-depends"] + ([] if os.geteuid() == 0 else ["--force-not-root"])
    return run(["dpkg", f"--root={root}", "--log=/dev/null", *force, *args])


def the_package_names_its_libraries_passes_lintian_and_installs_and_purges(base):
    # Stripping and compressing the program take a while on a loaded machine.
    lines = run([os.path.join(BUILD_DIR, "packaging", "build-deb.sh"), BUILD_DIR, base],
                timeout=1200).splitlines()
    deb = lines[-1]
    assert os.path.basename(deb) == f"{PACKAGE}_{CONFIG['version']}_{arch()}.deb", deb

    fields = control_fields(deb)
    maintainer = CONFIG["maintainer"]
    assert (fields["Package"], fields["Version"], fields["Architecture"]) == (
        PACKAGE, CONFIG["version"], arch()), fields
    assert fields["Maintainer"] == f"{maintainer['name']} <{maintainer['email']}>", fields
    depends, recommends = package_names(fields["Depends"]), package_names(fields.get("Recommends", ""))
    assert set(LINKED) <= depends, sorted(set(LINKED) - depends)
    # Opened at run time, and the app runs without a tray.
    assert "libayatana-appindicator3-1" in recommends and "libayatana-appindicator3-1" not in depends, fields

    listing = run(["dpkg-deb", "--contents", deb]).splitlines()
    assert listing and all(line.split()[1] == "root/root" for line in listing), listing

    tags = lintian_tags(deb)
    errors = [line for kind, _, line in tags if kind == "E"]
    warnings = [line for kind, tag, line in tags if kind == "W" and tag not in KEPT_WARNINGS]
    assert not errors and not warnings, "\n".join(errors + warnings)

    root = throwaway_root(base)
    dpkg(root, "--install", deb)
    status = dpkg(root, "--status", PACKAGE)
    assert "Status: install ok installed" in status, status
    files = [line for line in dpkg(root, "--listfiles", PACKAGE).splitlines()
             if os.path.isfile(root + line)]
    assert {os.path.relpath(f, "/usr") for f in files} == {p for p in TREE if not p.endswith("/")} | {
        f"share/doc/{PACKAGE}/changelog.gz"}, files
    assert os.path.isdir(os.path.join(root, "usr/lib", PRODUCT))
    dpkg(root, "--purge", PACKAGE)
    left = [os.path.join(folder, name) for folder, _, names in os.walk(os.path.join(root, "usr"))
            for name in names]
    assert not left and not os.path.exists(os.path.join(root, "usr")), left
    assert not os.path.exists(os.path.join(root, "var/lib/dpkg/info", PACKAGE + ".list"))


def arch():
    return run(["dpkg", "--print-architecture"]).strip()


SCENARIOS = {
    "tree": the_install_tree_holds_the_program_its_entry_icons_and_metadata,
    "deb": the_package_names_its_libraries_passes_lintian_and_installs_and_purges,
}


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in SCENARIOS:
        sys.exit(__doc__ + "scenarios: " + ", ".join(SCENARIOS))
    base = tempfile.mkdtemp(prefix="vantrel-package-")
    try:
        SCENARIOS[sys.argv[1]](base)
    finally:
        shutil.rmtree(base, ignore_errors=True)
    print(f"{sys.argv[1]}: passed")


if __name__ == "__main__":
    main()
