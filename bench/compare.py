#!/usr/bin/env python3
"""Times dsx (3 passes, .ASM and .LST) against `ndisasm -b 16` on the same
files (CPU time of each program, the best of several runs), from a few KB
up to a multi-segment EXE of about 500 KB, and prints for each input the
ratio dsx time / ndisasm time, how dsx's time grew against the input since
the row before (1.00: linearly), and dsx's peak memory; then the same for
EXEPACK-packed programs, which dsx unpacks first (ndisasm lists the packed
bytes). Build first: cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release
-DKV_TESTS=OFF && cmake --build build-bench --target dsx.
Usage: compare.py [DSX_BINARY] [RUNS]"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SIZES_KB = [4, 16, 64, 128, 256, 512]


def best_time(cmd, runs, out=os.devnull, listing=None):
    """The least CPU time (user + system, seconds) of `runs` runs of cmd, its
    standard output going to `out`. The child's own time, not the wall
    clock: starting a process from Python costs about as much as a small
    input. Every run writes a new file (`listing` or `out`), so that none
    pays for truncating the one before."""
    best = float('inf')
    for _ in range(runs):
        for old in (listing, out):
            if old and old != os.devnull and os.path.exists(old):
                os.remove(old)
        with open(out, 'wb') as sink:
            proc = subprocess.Popen(cmd, stdout=sink, stderr=subprocess.DEVNULL)
            _, status, usage = os.wait4(proc.pid, 0)
        if status != 0:
            raise SystemExit(f"{cmd[0]} failed with status {status}")
        best = min(best, usage.ru_utime + usage.ru_stime)
    return best


def peak_mb(cmd, tmp):
    out = os.path.join(tmp, 'mem')
    subprocess.run(['/usr/bin/time', '-f', '%M', '-o', out] + cmd,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    with open(out) as f:
        return int(f.read().split()[-1]) / 1024


def measure(dsx, exe, runs, tmp):
    """(dsx .ASM time, dsx .LST time, ndisasm time, dsx peak MB) on exe."""
    asm_out, lst_out = os.path.join(tmp, 'o.asm'), os.path.join(tmp, 'o.lst')
    asm = best_time([dsx, '-p3', '-a', '-o', asm_out, exe], runs, listing=asm_out)
    lst = best_time([dsx, '-p3', '-t', '-o', lst_out, exe], runs, listing=lst_out)
    # ndisasm writes its listing to a file too, as dsx does.
    nd = best_time(['ndisasm', '-b', '16', exe], runs, os.path.join(tmp, 'o.nd'))
    mem = peak_mb([dsx, '-p3', '-t', '-o', lst_out, exe], tmp)
    return asm, lst, nd, mem


def print_row(name, exe, times, growth=''):
    asm, lst, nd, mem = times
    size = os.path.getsize(exe)
    print(f"{name:<13} {size // 1024:>5} {asm:>11.4f} {lst:>11.4f} {nd:>10.4f} "
          f"{max(asm, lst) / nd:>6.2f} {growth:>7} {mem:>8.1f}")


def packed_inputs(tmp, largest):
    """EXEPACK-packed programs, which dsx unpacks before listing (its time
    counts): the largest generated program packed, and the real packed
    program when KV_DOS_PROGRAMS names the folder of the real programs."""
    packed = os.path.join(tmp, 'packed.exe')
    subprocess.run([sys.executable, os.path.join(HERE, 'exepack.py'), largest, packed], check=True)
    inputs = [('packed.exe', packed)]
    real = os.path.join(os.environ.get('KV_DOS_PROGRAMS', ''), 'v4.0', 'EXEPACK.EXE')
    if os.environ.get('KV_DOS_PROGRAMS') and os.path.exists(real):
        inputs.append(('EXEPACK.EXE', real))
    return inputs


def main():
    dsx = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, '..', 'build-bench', 'src', 'apps', 'dsx')
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    print(f"{'input':<13} {'KB':>5} {'dsx .ASM s':>11} {'dsx .LST s':>11} {'ndisasm s':>10} {'ratio':>6} "
          f"{'growth':>7} {'peak MB':>8}")
    previous = None  # (bytes, dsx time) of the row before
    with tempfile.TemporaryDirectory() as tmp:
        for kb in SIZES_KB:
            exe = os.path.join(tmp, f'gen{kb}.exe')
            subprocess.run([sys.executable, os.path.join(HERE, 'gen_exe.py'), exe, str(kb)], check=True)
            times = measure(dsx, exe, runs, tmp)
            size, slowest = os.path.getsize(exe), max(times[0], times[1])
            growth = f"{(slowest / previous[1]) / (size / previous[0]):.2f}" if previous else ''
            previous = (size, slowest)
            print_row(f'gen{kb}.exe', exe, times, growth)
        for name, exe in packed_inputs(tmp, exe):
            print_row(name, exe, measure(dsx, exe, runs, tmp))


if __name__ == '__main__':
    main()
