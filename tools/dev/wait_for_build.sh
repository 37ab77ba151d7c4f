#!/usr/bin/env bash
# usage: wait_for_build.sh [programs]
# Stands for the native build of one `./dev test` (the CTest tests
# dev.native_build and, with "programs", dev.native_programs): waits until
# that build has written its exit status to $VANTREL_NATIVE_BUILD_STATUS (the
# whole build) or $VANTREL_NATIVE_PROGRAMS_STATUS (the programs the desktop
# tests start, built first), and fails, with the end of its log, when the
# build did. Without the variable the tree is taken as built. ctest's TIMEOUT
# for the test is the deadline.
set -u

if [ "${1:-}" = programs ]; then
  status_file="${VANTREL_NATIVE_PROGRAMS_STATUS:-}"
else
  status_file="${VANTREL_NATIVE_BUILD_STATUS:-}"
fi
[ -n "$status_file" ] || exit 0
while [ ! -s "$status_file" ]; do sleep 1; done
status="$(head -c 16 "$status_file")"
[ "$status" = 0 ] && exit 0
echo "the native build failed (exit $status)"
if [ -n "${VANTREL_NATIVE_BUILD_LOG:-}" ]; then tail -n 40 "$VANTREL_NATIVE_BUILD_LOG"; fi
exit 1
