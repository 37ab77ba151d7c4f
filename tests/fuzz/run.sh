#!/usr/bin/env bash
# Builds a fuzz target (clang, libFuzzer, ASan + UBSan) into its own folder,
# replays every committed case of its corpus, then fuzzes.
#
#   tests/fuzz/run.sh                  the request path: replay, fuzz 60 s
#   tests/fuzz/run.sh 3600             replay, then fuzz for an hour
#   tests/fuzz/run.sh 0                replay the committed cases only
#   tests/fuzz/run.sh 60 body_fuzzer   another target (body_fuzzer,
#                                      manifest_fuzzer, minisign_fuzzer)
#
# The request path's cases are in corpus/, another target's in corpus_<name>/
# (its name without "_fuzzer").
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
TARGET="${2:-request_fuzzer}"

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
cmake --build "$BUILD" -j "${VANTREL_FUZZ_JOBS:-2}" --target "$TARGET"

fuzzer="$BUILD/$TARGET"
case "$TARGET" in
  request_fuzzer) cases="$HERE/corpus"; dict=(-dict="$HERE/http.dict"); max_len=24576 ;;
  body_fuzzer) cases="$HERE/corpus_body"; dict=(-dict="$HERE/json.dict"); max_len=4096 ;;
  manifest_fuzzer) cases="$HERE/corpus_manifest"; dict=(-dict="$HERE/json.dict"); max_len=8192 ;;
  minisign_fuzzer) cases="$HERE/corpus_minisign"; dict=(); max_len=2048 ;;
  *) echo "[fuzz] no target $TARGET" >&2; exit 1 ;;
esac
common=(-max_len="$max_len" -timeout=10 -rss_limit_mb=2048 "${dict[@]}"
        -artifact_prefix="$BUILD/crashes/$TARGET-")
mkdir -p "$BUILD/crashes" "$BUILD/corpus-$TARGET"

echo "[fuzz] $TARGET: replaying $(ls "$cases" | wc -l) committed cases" >&2
"$fuzzer" "${common[@]}" -runs=0 "$cases"

if [ "$SECONDS_TO_FUZZ" -gt 0 ]; then
  echo "[fuzz] $TARGET: fuzzing for $SECONDS_TO_FUZZ s" >&2
  # New inputs go to the first folder, so the committed corpus stays as is.
  "$fuzzer" "${common[@]}" -max_total_time="$SECONDS_TO_FUZZ" -print_final_stats=1 \
    "$BUILD/corpus-$TARGET" "$cases"
fi
