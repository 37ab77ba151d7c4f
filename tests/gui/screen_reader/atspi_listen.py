#!/usr/bin/python3
"""Records what a screen reader is told over AT-SPI, one JSON line per event.

usage: atspi_listen.py OUT

Writes "ready" to OUT once it listens, then one object per event: the focus
moving (with the focused object's name, role, description, text and the
dialog it is in) and objects added to the tree (with the live-region
politeness of where they were added and the added object's text). Every
event counts, by type, in the "counts" line written at SIGUSR1 and SIGTERM.
"""

import json
import signal
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

TEXT_MAX = 2000
out = open(sys.argv[1], "w", buffering=1)
counts = {}


def safe(call, default=None):
    try:
        return call()
    except Exception:  # a defunct object answers nothing
        return default


def text_of(obj):
    count = safe(lambda: Atspi.Text.get_character_count(obj), 0) or 0
    if count <= 0:
        return ""
    return safe(lambda: Atspi.Text.get_text(obj, 0, min(count, TEXT_MAX)), "") or ""


def described(obj):
    return {
        "role": safe(obj.get_role_name, ""),
        "name": safe(obj.get_name, "") or "",
        "description": safe(obj.get_description, "") or "",
        "text": text_of(obj).replace("\ufffc", "").strip(),
        "live": (safe(obj.get_attributes, {}) or {}).get("container-live", ""),
    }


def dialog_of(obj):
    at = obj
    for _ in range(40):
        at = safe(at.get_parent)
        if at is None:
            return ""
        if safe(at.get_role_name, "") in ("dialog", "alert", "file chooser"):
            return safe(at.get_name, "") or ""
    return ""


def read_top_level(document):
    """As a screen reader does when a page has loaded (it counts the page's headings, landmarks and
    links): it asks for the document's children, and the engine, which makes an accessible object
    only when asked, then has one for each, a live region at the top of the page among them."""
    for i in range(safe(document.get_child_count, 0) or 0):
        child = safe(lambda: document.get_child_at_index(i))
        if child is not None:
            safe(child.get_role_name)


def on_event(event):
    kind = event.type
    counts[kind] = counts.get(kind, 0) + 1
    if kind.startswith("document:load-complete"):
        read_top_level(event.source)
    if kind.startswith("object:state-changed:focused") and event.detail1 == 1:
        line = {"event": "focus", **described(event.source), "dialog": dialog_of(event.source)}
    elif kind.startswith("object:children-changed:add") and isinstance(event.any_data, Atspi.Accessible):
        line = {"event": "added", "where": described(event.source), **described(event.any_data)}
    else:
        return
    out.write(json.dumps(line) + "\n")


def write_counts():
    out.write(json.dumps({"event": "counts", "counts": dict(counts)}) + "\n")
    out.flush()


def mark(*_):
    write_counts()
    return GLib.SOURCE_CONTINUE


def stop(*_):
    write_counts()
    Atspi.event_quit()
    return GLib.SOURCE_REMOVE


listener = Atspi.EventListener.new(on_event)
for kind in ("object:", "window:", "focus:", "document:"):
    listener.register(kind)
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, stop)
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, mark)
out.write("ready\n")
Atspi.event_main()
