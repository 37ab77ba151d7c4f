#!/usr/bin/env bash
# Builds the request-path fuzz target (clang, libFuzzer, ASan + UBSan) into
# its own folder, replays every committed case in corpus/, then fuzzes.
#
#   tests/fuzz/run.sh            replay, then fuzz for 60 s
#   tests/fuzz/run.sh 3600       replay, then fuzz for an hour
#   tests/fuzz/run.sh 0          replay the committed cases only
#
# VANTREL_FUZZ_BUILD picks the build folder (default build/fuzz),
# VANTREL_FUZZ_CXX the compiler, VANTREL_FUZZ_JOBS the build jobs.
# A crash leaves its input in <build>/crashes/: add it to corpus/ (a file
# name that says what it broke) so it stays a regression case.
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
BUILD="${VANTREL_FUZZ_BUILD:-$ROOT/build/fuzz}"
CXX_BIN="${VANTREL_FUZZ_CXX:-$(command -v clang++-14 || command -v clang++ || true)}"
SECONDS_TO_FUZZ="${1:-60}"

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
cmake --build "$BUILD" -j "${VANTREL_FUZZ_JOBS:-2}"

fuzzer="$BUILD/request_fuzzer"
common=(-max_len=24576 -timeout=10 -rss_limit_mb=2048 -dict="$HERE/http.dict"
        -artifact_prefix="$BUILD/crashes/")
mkdir -p "$BUILD/crashes" "$BUILD/corpus"

echo "[fuzz] replaying $(ls "$HERE/corpus" | wc -l) committed cases" >&2
"$fuzzer" "${common[@]}" -runs=0 "$HERE/corpus"

if [ "$SECONDS_TO_FUZZ" -gt 0 ]; then
  echo "[fuzz] fuzzing for $SECONDS_TO_FUZZ s" >&2
  # New inputs go to the first folder, so the committed corpus stays as is.
  "$fuzzer" "${common[@]}" -max_total_time="$SECONDS_TO_FUZZ" -print_final_stats=1 \
    "$BUILD/corpus" "$HERE/corpus"
fi
