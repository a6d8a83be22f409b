#!/usr/bin/env python3
"""Times the whole pipeline (dsx -a with 3 passes, prxparse, trx) against
`ndisasm -b 16` on the same files: generated programs of 64 to 512 KB and
every program in PROGRAM_DIR (default: $KV_DOS_PROGRAMS). For each phase
the CPU time of the child (user + system, the best of RUNS runs), the sum,
ndisasm's time, the ratio sum / ndisasm, the median of the rounds' own
ratios ("rounds"), and the peak memory of the hungriest phase; every
round runs the phases and ndisasm in turn. On programs of 32 KB or more
a ratio above 1.0 is marked "over". Build first, in Release:
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_TESTS=OFF
  cmake --build build-bench --target dsx prxparse_app trx_app
Usage: pipeline.py [BIN_DIR] [RUNS] [PROGRAM_DIR]"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SIZES_KB = [64, 256, 512]
TARGET_MIN_BYTES = 32 * 1024
TARGET_RATIO = 1.0


def run_child(cmd, before=None, out=os.devnull):
    """CPU seconds and peak resident MB of one run of cmd (after `before`,
    which readies its input files), its standard output going to `out`.
    The peak is taken by /usr/bin/time: a child forked from Python starts
    with Python's own pages, which its ru_maxrss would count."""
    if before:
        before()
    with open(out, 'wb') as sink:
        proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=sink, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(proc.pid, 0)
    if status != 0:
        raise SystemExit(f"{' '.join(cmd)} failed with status {status}")
    return usage.ru_utime + usage.ru_stime


def peak_mb(cmd, before=None):
    if before:
        before()
    with tempfile.NamedTemporaryFile('r') as mem:
        subprocess.run(['/usr/bin/time', '-f', '%M', '-o', mem.name] + cmd, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        return int(mem.read().split()[-1]) / 1024


def time_pipeline(bins, prog, runs, tmp):
    """The least CPU time of each phase and of ndisasm over `runs` rounds,
    each round running the four in turn (so that a change in the machine's
    load falls on all of them alike), the peak memory of the hungriest
    phase, and the median of the rounds' own ratios."""
    base = os.path.join(tmp, 'p')
    listing, cfile = base + '.ASM', base + '.r'
    data_only = base + '.data.r'

    def fresh_listing():
        if os.path.exists(listing):
            os.remove(listing)

    def fresh_c_file():
        shutil.copyfile(data_only, cfile)  # trx appends to what prxparse wrote

    def fresh_data_file():
        if os.path.exists(cfile):
            os.remove(cfile)

    dsx_cmd = [bins['dsx'], '-p3', '-a', '-o', listing, prog]
    prx_cmd = [bins['prxparse'], base, cfile]
    trx_cmd = [bins['trx'], base, cfile]
    nd_cmd = ['ndisasm', '-b', '16', prog]
    times = {'dsx': [], 'prx': [], 'trx': [], 'nd': []}
    for _ in range(runs):
        times['dsx'].append(run_child(dsx_cmd, fresh_listing))
        times['prx'].append(run_child(prx_cmd, fresh_data_file))
        shutil.copyfile(cfile, data_only)
        times['trx'].append(run_child(trx_cmd, fresh_c_file))
        # ndisasm writes its listing to a file too, as dsx does.
        times['nd'].append(run_child(nd_cmd, out=base + '.nd'))
    mb = max(peak_mb(dsx_cmd, fresh_listing), peak_mb(prx_cmd, fresh_data_file), peak_mb(trx_cmd, fresh_c_file))
    # The ratio of each round on its own: the four programs of a round meet
    # the same moment of a shared machine, where the least times of each
    # may come from different moments.
    per_round = statistics.median((d + p + t) / n for d, p, t, n in
                                  zip(times['dsx'], times['prx'], times['trx'], times['nd']) if n > 0)
    return min(times['dsx']), min(times['prx']), min(times['trx']), min(times['nd']), mb, per_round


def inputs(tmp, real_root):
    for kb in SIZES_KB:
        exe = os.path.join(tmp, f'gen{kb}.exe')
        subprocess.run([sys.executable, os.path.join(HERE, 'gen_exe.py'), exe, str(kb)], check=True)
        yield f'gen{kb}.exe', exe
    if real_root and os.path.isdir(real_root):
        found = []
        for d, _, files in os.walk(real_root):
            found += [os.path.join(d, f) for f in files if f.upper().endswith(('.COM', '.EXE'))]
        for path in sorted(found):
            yield os.path.relpath(path, real_root), path


def main():
    bin_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, '..', 'build-bench', 'src', 'apps')
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    real_root = sys.argv[3] if len(sys.argv) > 3 else os.environ.get('KV_DOS_PROGRAMS', '')
    bins = {name: os.path.join(bin_dir, name) for name in ('dsx', 'prxparse', 'trx')}
    print(f"{'program':<18} {'KB':>5} {'dsx s':>8} {'prxparse s':>10} {'trx s':>8} {'total s':>8} "
          f"{'ndisasm s':>9} {'ratio':>6} {'rounds':>6} {'peak MB':>8}")
    with tempfile.TemporaryDirectory() as tmp:
        for name, prog in inputs(tmp, real_root):
            dsx, prx, trx, nd, mb, per_round = time_pipeline(bins, prog, runs, tmp)
            total = dsx + prx + trx
            ratio = total / nd if nd > 0 else float('inf')
            size = os.path.getsize(prog)
            mark = '  over' if size >= TARGET_MIN_BYTES and ratio > TARGET_RATIO else ''
            print(f"{name:<18} {size // 1024:>5} {dsx:>8.4f} {prx:>10.4f} {trx:>8.4f} {total:>8.4f} "
                  f"{nd:>9.4f} {ratio:>6.2f} {per_round:>6.2f} {mb:>8.1f}{mark}")
    if not (real_root and os.path.isdir(real_root)):
        print("\nno real programs: set KV_DOS_PROGRAMS or name a folder")


if __name__ == '__main__':
    main()
