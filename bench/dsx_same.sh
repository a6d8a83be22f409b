#!/bin/sh
# Lists every input with two dsx binaries and compares the listings byte for
# byte: the real programs (KV_DOS_PROGRAMS), examples/, the test fixtures
# (assembled here with nasm, fasm and bcc), the exepack fuzz corpus and the
# generated bench inputs, each in both formats and with several option sets.
# Usage: bench/dsx_same.sh OLD_DSX NEW_DSX [WORK_DIR]
set -u
old=$1 new=$2
here=$(cd "$(dirname "$0")/.." && pwd)
work=${3:-$(mktemp -d)}
mkdir -p "$work/in" "$work/out"
export SOURCE_DATE_EPOCH=0
inputs=$work/inputs
: >"$inputs"
if [ -n "${KV_DOS_PROGRAMS:-}" ]; then
    find "$KV_DOS_PROGRAMS" -type f \( -iname '*.com' -o -iname '*.exe' \) >>"$inputs"
fi
find "$here/examples" -type f \( -name '*.com' -o -name '*.exe' \) >>"$inputs"
for f in "$here"/tests/fixtures/*.asm; do
    b=$(basename "$f" .asm)
    if head -5 "$f" | grep -q '^format MZ'; then
        fasm "$f" "$work/in/$b.exe" >/dev/null 2>&1 && echo "$work/in/$b.exe" >>"$inputs"
    else
        nasm -f bin -o "$work/in/$b.com" "$f" 2>/dev/null && echo "$work/in/$b.com" >>"$inputs"
    fi
done
for f in "$here"/tests/fixtures/*.c; do
    b=$(basename "$f" .c)
    bcc -Md -ansi -o "$work/in/$b.com" "$f" >/dev/null 2>&1 && echo "$work/in/$b.com" >>"$inputs"
done
for f in "$here"/tests/fixtures/fuzz/exepack/*; do
    cp "$f" "$work/in/fz_$(basename "$f").exe" && echo "$work/in/fz_$(basename "$f").exe" >>"$inputs"
done
for kb in 4 64 256; do
    python3 "$here/bench/gen_exe.py" "$work/in/gen$kb.exe" $kb && echo "$work/in/gen$kb.exe" >>"$inputs"
done
python3 "$here/bench/exepack.py" "$work/in/gen256.exe" "$work/in/packed.exe" && echo "$work/in/packed.exe" >>"$inputs"

runs=0 diffs=0
while read -r prog; do
    for opts in "-a" "-t" "-p3 -a" "-p3 -t" "-p5 -a" "-p4 -t" "-l100 -a" "-p3 -l2 -r2 -s1 -a"; do
        ext=lst; case $opts in *-a*) ext=asm;; esac
        # shellcheck disable=SC2086
        "$old" $opts -o "$work/out/old.$ext" "$prog" >"$work/out/old.stdout" 2>&1 </dev/null; so=$?
        # shellcheck disable=SC2086
        "$new" $opts -o "$work/out/new.$ext" "$prog" >"$work/out/new.stdout" 2>&1 </dev/null; sn=$?
        runs=$((runs + 1))
        if [ $so -ne $sn ] || ! cmp -s "$work/out/old.$ext" "$work/out/new.$ext"; then
            echo "DIFFERS: $opts $prog (status $so/$sn)"
            diffs=$((diffs + 1))
        fi
        rm -f "$work/out/old.$ext" "$work/out/new.$ext"
    done
done <"$inputs"
echo "$runs runs, $diffs differ"
[ $diffs -eq 0 ]
