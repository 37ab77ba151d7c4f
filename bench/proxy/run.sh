#!/usr/bin/env bash
# A small JSON GET through the shell's reverse proxy, direct to the upstream,
# and through nginx as an equivalent proxy (a fresh upstream connection per
# request), with wrk at 1, 16 and 256 connections. Run by hand:
#   bench/proxy/run.sh <build dir> [seconds per run, default 5]
set -euo pipefail
build=${1:?build dir}
seconds=${2:-5}
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; [ -f "$work/nginx.pid" ] && kill "$(cat "$work/nginx.pid")" 2>/dev/null; rm -rf "$work"' EXIT

upstream=18181
nginx_proxy=18182
mkdir -p "$work/logs"
cat > "$work/nginx.conf" <<CONF
worker_processes 2;
pid $work/nginx.pid;
error_log $work/logs/error.log;
events { worker_connections 4096; }
http {
  access_log off;
  server {
    listen 127.0.0.1:$upstream;
    location / { default_type application/json; return 200 '{"tasks":[]}'; }
  }
  server {
    listen 127.0.0.1:$nginx_proxy;
    location / {
      proxy_http_version 1.1;
      proxy_set_header Host 127.0.0.1:$upstream;
      proxy_set_header Authorization "Bearer bench-token";
      proxy_set_header Cookie "";
      proxy_pass http://127.0.0.1:$upstream;
    }
  }
}
CONF
nginx -p "$work" -c "$work/nginx.conf"
"$build/bench/vantrel_proxy_bench_server" "$upstream" 4 > "$work/shell.out" &
for _ in $(seq 50); do grep -q port= "$work/shell.out" 2>/dev/null && break; sleep 0.1; done
read -r port_field cookie_field < "$work/shell.out"
shell_port=${port_field#port=}
cookie=${cookie_field#cookie=}

run() {  # name url connections [extra header]
  local threads=$(( $3 < 4 ? $3 : 4 ))
  local out
  if [ -n "${4:-}" ]; then
    out=$(wrk -t"$threads" -c"$3" -d"${seconds}s" --latency -H "$4" "$2")
  else
    out=$(wrk -t"$threads" -c"$3" -d"${seconds}s" --latency "$2")
  fi
  printf '%-8s c=%-4s %12s req/s   p99 %s\n' "$1" "$3" \
    "$(awk '/Requests\/sec/ {print $2}' <<<"$out")" "$(awk '$1=="99%" {print $2}' <<<"$out")"
}

for c in 1 16 256; do
  run direct "http://127.0.0.1:$upstream/api/v1/tasks" "$c"
  run nginx "http://127.0.0.1:$nginx_proxy/api/v1/tasks" "$c"
  run shell "http://127.0.0.1:$shell_port/api/v1/tasks" "$c" "Cookie: $cookie"
done
