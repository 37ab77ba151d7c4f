#!/usr/bin/env bash
# usage: wait_for_build.sh [programs|web]
# Stands for a build of one `./dev test` (the CTest tests dev.native_build,
# dev.native_programs with "programs", dev.web_build with "web"): waits until
# that build has written its exit status to $VANTREL_NATIVE_BUILD_STATUS (the
# whole native build), $VANTREL_NATIVE_PROGRAMS_STATUS (the programs the
# desktop tests start, built first) or $VANTREL_WEB_BUILD_STATUS (the web
# application), and fails, with the end of its log, when the build did.
# Without the variable the tree is taken as built. ctest's TIMEOUT for the
# test is the deadline.
set -u

what="native build"
log="${VANTREL_NATIVE_BUILD_LOG:-}"
case "${1:-}" in
  programs) status_file="${VANTREL_NATIVE_PROGRAMS_STATUS:-}" ;;
  web) status_file="${VANTREL_WEB_BUILD_STATUS:-}" what="web build" log="${VANTREL_WEB_BUILD_LOG:-}" ;;
  *) status_file="${VANTREL_NATIVE_BUILD_STATUS:-}" ;;
esac
[ -n "$status_file" ] || exit 0
while [ ! -s "$status_file" ]; do sleep 1; done
status="$(head -c 16 "$status_file")"
[ "$status" = 0 ] && exit 0
echo "the $what failed (exit $status)"
if [ -n "$log" ]; then tail -n 40 "$log"; fi
exit 1
