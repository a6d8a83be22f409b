#!/usr/bin/env bash
# Installs the build into a fresh prefix, runs the installed pipeline (dsx
# -a, prxparse, trx) on a bundled sample from a folder of its own, and
# checks the C file with the installed header as the README says.
#   install_test.sh CMAKE BUILD_DIR SOURCE_DIR [G++]
set -euo pipefail
cmake=$1 build=$2 src=$3 gxx=${4:-}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix/usr" >/dev/null
for f in bin/dsx bin/prxparse bin/trx bin/kvshell include/KORVEX.H; do
  [ -e "$prefix/usr/$f" ] || { echo "not installed: $f"; exit 1; }
done
mkdir "$prefix/job"
cd "$prefix/job"
cp "$src/examples/menu.exe" .
export PATH="$prefix/usr/bin:/usr/bin:/bin"
dsx -a -o MENU.ASM menu.exe >/dev/null 2>&1
prxparse MENU menu.r
trx MENU menu.r >/dev/null 2>&1
grep -q '^#include       "KORVEX.H"' menu.r || { echo "menu.r has no #include line"; exit 1; }
grep -q 'Code section prepared by KORVEX' menu.r || { echo "trx appended no code section"; exit 1; }
if [ -z "$gxx" ]; then echo "g++ not found: the C file is not compiled"; exit 0; fi
# The whole C file compiles with the installed header, as the README says.
LC_ALL=C "$gxx" -std=c++17 -fsyntax-only -x c++ -I "$prefix/usr/include" menu.r
echo "installed pipeline ok under a fresh prefix"
