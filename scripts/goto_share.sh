#!/usr/bin/env bash
# Share of functions that trx writes without goto, per program: every .COM
# and .EXE under a folder goes through dsx -a, prxparse and trx, and each
# function of the C file is counted as structured when its body holds no
# "goto" (goto_near and goto_far included); a function whose translation
# failed (its failure comment instead of its closing brace) counts as one
# with goto, and the "failed" column counts them.
#
#   scripts/goto_share.sh [FOLDER] [BIN_DIR]
#
# FOLDER defaults to KV_DOS_PROGRAMS, BIN_DIR to build/src/apps.
set -euo pipefail
folder=${1:-${KV_DOS_PROGRAMS:?name a folder or set KV_DOS_PROGRAMS}}
bin=${2:-"$(cd "$(dirname "$0")/.." && pwd)/build/src/apps"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

total=0 clean=0 failed=0
printf '%-28s %9s %9s %7s %7s\n' program functions no-goto failed share
while IFS= read -r -d '' prog; do
    name=${prog#"$folder"/}
    base="$work/p"
    rm -f "$base".*
    if ! "$bin/dsx" -a -o "$base.ASM" "$prog" >/dev/null 2>&1 ||
        ! "$bin/prxparse" "$base" "$base.r" >/dev/null 2>&1 ||
        ! "$bin/trx" "$base" "$base.r" >/dev/null 2>&1; then
        printf '%-28s %s\n' "$name" "pipeline failed"
        continue
    fi
    # A function runs from its head's name line to the "}" at column 0.
    read -r n g f < <(tr -d '\r' <"$base.r" | awk '
        /^\t\t(near|far) / { if (infn) { n++; f++ } infn = 1; bad = 0; next }
        infn && /goto/ { bad = 1 }
        infn && /^}/ { n++; if (!bad) g++; infn = 0 }
        END { if (infn) { n++; f++ } print n + 0, g + 0, f + 0 }')
    total=$((total + n)) clean=$((clean + g)) failed=$((failed + f))
    printf '%-28s %9d %9d %7d %6s%%\n' "$name" "$n" "$g" "$f" "$(awk -v a="$g" -v b="$n" 'BEGIN { printf "%.1f", b ? 100 * a / b : 0 }')"
done < <(find "$folder" -type f \( -iname '*.com' -o -iname '*.exe' \) -print0 | sort -z)
printf '%-28s %9d %9d %7d %6s%%\n' all "$total" "$clean" "$failed" "$(awk -v a="$clean" -v b="$total" 'BEGIN { printf "%.1f", b ? 100 * a / b : 0 }')"
