#!/bin/sh
# Runs a GUI test binary on a private session bus and a private X display.
# No accessibility bus: it only adds noise and start-up time here.
export NO_AT_BRIDGE=1
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1024x768x24" "$@"
