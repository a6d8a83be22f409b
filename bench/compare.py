#!/usr/bin/env python3
"""Times dsx (3 passes, .ASM and .LST) against `ndisasm -b 16` on the same
files (CPU time of each program, the best of several rounds that run each
program in turn), from a few KB up to a multi-segment EXE of about 500 KB,
and prints for each input the
ratio dsx time / ndisasm time, how dsx's time grew against the input since
the row before (1.00: linearly), and dsx's peak memory. Then the same for
every program of 32 KB or more in PROGRAM_DIR (default: $KV_DOS_PROGRAMS),
with the ratio of each format (best times, then the median of the rounds'
own ratios, "rounds"); a best-time ratio above 0.5 is marked "over". The
generated rows end with the largest program EXEPACK-packed (bench/exepack.py),
which dsx unpacks before listing (its time counts; ndisasm lists the packed
bytes); the real programs include the packed v4.0/EXEPACK.EXE whatever its size. Build first: cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release
-DKV_TESTS=OFF && cmake --build build-bench --target dsx.
Usage: compare.py [DSX_BINARY] [RUNS] [PROGRAM_DIR]"""
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SIZES_KB = [4, 16, 64, 128, 256, 512]
REAL_MIN_BYTES = 32 * 1024
TARGET_RATIO = 0.5


def run_once(cmd, out=os.devnull, listing=None):
    """The CPU time (user + system, seconds) of one run of cmd, its standard
    output going to `out`. The child's own time, not the wall clock:
    starting a process from Python costs about as much as a small input.
    Every run writes a new file (`listing` or `out`), so that none pays for
    truncating the one before."""
    for old in (listing, out):
        if old and old != os.devnull and os.path.exists(old):
            os.remove(old)
    with open(out, 'wb') as sink:
        proc = subprocess.Popen(cmd, stdout=sink, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(proc.pid, 0)
    if status != 0:
        raise SystemExit(f"{cmd[0]} failed with status {status}")
    return usage.ru_utime + usage.ru_stime


def round_times(jobs, runs):
    """The CPU times of each job (cmd, out, listing) in each of `runs`
    rounds. Every round runs each job once, in turn, so that a quiet or a
    busy moment of a shared machine falls on all of them alike; timed one
    after the other, the programs compared would each meet other moments."""
    rounds = []
    for _ in range(runs):
        rounds.append([run_once(*job) for job in jobs])
    return rounds


def best_times(jobs, runs):
    """The least CPU time of each job over `runs` rounds."""
    return [min(times) for times in zip(*round_times(jobs, runs))]


def median_round_ratio(rounds, job, base):
    """The median over the rounds of job's time / base's time in the same
    round: the least times of two programs on a shared machine may come
    from different moments, a round's own ratio may not."""
    return statistics.median(r[job] / r[base] for r in rounds if r[base] > 0)


def peak_mb(cmd, tmp):
    out = os.path.join(tmp, 'mem')
    subprocess.run(['/usr/bin/time', '-f', '%M', '-o', out] + cmd,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    with open(out) as f:
        return int(f.read().split()[-1]) / 1024


def real_programs(root):
    """The DOS programs of 32 KB or more under root and the packed one,
    sorted by path."""
    found = []
    for d, _, files in os.walk(root):
        for f in files:
            path = os.path.join(d, f)
            packed = f.upper() == 'EXEPACK.EXE'
            if f.upper().endswith(('.COM', '.EXE')) and (os.path.getsize(path) >= REAL_MIN_BYTES or packed):
                found.append(path)
    return sorted(found)


def time_real(dsx, runs, root, tmp):
    print(f"\n{'program':<18} {'KB':>5} {'dsx .ASM s':>11} {'dsx .LST s':>11} {'ndisasm s':>10} "
          f"{'.ASM':>6} {'.LST':>6} {'rounds':>11}")
    for prog in real_programs(root):
        asm_out, lst_out = os.path.join(tmp, 'r.asm'), os.path.join(tmp, 'r.lst')
        rounds = round_times([([dsx, '-p3', '-a', '-o', asm_out, prog], os.devnull, asm_out),
                              ([dsx, '-p3', '-t', '-o', lst_out, prog], os.devnull, lst_out),
                              (['ndisasm', '-b', '16', prog], os.path.join(tmp, 'r.nd'), None)], runs)
        asm, lst, nd = (min(times) for times in zip(*rounds))
        per_asm, per_lst = median_round_ratio(rounds, 0, 2), median_round_ratio(rounds, 1, 2)
        mark = '  over' if max(asm, lst) / nd > TARGET_RATIO else ''
        name = os.path.relpath(prog, root)
        print(f"{name:<18} {os.path.getsize(prog) // 1024:>5} {asm:>11.4f} {lst:>11.4f} {nd:>10.4f} "
              f"{asm / nd:>6.2f} {lst / nd:>6.2f} {per_asm:>5.2f} {per_lst:>5.2f}{mark}")


def main():
    dsx = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, '..', 'build-bench', 'src', 'apps', 'dsx')
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    real_root = sys.argv[3] if len(sys.argv) > 3 else os.environ.get('KV_DOS_PROGRAMS', '')
    print(f"{'input':<13} {'KB':>5} {'dsx .ASM s':>11} {'dsx .LST s':>11} {'ndisasm s':>10} {'ratio':>6} "
          f"{'growth':>7} {'peak MB':>8}")
    previous = None  # (bytes, dsx time) of the row before
    with tempfile.TemporaryDirectory() as tmp:
        for kb in SIZES_KB:
            exe = os.path.join(tmp, f'gen{kb}.exe')
            subprocess.run([sys.executable, os.path.join(HERE, 'gen_exe.py'), exe, str(kb)], check=True)
            asm_out, lst_out = os.path.join(tmp, 'o.asm'), os.path.join(tmp, 'o.lst')
            # ndisasm writes its listing to a file too, as dsx does.
            asm, lst, nd = best_times([([dsx, '-p3', '-a', '-o', asm_out, exe], os.devnull, asm_out),
                                       ([dsx, '-p3', '-t', '-o', lst_out, exe], os.devnull, lst_out),
                                       (['ndisasm', '-b', '16', exe], os.path.join(tmp, 'o.nd'), None)], runs)
            mem = peak_mb([dsx, '-p3', '-t', '-o', os.path.join(tmp, 'o.lst'), exe], tmp)
            size = os.path.getsize(exe)
            slowest = max(asm, lst)
            growth = f"{(slowest / previous[1]) / (size / previous[0]):>7.2f}" if previous else f"{'':>7}"
            previous = (size, slowest)
            print(f"{'gen' + str(kb) + '.exe':<13} {size // 1024:>5} {asm:>11.4f} {lst:>11.4f} {nd:>10.4f} "
                  f"{slowest / nd:>6.2f} {growth} {mem:>8.1f}")
        packed = os.path.join(tmp, 'packed.exe')
        subprocess.run([sys.executable, os.path.join(HERE, 'exepack.py'), exe, packed], check=True)
        asm, lst, nd = best_times([([dsx, '-p3', '-a', '-o', asm_out, packed], os.devnull, asm_out),
                                   ([dsx, '-p3', '-t', '-o', lst_out, packed], os.devnull, lst_out),
                                   (['ndisasm', '-b', '16', packed], os.path.join(tmp, 'o.nd'), None)], runs)
        mem = peak_mb([dsx, '-p3', '-t', '-o', lst_out, packed], tmp)
        print(f"{'packed.exe':<13} {os.path.getsize(packed) // 1024:>5} {asm:>11.4f} {lst:>11.4f} {nd:>10.4f} "
              f"{max(asm, lst) / nd:>6.2f} {'':>7} {mem:>8.1f}")
        if real_root and os.path.isdir(real_root):
            time_real(dsx, runs, real_root, tmp)
        else:
            print("\nno real programs: set KV_DOS_PROGRAMS or name a folder")

if __name__ == '__main__':
    main()
