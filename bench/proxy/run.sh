#!/usr/bin/env bash
# A small JSON GET three ways, side by side: direct to the upstream (an nginx
# that answers by itself), through a separate nginx reverse proxy (as many
# workers as the shell has event loops, a fresh upstream connection per
# request, no upstream keep-alive) and through the shell's reverse proxy,
# which finds the upstream through the discovery files of a home directory
# as the shell does. wrk at 1, 16 and 256 connections, several rounds with
# the order turned each round; then syscalls per request (strace -c over a
# fixed number of requests at one connection). Run by hand:
#   bench/proxy/run.sh <build dir> [seconds per run, default 5] [rounds, default 5]
set -euo pipefail
build=$(cd "${1:?build dir}" && pwd)
seconds=${2:-5}
rounds=${3:-5}
loops=${LOOPS:-4}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
need_tools nginx wrk strace
work=$(mktemp -d)
chmod 755 "$work"
trap 'kill $(jobs -p) 2>/dev/null; for p in "$work"/*.pid; do [ -f "$p" ] && kill "$(cat "$p")" 2>/dev/null; done; rm -rf "$work"' EXIT

upstream=18181
nginx_proxy=18182
mkdir -p "$work/logs"
cat > "$work/upstream.conf" <<CONF
worker_processes $loops;
pid $work/upstream.pid;
error_log $work/logs/upstream.log;
events { worker_connections 4096; }
http {
  access_log off;
  server {
    listen 127.0.0.1:$upstream backlog=4096;
    location / { default_type application/json; return 200 '{"tasks":[]}'; }
  }
}
CONF
# What the shell does: the page's cookie and credentials replaced, a fresh
# upstream connection per request ("connection: close" upstream).
cat > "$work/proxy.conf" <<CONF
worker_processes $loops;
pid $work/proxy.pid;
error_log $work/logs/proxy.log;
events { worker_connections 4096; }
http {
  access_log off;
  server {
    listen 127.0.0.1:$nginx_proxy backlog=4096;
    location / {
      proxy_http_version 1.1;
      proxy_set_header Host 127.0.0.1:$upstream;
      proxy_set_header Authorization "Bearer bench-token";
      proxy_set_header Cookie "";
      proxy_buffering off;
      proxy_pass http://127.0.0.1:$upstream;
    }
  }
}
CONF
"${on_servers[@]}" nginx -p "$work" -c "$work/upstream.conf"
"${on_servers[@]}" nginx -p "$work" -c "$work/proxy.conf"
sleep 0.3
write_discovery "$work/home" "$upstream" "$(cat "$work/upstream.pid")"
start_shell shell "$work/home" "$loops"
contestants=(direct nginx shell)
if [ -n "${BEFORE:-}" ]; then
  start_shell before "$work/home" "$loops" "$BEFORE"
  contestants+=(before)
fi

url_of() {
  case "$1" in
    direct) echo "http://127.0.0.1:$upstream/api/v1/tasks" ;;
    nginx) echo "http://127.0.0.1:$nginx_proxy/api/v1/tasks" ;;
    shell) echo "http://127.0.0.1:$shell_port/api/v1/tasks" ;;
    before) echo "http://127.0.0.1:$before_port/api/v1/tasks" ;;
  esac
}
pids_of() {
  case "$1" in
    direct) nginx_pids "$work/upstream.pid" ;;
    nginx) nginx_pids "$work/proxy.pid" ;;
    shell) echo "$shell_pid" ;;
    before) echo "$before_pid" ;;
  esac
}
to_ms() {  # wrk latency text (us, ms, s) -> ms
  awk -v t="$1" 'BEGIN { v = t + 0; if (t ~ /us$/) v /= 1000; else if (t ~ /[0-9]s$/ && t !~ /ms$/) v *= 1000; print v }'
}

run() {  # name connections -> "rps p99ms cpu_us_per_request"
  local threads=$(( $2 < 4 ? $2 : 4 )) before after out
  before=$(cpu_ticks $(pids_of "$1"))
  local cookie=$shell_cookie
  [ "$1" = before ] && cookie=$before_cookie
  out=$("${on_clients[@]}" wrk -t"$threads" -c"$2" -d"${seconds}s" --latency -H "Cookie: $cookie" "$(url_of "$1")")
  after=$(cpu_ticks $(pids_of "$1"))
  local rps p99 requests
  rps=$(awk '/Requests\/sec/ {print $2}' <<<"$out")
  p99=$(to_ms "$(awk '$1=="99%" {print $2}' <<<"$out")")
  requests=$(awk '/requests in/ {print $1}' <<<"$out")
  if grep -q "Non-2xx" <<<"$out"; then echo "$1: non-2xx replies" >&2; exit 1; fi
  awk -v r="$rps" -v p="$p99" -v t=$(( after - before )) -v n="$requests" -v hz="$(getconf CLK_TCK)" \
    'BEGIN { printf "%s %s %.1f\n", r, p, t * 1e6 / hz / n }'
}

results="$work/results"
for c in 1 16 256; do
  for r in $(seq 0 $(( rounds - 1 ))); do
    for name in $(rotate "$r" "${contestants[@]}"); do
      read -r rps p99 cpu <<<"$(run "$name" "$c")"
      printf 'c=%-4s round %s %-7s %10.0f req/s  p99 %8.2f ms  cpu %7.1f us/req\n' "$c" "$r" "$name" "$rps" "$p99" "$cpu"
      echo "$c $r $name $rps $p99 $cpu" >> "$results"
    done
  done
done

echo
echo "== ratios per round (min / median / max)"
for c in 1 16 256; do
  echo "c=$c"
  awk -v c="$c" '$1 == c { k = $2 SUBSEP $3; rps[k] = $4; p99[k] = $5; cpu[k] = $6; round[$2] = 1 }
    END { for (r in round) {
      s = r SUBSEP "shell"; n = r SUBSEP "nginx"; d = r SUBSEP "direct";
      print "req/s_shell/nginx", rps[s] / rps[n];
      print "req/s_shell/direct", rps[s] / rps[d];
      print "p99_shell/nginx", p99[s] / p99[n];
      print "cpu/req_shell/nginx", cpu[s] / cpu[n];
      b = r SUBSEP "before";
      if (b in rps) {
        print "req/s_before/nginx", rps[b] / rps[n];
        print "p99_before/nginx", p99[b] / p99[n];
        print "req/s_shell/before", rps[s] / rps[b] } } }' "$results" | spread
done

echo
echo "== syscalls and loop wake-ups (epoll_wait) per request (strace -c -f, ${STRACE_REQUESTS:=1000} requests at one connection)"
cat > "$work/count.lua" <<LUA
local n = 0
function response() n = n + 1; if n >= $STRACE_REQUESTS then wrk.thread:stop() end end
LUA
for name in "${contestants[@]}"; do
  args=()
  for p in $(pids_of "$name"); do args+=(-p "$p"); done
  strace -c -f -o "$work/strace.$name" "${args[@]}" 2>/dev/null &
  tracer=$!
  sleep 0.5
  cookie=$shell_cookie
  [ "$name" = before ] && cookie=$before_cookie
  # wrk stops sending at the count but waits out its duration.
  done_requests=$("${on_clients[@]}" wrk -t1 -c1 -d10s -s "$work/count.lua" -H "Cookie: $cookie" "$(url_of "$name")" |
                  awk '/requests in/ {print $1}')
  sleep 0.3
  kill -INT "$tracer"; wait "$tracer" 2>/dev/null || true
  calls=$(awk '$NF == "total" {print $4}' "$work/strace.$name")
  wakes=$(awk '$NF == "epoll_wait" || $NF == "epoll_pwait" {n += $4} END {print n + 0}' "$work/strace.$name")
  awk -v n="$name" -v c="$calls" -v w="$wakes" -v r="$done_requests" \
    'BEGIN { printf "  %-7s %6.1f syscalls/request  %5.2f wake-ups/request (%d requests)\n", n, c / r, w / r, r }'
  if [ -n "${VERBOSE:-}" ]; then head -25 "$work/strace.$name"; fi
done

# Instructions are what wall time is too noisy to show on a shared machine.
# This machine's CPUs give no hardware counters to perf, so valgrind counts
# the user-space instructions of one request path: each contestant alone in
# a process of its own (nginx with one process, the shell with one loop),
# zeroed after a warm-up, CALLGRIND_REQUESTS requests at one connection.
# The kernel's share is not in it (see the syscall counts above).
if command -v valgrind >/dev/null && command -v callgrind_control >/dev/null && [ -z "${NO_CALLGRIND:-}" ]; then
  echo
  echo "== user-space instructions per request (callgrind, ${CALLGRIND_REQUESTS:=2000} requests at one connection)"
  cat > "$work/count_cg.lua" <<LUA
local n = 0
function response() n = n + 1; if n >= $CALLGRIND_REQUESTS then wrk.thread:stop() end end
LUA
  cg_nginx=18183
  cat > "$work/cg-nginx.conf" <<CONF
master_process off;
daemon off;
worker_processes 1;
pid $work/cg-nginx.pid;
error_log $work/logs/cg-nginx.log;
events { worker_connections 1024; }
http {
  access_log off;
  server {
    listen 127.0.0.1:$cg_nginx;
    location / {
      proxy_http_version 1.1;
      proxy_set_header Host 127.0.0.1:$upstream;
      proxy_set_header Authorization "Bearer bench-token";
      proxy_set_header Cookie "";
      proxy_buffering off;
      proxy_pass http://127.0.0.1:$upstream;
    }
  }
}
CONF
  cg_names=(nginx shell)
  [ -n "${BEFORE:-}" ] && cg_names+=(before)
  for name in "${cg_names[@]}"; do
    out="$work/cg.$name"
    case "$name" in
      nginx) valgrind --tool=callgrind --callgrind-out-file="$out.%p" nginx -p "$work" -c "$work/cg-nginx.conf" \
               2>"$work/cg.$name.log" &
             cg_url="http://127.0.0.1:$cg_nginx/api/v1/tasks"; cg_cookie="" ;;
      *) bin=$build/bench/vantrel_proxy_bench_server
         [ "$name" = before ] && bin=$BEFORE
         valgrind --tool=callgrind --callgrind-out-file="$out.%p" "$bin" "$work/home" 1 > "$work/cg.$name.out" \
           2>"$work/cg.$name.log" &
         for _ in $(seq 300); do grep -q port= "$work/cg.$name.out" 2>/dev/null && break; sleep 0.1; done
         read -r port_field cookie_field < "$work/cg.$name.out"
         cg_url="http://127.0.0.1:${port_field#port=}/api/v1/tasks"; cg_cookie=${cookie_field#cookie=} ;;
    esac
    grinder=$!
    for _ in $(seq 300); do curl -s -o /dev/null -H "Cookie: $cg_cookie" "$cg_url" && break; sleep 0.1; done
    wrk -t1 -c1 -d2s -H "Cookie: $cg_cookie" "$cg_url" >/dev/null  # warm-up
    callgrind_control -z "$grinder" >/dev/null 2>&1
    done_requests=$(wrk -t1 -c1 -d30s -s "$work/count_cg.lua" -H "Cookie: $cg_cookie" "$cg_url" |
                    awk '/requests in/ {print $1}')
    callgrind_control -d "$grinder" >/dev/null 2>&1
    kill "$grinder"; wait "$grinder" 2>/dev/null || true
    # The first dump part holds what came after the zeroing.
    dump=$(ls -1 "$out".*.1 2>/dev/null | head -1)
    awk -v n="$name" -v r="$done_requests" '/^summary:|^totals:/ { t = $2 }
      END { printf "  %-7s %8.0f instructions/request (%d requests)\n", n, t / r, r }' "$dump"
  done
fi
