#!/usr/bin/env bash
# The shell's own costs in one run: the proxy (small GET against nginx, with
# syscalls and loop wake-ups per request), the stream and the bridge against
# a direct connection, then start-up and memory against a bare WebKitGTK
# window. Each part alternates its contestants round by round and prints
# min / median / max of its ratios. Run by hand; say the machine's load
# (uptime, printed first and last) with the figures.
#   bench/run_all.sh <build dir> [seconds per proxy run, default 5] [rounds, default 5]
# BEFORE=<an earlier build's bench/vantrel_proxy_bench_server> measures that
# build alongside, as "before"; BEFORE_SHELL=<an earlier vantrel-desktop> does
# the same for start-up and memory. Start-up needs xvfb-run, dbus-run-session and
# openbox; it is skipped when any is missing. SERVER_CPUS and CLIENT_CPUS
# (taskset lists) pin the proxy and stream contestants and their load; the
# proxy part also counts user-space instructions per request under callgrind
# (NO_CALLGRIND=1 skips it).
set -euo pipefail
build=$(cd "${1:?build dir}" && pwd)
seconds=${2:-5}
rounds=${3:-5}
here=$(cd "$(dirname "$0")" && pwd)
uptime
"$here/proxy/run.sh" "$build" "$seconds" "$rounds"
"$here/proxy/stream.sh" "$build" "$(( rounds < 3 ? rounds : 3 ))"
if command -v xvfb-run >/dev/null && command -v dbus-run-session >/dev/null &&
   command -v openbox >/dev/null && [ -x "$build/vantrel-desktop" ]; then
  echo "== start-up and memory"
  xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- \
    "$here/shell_start/run_bench.py" "$build" "$(( rounds < 5 ? 5 : rounds ))"
else
  echo "== start-up skipped: needs xvfb-run, dbus-run-session, openbox and $build/vantrel-desktop"
fi
uptime
