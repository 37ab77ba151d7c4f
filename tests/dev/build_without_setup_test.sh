#!/usr/bin/env bash
# usage: build_without_setup_test.sh <source dir>
# `./dev build` in a copy of ./dev and the web application's package files:
# with the web packages absent or installed for another lock file it stops at
# once with one line naming `./dev setup`; with them installed it goes on to
# the web build (a recording npm stands in for the real one).
set -uo pipefail

source_dir="$1"
work="$(mktemp -d "${TMPDIR:-/tmp}/vantrel-dev-test-XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0

# A checkout copy holding what the check reads, and an npm that only records.
fresh_copy() {
  rm -rf "$work/copy"
  mkdir -p "$work/copy/web" "$work/bin"
  cp "$source_dir/dev" "$work/copy/dev"
  cp "$source_dir/web/package.json" "$source_dir/web/package-lock.json" "$work/copy/web/"
  printf '#!/bin/sh\necho "npm $*" >> "%s/npm.log"\nexit 3\n' "$work" > "$work/bin/npm"
  chmod +x "$work/bin/npm"
  rm -f "$work/npm.log"
}

install_web_packages_for() {
  mkdir -p "$work/copy/web/node_modules"
  printf '%s\n' "$1" > "$work/copy/web/node_modules/.vantrel-lock-hash"
}

check() {
  local name="$1" expect="$2"
  PATH="$work/bin:$PATH" VANTREL_BUILD_DIR="$work/copy/build" \
    "$work/copy/dev" build > "$work/out" 2> "$work/err"
  local status=$? lines
  lines="$(wc -l < "$work/err")"
  case "$expect" in
    stops)
      if [ "$status" -eq 0 ] || [ "$lines" -ne 1 ] || ! grep -q './dev setup' "$work/err" ||
         ! grep -q 'web/node_modules' "$work/err" || [ -e "$work/npm.log" ] ||
         [ -e "$work/copy/build" ]; then
        echo "FAIL $name: status $status, $lines line(s) on stderr:"; cat "$work/err"
        failures=$((failures + 1))
        return
      fi ;;
    goes_on)
      if ! grep -q '^npm run --silent build$' "$work/npm.log" 2>/dev/null ||
         grep -q './dev setup' "$work/err"; then
        echo "FAIL $name: the web build did not start:"; cat "$work/err"
        failures=$((failures + 1))
        return
      fi ;;
  esac
  echo "ok $name"
}

lock_hash="$(sha256sum "$source_dir/web/package-lock.json" | cut -d' ' -f1)"

fresh_copy
check "no web packages" stops

fresh_copy
install_web_packages_for "0000"
check "web packages of an older lock file" stops

fresh_copy
install_web_packages_for "$lock_hash"
check "web packages installed" goes_on

[ "$failures" -eq 0 ]
