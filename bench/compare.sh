#!/usr/bin/env bash
# Times dsx (3 passes, .ASM and .LST) against ndisasm -b 16 on the same
# files, from a few KB to a multi-segment EXE of several hundred KB, and
# prints the ratio dsx / ndisasm and dsx's peak memory for each input.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_TESTS=OFF >/dev/null
cmake --build build-bench --target dsx >/dev/null
dsx=build-bench/src/apps/dsx
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runs=${RUNS:-5}

# Best wall time of $runs runs of a command, in seconds.
best() {
  local best=999999 t
  for _ in $(seq "$runs"); do
    t=$( { /usr/bin/time -f '%e' "$@" >/dev/null 2>/dev/null; } 2>&1 | tail -1 )
    best=$(python3 -c "print(min($best, $t))")
  done
  echo "$best"
}

peak_kb() { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1; }

printf '%-22s %8s %10s %10s %10s %8s %10s\n' input KB dsx_asm_s dsx_lst_s ndisasm_s ratio peak_MB
for kb in 4 16 64 128 256 512; do
  f=$work/gen$kb.exe
  python3 bench/gen_exe.py "$f" "$kb"
  size=$(( $(stat -c %s "$f") / 1024 ))
  ta=$(best "$dsx" -p3 -a -o "$work/o.asm" "$f")
  tl=$(best "$dsx" -p3 -t -o "$work/o.lst" "$f")
  tn=$(best ndisasm -b 16 -o 0 "$f")
  mem=$(peak_kb "$dsx" -p3 -t -o "$work/o.lst" "$f")
  ratio=$(python3 -c "print(f'{max($ta,$tl)/max($tn,0.001):.2f}')")
  printf '%-22s %8d %10s %10s %10s %8s %10s\n' "gen$kb.exe" "$size" "$ta" "$tl" "$tn" "$ratio" \
    "$(python3 -c "print(f'{$mem/1024:.1f}')")"
done
