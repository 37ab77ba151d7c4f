#!/usr/bin/env bash
# Requests per second and latency for one small asset on keep-alive
# connections: the shell's loopback server against nginx serving the same
# file on the same machine in the same run, at 1, 16 and 256 connections.
# Prints both and their ratio, and the server's memory at 256 connections.
#
#   bench/http.sh [build folder, default build]
#
# VANTREL_BENCH_THREADS (default 4) sets the server's worker threads and
# nginx's worker processes; VANTREL_BENCH_SECONDS (default 10) each run.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$(cd "${1:-$ROOT/build}" && pwd)"
THREADS="${VANTREL_BENCH_THREADS:-4}"
DURATION="${VANTREL_BENCH_SECONDS:-10}"
ASSET="assets/index-Ab12Cd34.js"

server_bin="$BUILD/bench/vantrel_bench_server"
[ -x "$server_bin" ] || { echo "build $server_bin first (cmake --build $BUILD --target vantrel_bench_server)" >&2; exit 1; }
command -v wrk >/dev/null && command -v nginx >/dev/null || { echo "needs wrk and nginx" >&2; exit 1; }

work="$(mktemp -d)"
server_pid="" nginx_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$server_bin" "$THREADS" > "$work/server.out" &
server_pid=$!
for _ in $(seq 50); do [ -s "$work/server.out" ] && break; sleep 0.1; done
read -r port_field cookie_field < "$work/server.out"
server_port="${port_field#port=}"
cookie="${cookie_field#cookie=}"

nginx_port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
mkdir -p "$work/www/assets" "$work/logs"
cp "$ROOT/tests/context/fixture-dist/$ASSET" "$work/www/$ASSET"
chmod -R a+rX "$work"
cat > "$work/nginx.conf" <<CONF
worker_processes $THREADS;
daemon off;
pid $work/nginx.pid;
error_log $work/logs/error.log;
events { worker_connections 4096; }
http {
  access_log off;
  keepalive_requests 100000000;
  types { text/javascript js; }
  server { listen 127.0.0.1:$nginx_port; root $work/www; }
}
CONF
nginx -p "$work" -c "$work/nginx.conf" &
nginx_pid=$!
sleep 0.5

# One wrk run: prints "requests/s avg-latency p99-latency".
measure() {
  local url="$1" connections="$2" wrk_threads out
  wrk_threads=$(( connections < THREADS ? connections : THREADS ))
  out="$(wrk -t "$wrk_threads" -c "$connections" -d "${DURATION}s" --latency \
    -H "Cookie: $cookie" "$url")"
  if echo "$out" | grep -q "Non-2xx"; then echo "non-2xx answers from $url" >&2; exit 1; fi
  local rps avg p99
  rps="$(echo "$out" | awk '/^Requests\/sec:/ {print $2}')"
  avg="$(echo "$out" | awk '/^ *Latency / {print $2; exit}')"
  p99="$(echo "$out" | awk '$1 == "99%" {print $2}')"
  echo "$rps $avg $p99"
}

rss() { awk -v key="$1:" '$1 == key {print $2 " " $3}' "/proc/$server_pid/status"; }

printf '%-6s %14s %10s %10s   %14s %10s %10s   %s\n' conns "shell req/s" avg p99 "nginx req/s" avg p99 ratio
for connections in 1 16 256; do
  if [ "$connections" -eq 256 ]; then
    ( sleep "$(( DURATION / 2 ))"; rss VmRSS > "$work/rss-at-256" ) &
    sampler_pid=$!
  fi
  read -r s_rps s_avg s_p99 < <(measure "http://127.0.0.1:$server_port/$ASSET" "$connections")
  read -r n_rps n_avg n_p99 < <(measure "http://127.0.0.1:$nginx_port/$ASSET" "$connections")
  ratio="$(awk -v a="$s_rps" -v b="$n_rps" 'BEGIN { printf "%.2f", a / b }')"
  printf '%-6s %14s %10s %10s   %14s %10s %10s   %s\n' \
    "$connections" "$s_rps" "$s_avg" "$s_p99" "$n_rps" "$n_avg" "$n_p99" "$ratio"
done
wait "$sampler_pid"
echo "server memory: $(cat "$work/rss-at-256") resident during the 256-connection run, peak $(rss VmHWM)"
