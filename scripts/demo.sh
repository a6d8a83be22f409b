#!/usr/bin/env bash
# Builds the suite and runs it on the bundled sample programs of examples/:
# dsx writes each program's .ASM and .LST listings, then prxparse and trx
# turn the .ASM listing into pseudo-C (the .r file), all in build/examples/.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build-demo -G Ninja -DKV_TESTS=OFF >/dev/null
cmake --build build-demo --target dsx prxparse_app trx_app
bin=$PWD/build-demo/src/apps
mkdir -p build/examples
status=0
for prog in examples/*.com examples/*.exe; do
  [ -e "$prog" ] || continue
  name=$(basename "${prog%.*}")
  out=build/examples/$name
  for fmt in a t; do
    ext=$([ $fmt = a ] && echo ASM || echo LST)
    if "$bin/dsx" -$fmt -o "$out.$ext" "$prog"; then
      echo "dsx $prog -> $out.$ext (exit 0, $(wc -c <"$out.$ext") bytes)"
    else
      rc=$?; status=1
      echo "dsx $prog failed with exit status $rc"
      continue 2
    fi
  done
  if (cd build/examples && "$bin/prxparse" "$name" "$name.r" && "$bin/trx" "$name" "$name.r"); then
    echo "prxparse + trx $out.ASM -> $out.r (exit 0, $(wc -c <"$out.r") bytes)"
  else
    rc=$?; status=1
    echo "prxparse + trx on $out.ASM failed with exit status $rc"
  fi
done
exit $status
