#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan + UBSan) into their own
# folder, replays every committed case of each, then fuzzes each in turn.
#
#   tests/fuzz/run.sh                  every target: replay, then fuzz for 60 s
#   tests/fuzz/run.sh 3600             every target for an hour
#   tests/fuzz/run.sh 0 request_path   one target: replay its committed cases only
#
# The targets are listed in targets.txt. VANTREL_FUZZ_BUILD picks the build
# folder (default build/fuzz, where ./dev build puts them), VANTREL_FUZZ_CXX
# the compiler, VANTREL_FUZZ_JOBS the build jobs; VANTREL_FUZZ_PREBUILT=1
# skips the build (the test suite, whose build made them).
# A crash leaves its input in <build>/crashes/<target>/: add it to the
# target's corpus (a file name that says what it broke) so it stays a
# regression case.
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
BUILD="${VANTREL_FUZZ_BUILD:-$ROOT/build/fuzz}"
SECONDS_TO_FUZZ="${1:-60}"
[ $# -gt 0 ] && shift
WANTED=("$@")

if [ -z "${VANTREL_FUZZ_PREBUILT:-}" ]; then
  CXX_BIN="${VANTREL_FUZZ_CXX:-$(command -v clang++-14 || command -v clang++ || true)}"
  if [ -z "$CXX_BIN" ]; then
    echo "[fuzz] no clang++ found (apt-get install clang libclang-rt-14-dev)" >&2
    exit 1
  fi
  launcher=()
  if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
  if [ ! -f "$BUILD/build.ninja" ]; then
    cmake -S "$HERE/standalone" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_COMPILER="$CXX_BIN" "${launcher[@]}" >/dev/null
  fi
  cmake --build "$BUILD" ${VANTREL_FUZZ_JOBS:+-j "$VANTREL_FUZZ_JOBS"}
fi

fuzz_one() {
  local name="$1" binary="$2" corpus="$HERE/$3" dict="$4"
  local fuzzer="$BUILD/$binary" out="$BUILD/out/$name"
  if [ ! -x "$fuzzer" ]; then
    echo "[fuzz] $name: no $fuzzer; build it first (./dev build)" >&2
    return 1
  fi
  local common=(-max_len=24576 -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$BUILD/crashes/$name/")
  [ "$dict" = - ] || common+=(-dict="$HERE/$dict")
  mkdir -p "$BUILD/crashes/$name" "$out"

  echo "[fuzz] $name: replaying $(ls "$corpus" | wc -l) committed cases" >&2
  "$fuzzer" "${common[@]}" -runs=0 "$corpus" </dev/null
  if [ "$SECONDS_TO_FUZZ" -gt 0 ]; then
    echo "[fuzz] $name: fuzzing for $SECONDS_TO_FUZZ s" >&2
    # New inputs go to the first folder, so the committed corpus stays as is.
    "$fuzzer" "${common[@]}" -max_total_time="$SECONDS_TO_FUZZ" -print_final_stats=1 "$out" "$corpus" </dev/null
  fi
}

found=0
while read -r name binary corpus dict; do
  case "$name" in '' | '#'*) continue ;; esac
  if [ "${#WANTED[@]}" -gt 0 ] && [[ ! " ${WANTED[*]} " == *" $name "* ]]; then continue; fi
  found=$((found + 1))
  fuzz_one "$name" "$binary" "$corpus" "$dict"
done < "$HERE/targets.txt"

if [ "$found" -eq 0 ]; then
  echo "[fuzz] no target named ${WANTED[*]} in targets.txt" >&2
  exit 1
fi
