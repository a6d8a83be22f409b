#!/usr/bin/env bash
# Builds dsx and runs it on the bundled sample programs of examples/,
# writing each listing next to the build (build/examples/).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build-demo -G Ninja -DKV_TESTS=OFF >/dev/null
cmake --build build-demo --target dsx
mkdir -p build/examples
status=0
for prog in examples/*.com examples/*.exe; do
  [ -e "$prog" ] || continue
  name=$(basename "${prog%.*}")
  for fmt in a t; do
    ext=$([ $fmt = a ] && echo ASM || echo LST)
    out=build/examples/$name.$ext
    if build-demo/src/apps/dsx -$fmt -o "$out" "$prog"; then
      echo "dsx $prog -> $out (exit 0, $(wc -c <"$out") bytes)"
    else
      rc=$?; status=1
      echo "dsx $prog failed with exit status $rc"
    fi
  done
done
exit $status
