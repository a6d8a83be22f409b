#!/usr/bin/env python3
"""Times dsx (3 passes, .ASM and .LST) against `ndisasm -b 16` on the same
files, from a few KB up to a multi-segment EXE of several hundred KB, and
prints for each input the ratio dsx time / ndisasm time and dsx's peak
memory. Build first: cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release
-DKV_TESTS=OFF && cmake --build build-bench --target dsx.
Usage: compare.py [DSX_BINARY] [RUNS]"""
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SIZES_KB = [4, 16, 64, 128, 256, 512]


def best_time(cmd, runs):
    best = float('inf')
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        best = min(best, time.perf_counter() - start)
    return best


def peak_mb(cmd, tmp):
    out = os.path.join(tmp, 'mem')
    subprocess.run(['/usr/bin/time', '-f', '%M', '-o', out] + cmd,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    with open(out) as f:
        return int(f.read().split()[-1]) / 1024


def main():
    dsx = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, '..', 'build-bench', 'src', 'apps', 'dsx')
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    print(f"{'input':<12} {'KB':>5} {'dsx .ASM s':>11} {'dsx .LST s':>11} {'ndisasm s':>10} {'ratio':>6} {'peak MB':>8}")
    with tempfile.TemporaryDirectory() as tmp:
        for kb in SIZES_KB:
            exe = os.path.join(tmp, f'gen{kb}.exe')
            subprocess.run([sys.executable, os.path.join(HERE, 'gen_exe.py'), exe, str(kb)], check=True)
            asm = best_time([dsx, '-p3', '-a', '-o', os.path.join(tmp, 'o.asm'), exe], runs)
            lst = best_time([dsx, '-p3', '-t', '-o', os.path.join(tmp, 'o.lst'), exe], runs)
            nd = best_time(['ndisasm', '-b', '16', exe], runs)
            mem = peak_mb([dsx, '-p3', '-t', '-o', os.path.join(tmp, 'o.lst'), exe], tmp)
            size = os.path.getsize(exe) // 1024
            print(f"gen{kb}.exe{'':<{5 - len(str(kb))}} {size:>5} {asm:>11.4f} {lst:>11.4f} {nd:>10.4f} "
                  f"{max(asm, lst) / nd:>6.2f} {mem:>8.1f}")


if __name__ == '__main__':
    main()
