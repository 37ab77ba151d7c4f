#!/bin/sh
# Runs a test binary on a private session bus, so each test's services are
# its own.
exec dbus-run-session -- "$@"
