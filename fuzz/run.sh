#!/usr/bin/env bash
# Builds a fuzz target with clang and runs it for the given number of
# seconds (default 300) with the given number of jobs (default 4):
#   fuzz/run.sh [SECONDS] [JOBS] [dsx_fuzz|exepack_fuzz]
# dsx_fuzz starts from our fixture programs and the packed seeds;
# exepack_fuzz (the unpacker alone; an input is CS, then the load image)
# from the packed seeds and, when KV_DOS_PROGRAMS is set, the real packed
# program. Crashing inputs land in fuzz/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-300}
jobs=${2:-4}
target=${3:-dsx_fuzz}
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DKV_FUZZ=ON -DKV_SANITIZE=ON -DKV_TESTS=OFF >/dev/null
cmake --build build-fuzz --target "$target"
corpus=build-fuzz/corpus-$target
mkdir -p "$corpus" fuzz/crashes
packed=(fuzz/seeds/exepack/*.exe)
if [ -n "${KV_DOS_PROGRAMS:-}" ] && [ -f "$KV_DOS_PROGRAMS/v4.0/EXEPACK.EXE" ]; then
  packed+=("$KV_DOS_PROGRAMS/v4.0/EXEPACK.EXE")
fi
if [ "$target" = exepack_fuzz ]; then
  dict=fuzz/exepack.dict
  # The unpacker's input form of each packed file: CS, then the load image.
  python3 - "$corpus" "${packed[@]}" <<'PY'
import os, struct, sys
for path in sys.argv[2:]:
    d = open(path, 'rb').read()
    lastpage, pages, _, hsize = struct.unpack_from('<4H', d, 2)
    cs = struct.unpack_from('<H', d, 22)[0]
    end = (pages - 1) * 512 + (lastpage or 512)
    name = os.path.join(sys.argv[1], os.path.basename(path) + '.seed')
    open(name, 'wb').write(struct.pack('<H', cs) + d[hsize * 16:end])
PY
  cp tests/fixtures/fuzz/exepack/* "$corpus/"
else
  dict=fuzz/mz.dict
  for src in tests/fixtures/*.asm examples/*.asm; do
    name=$(basename "${src%.asm}")
    if grep -q '^format MZ' "$src"; then
      fasm "$src" "$corpus/$name.bin" >/dev/null 2>&1 || true
    else
      nasm -f bin -o "$corpus/$name.bin" "$src" 2>/dev/null || true
    fi
  done
  cp "${packed[@]}" "$corpus/"
fi
# Each target runs in its own folder, which keeps its fuzz-N.log files.
mkdir -p "build-fuzz/run-$target"
cd "build-fuzz/run-$target"
ASAN_OPTIONS=detect_leaks=0 "../fuzz/$target" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 \
  -dict="../../$dict" -artifact_prefix=../../fuzz/crashes/ -jobs="$jobs" -workers="$jobs" "../corpus-$target"
