# Shared by the proxy benchmarks (sourced): tools, the shell under test with
# a home whose discovery files name the upstream, and the ratio summary.

need_tools() {  # installs what the benchmark needs from Debian when missing
  local missing=() tool pkg
  for tool in "$@"; do
    # Only the benchmarks need these, so ./dev setup leaves them out.
    case "$tool" in nginx) pkg=nginx-light ;; *) pkg=$tool ;; esac
    command -v "$tool" >/dev/null || missing+=("$pkg")
  done
  [ "${#missing[@]}" -eq 0 ] && return 0
  local sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# SERVER_CPUS=<taskset list> pins the servers (nginx, the shell, the echo
# upstream), CLIENT_CPUS the load (wrk, curl, the echo client): fewer
# migrations on a shared machine. Unset: no pinning. Prefixes, not
# functions, so that $! is the server's own pid.
on_servers=()
on_clients=()
[ -n "${SERVER_CPUS:-}" ] && on_servers=(taskset -c "$SERVER_CPUS")
[ -n "${CLIENT_CPUS:-}" ] && on_clients=(taskset -c "$CLIENT_CPUS")

# home directory upstream-port pid-that-lives: the discovery files the shell
# reads on every proxied request.
write_discovery() {
  mkdir -p "$1"
  printf '{"url":"http://127.0.0.1:%s","pid":%s,"version":"bench"}' "$2" "$3" > "$1/supervisor.json"
  printf 'bench-token\n' > "$1/token"
}

# BEFORE=<an earlier vantrel_proxy_bench_server> adds that build as one more
# contestant, "before", so that before and after are measured in one run.
start_shell() {  # name home loops [binary] -> sets <name>_port, <name>_cookie, <name>_pid
  "${on_servers[@]}" "${4:-$build/bench/vantrel_proxy_bench_server}" "$2" "$3" > "$work/$1.out" &
  local pid=$!
  for _ in $(seq 50); do grep -q port= "$work/$1.out" 2>/dev/null && break; sleep 0.1; done
  local port_field cookie_field
  read -r port_field cookie_field < "$work/$1.out"
  printf -v "${1}_port" '%s' "${port_field#port=}"
  printf -v "${1}_cookie" '%s' "${cookie_field#cookie=}"
  printf -v "${1}_pid" '%s' "$pid"
}

# CPU time (user + system) of processes in clock ticks.
cpu_ticks() {
  local total=0 pid
  for pid in "$@"; do
    total=$(( total + $(awk '{print $14 + $15}' "/proc/$pid/stat") ))
  done
  echo "$total"
}

# The master and workers of the nginx whose pid file is $1.
nginx_pids() { local m; m=$(cat "$1"); echo "$m $(pgrep -P "$m" | tr '\n' ' ')"; }

# stdin: "<label> <value>" lines (a label without blanks); prints
# min / median / max per label.
spread() {
  sort -k1,1 -k2,2g | awk '
    function flush() { if (c) { m = (c % 2) ? v[(c + 1) / 2] : (v[c / 2] + v[c / 2 + 1]) / 2;
                       printf "  %-28s %8.3f / %8.3f / %8.3f  (min / median / max of %d)\n", k, v[1], m, v[c], c } }
    $1 != k { flush(); k = $1; c = 0 }
    { v[++c] = $2 }
    END { flush() }'
}

rotate() {  # round names... : the names turned left by round
  local r=$1; shift
  local names=("$@") n=$# i
  for ((i = 0; i < n; i++)); do printf '%s ' "${names[$(( (i + r) % n ))]}"; done
}
