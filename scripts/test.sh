#!/usr/bin/env bash
# Builds the suite twice (plain, and with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test in both builds.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
for cfg in build:OFF build-asan:ON; do
  dir=${cfg%%:*}
  san=${cfg##*:}
  cmake -S . -B "$dir" -G Ninja -DKV_SANITIZE="$san" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== tests in $dir (sanitizers $san)"
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done
