#!/usr/bin/env bash
# Builds the dsx fuzz target with clang and runs it for the given number of
# seconds (default 300) on a corpus started from our fixture programs.
# Crashing inputs land in fuzz/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-300}
jobs=${2:-4}
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DKV_FUZZ=ON -DKV_SANITIZE=ON -DKV_TESTS=OFF >/dev/null
cmake --build build-fuzz --target dsx_fuzz
corpus=build-fuzz/corpus
mkdir -p "$corpus" fuzz/crashes
for src in tests/fixtures/*.asm examples/*.asm; do
  name=$(basename "${src%.asm}")
  if grep -q '^format MZ' "$src"; then
    fasm "$src" "$corpus/$name.bin" >/dev/null 2>&1 || true
  else
    nasm -f bin -o "$corpus/$name.bin" "$src" 2>/dev/null || true
  fi
done
cd build-fuzz
ASAN_OPTIONS=detect_leaks=0 ./fuzz/dsx_fuzz -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 \
  -dict=../fuzz/mz.dict -artifact_prefix=../fuzz/crashes/ -jobs="$jobs" -workers="$jobs" corpus
