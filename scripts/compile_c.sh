#!/usr/bin/env bash
# Runs the pipeline (dsx -a, prxparse, trx) on DOS programs and checks that
# each C file compiles with KORVEX.H, as the README tells users to:
#   scripts/compile_c.sh [-b BIN_DIR] [-I INCLUDE_DIR] [-n ERRORS] [-k] PROGRAM...
# BIN_DIR holds the programs (default build/src/apps), INCLUDE_DIR the
# header (default include/). Lists every file that does not compile with its
# first ERRORS errors (default 5) and ends with a count of the errors by
# kind; -k keeps the work folder. Exit status 1 when a file failed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/src/apps
inc=$root/include
nerr=5
keep=0
while getopts "b:I:n:k" opt; do
  case $opt in
    b) bin=$OPTARG ;;
    I) inc=$OPTARG ;;
    n) nerr=$OPTARG ;;
    k) keep=1 ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] || { echo "usage: $0 [-b BIN_DIR] [-I INCLUDE_DIR] [-n ERRORS] [-k] PROGRAM..." >&2; exit 2; }
work=$(mktemp -d)
[ "$keep" = 1 ] && echo "work folder: $work" || trap 'rm -rf "$work"' EXIT
failed=0
: >"$work/all-errors"
for prog in "$@"; do
  name=$(basename "$prog"); name=${name%.*}_$(basename "$(dirname "$prog")"); name=${name//./_}
  base=$work/$name
  if ! "$bin/dsx" -a -o "$base.ASM" "$prog" >/dev/null 2>"$base.err" ||
     ! "$bin/prxparse" "$base" >/dev/null 2>>"$base.err" ||
     ! "$bin/trx" "$base" >/dev/null 2>>"$base.err"; then
    echo "FAIL $prog: the pipeline stopped"; sed -n 1,5p "$base.err"; failed=1; continue
  fi
  if LC_ALL=C g++ -std=c++17 -fsyntax-only -x c++ -I "$inc" "$base.r" 2>"$base.cc-err"; then
    echo "ok   $prog"
  else
    count=$(grep -c ': error: ' "$base.cc-err")
    echo "FAIL $prog: $count errors"
    grep ': error: ' "$base.cc-err" | head -n "$nerr" | sed 's/^/    /'
    grep ': error: ' "$base.cc-err" >>"$work/all-errors"
    failed=1
  fi
done
if [ -s "$work/all-errors" ]; then
  echo "errors by kind:"
  sed -e 's/^.*: error: //' -e "s/'[^']*'/'X'/g" -e 's/[0-9][0-9]*/N/g' "$work/all-errors" |
    sort | uniq -c | sort -rn | sed 's/^/  /'
fi
exit $failed
