#!/usr/bin/env bash
# Builds a fuzz target with clang and runs it for the given number of
# seconds (default 300) with the given number of jobs (default 4):
#   fuzz/run.sh [SECONDS] [JOBS] [dsx_fuzz|exepack_fuzz|prxparse_fuzz|trx_fuzz]
# dsx_fuzz starts from our fixture programs and the packed seeds;
# exepack_fuzz (the unpacker alone; an input is CS, then the load image)
# from the packed seeds and, when KV_DOS_PROGRAMS is set, the real packed
# program. prxparse_fuzz (a listing) and trx_fuzz (the ".GLB" length, the
# ".GLB" and the ".COD" bytes) start from what dsx and prxparse write for
# the samples, the fixtures and the real programs, cut to 64 KB.
# Crashing inputs land in fuzz/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-300}
jobs=${2:-4}
target=${3:-dsx_fuzz}
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DKV_FUZZ=ON -DKV_SANITIZE=ON -DKV_TESTS=OFF >/dev/null
cmake --build build-fuzz --target "$target"
corpus=build-fuzz/corpus-$target
max_len=()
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
corpus_dir, packed_files = sys.argv[1], sys.argv[2:]
for packed in packed_files:
    d = open(packed, 'rb').read()
    lastpage, pages, _, hsize = struct.unpack_from('<4H', d, 2)
    cs = struct.unpack_from('<H', d, 22)[0]
    end = (pages - 1) * 512 + (lastpage or 512)
    seed_file = os.path.join(corpus_dir, 'unpacker-' + os.path.basename(packed))
    open(seed_file, 'wb').write(struct.pack('<H', cs) + d[hsize * 16:end])
PY
  cp tests/fixtures/fuzz/exepack/* "$corpus/"
elif [ "$target" = prxparse_fuzz ] || [ "$target" = trx_fuzz ]; then
  dict=fuzz/listing.dict
  [ "$target" = trx_fuzz ] && dict=
  max_len=(-max_len=65536)
  cmake --build build-fuzz --target dsx prxparse_app
  seeds=build-fuzz/seeds-pipeline
  mkdir -p "$seeds"
  progs=(examples/*.com examples/*.exe)
  for src in tests/fixtures/*.asm; do
    name=$(basename "${src%.asm}")
    if grep -q '^format MZ' "$src"; then out=$seeds/$name.exe; fasm "$src" "$out" >/dev/null 2>&1 || continue
    else out=$seeds/$name.com; nasm -f bin -o "$out" "$src" 2>/dev/null || continue; fi
    progs+=("$out")
  done
  if [ -n "${KV_DOS_PROGRAMS:-}" ]; then progs+=("$KV_DOS_PROGRAMS"/*/*.[CcEe][OoXx][MmEe]); fi
  for prog in "${progs[@]}"; do
    name=$(basename "$prog"); name=${name%.*}_$(basename "$(dirname "$prog")")
    ASAN_OPTIONS=detect_leaks=0 build-fuzz/src/apps/dsx -a -o "$seeds/$name.ASM" "$prog" >/dev/null 2>&1 || continue
    ASAN_OPTIONS=detect_leaks=0 build-fuzz/src/apps/prxparse "$seeds/$name" >/dev/null 2>&1 || true
  done
  python3 - "$target" "$corpus" "$seeds" <<'PY'
import glob, os, struct, sys
target, corpus, seeds = sys.argv[1:]
limit = 65536
for asm in glob.glob(os.path.join(seeds, '*.ASM')):
    base = asm[:-4]
    name = os.path.join(corpus, os.path.basename(base))
    if target == 'prxparse_fuzz':
        text = open(asm, 'rb').read()
        if len(text) > limit:
            text = text[:text.rfind(b'\n', 0, limit) + 1]
        open(name + '.asm', 'wb').write(text)
    elif os.path.exists(base + '.glb') and os.path.exists(base + '.cod'):
        glb = open(base + '.glb', 'rb').read()[:0x7FFF]
        cod = open(base + '.cod', 'rb').read()
        room = (limit - 2 - len(glb)) // 15 * 15
        cod = cod[:max(room, 0)]
        for flag, tag in ((0, ''), (0x8000, '-a')):
            open(name + tag + '.in', 'wb').write(struct.pack('<H', len(glb) | flag) + glb + cod)
PY
  for f in tests/fixtures/fuzz/"${target%_fuzz}"/*; do [ -f "$f" ] && cp "$f" "$corpus/"; done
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
ASAN_OPTIONS=detect_leaks=0 "../fuzz/$target" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 "${max_len[@]}" \
  ${dict:+-dict="../../$dict"} -artifact_prefix=../../fuzz/crashes/ -jobs="$jobs" -workers="$jobs" "../corpus-$target"
