#!/bin/sh
# Runs a GUI test binary on a private session bus and a private X display
# (a display number nobody else on the machine holds; see private_display.py).
# No accessibility bus: it only adds noise and start-up time here.
export NO_AT_BRIDGE=1
exec dbus-run-session -- /usr/bin/python3 "$(dirname "$0")/../gui/private_display.py" \
  --screen 1024x768x24 -- "$@"
