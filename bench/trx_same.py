#!/usr/bin/env python3
"""Checks that two trx binaries write the same bytes: runs both on the .COD
and .GLB of every program in PROGRAM_DIR (recursively, .COM and .EXE), of
examples/, of the fixtures in tests/fixtures (built with nasm, fasm or bcc),
of a generated program (gen_exe.py) and of the trx fuzz inputs, with each
option set below, and compares the C file, the standard output, the
standard error, the exit status and which files are left. The inputs are
made once, with the dsx and prxparse of BIN_DIR, and kept in WORK_DIR
(made again for a program whose place in the list changed).
Usage: trx_same.py OLD_TRX NEW_TRX BIN_DIR WORK_DIR [PROGRAM_DIR]"""
import filecmp
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
OPTION_SETS = [[], ['-a'], ['-p'], ['-?'], ['-a', '-p', '-?'], ['-e', '-a'], ['-d']]
ENV = dict(os.environ, SOURCE_DATE_EPOCH='1709676000', TERM='dumb')


def programs(program_dir):
    out = []
    if program_dir:
        for top, _, files in os.walk(program_dir):
            out += [os.path.join(top, f) for f in files if f.lower().endswith(('.com', '.exe'))]
    ex = os.path.join(ROOT, 'examples')
    out += [os.path.join(ex, f) for f in os.listdir(ex) if f.lower().endswith(('.com', '.exe'))]
    return sorted(out)


def build_fixtures(work):
    fix = os.path.join(ROOT, 'tests', 'fixtures')
    out = []
    for f in sorted(os.listdir(fix)):
        src, stem = os.path.join(fix, f), os.path.splitext(f)[0]
        if f.endswith('.asm'):
            with open(src) as s:
                mz = 'format MZ' in s.read()
            prog = os.path.join(work, stem + ('.exe' if mz else '.com'))
            cmd = ['fasm', src, prog] if mz else ['nasm', '-f', 'bin', '-o', prog, src]
        elif f.endswith('.c'):
            prog = os.path.join(work, stem + '.com')
            cmd = ['bcc', '-Md', '-ansi', '-o', prog, src]
        else:
            continue
        if subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0:
            out.append(prog)
    gen = os.path.join(work, 'gen512.exe')
    subprocess.run([sys.executable, os.path.join(HERE, 'gen_exe.py'), gen, '512'], check=True)
    return out + [gen]


def make_inputs(bins, work, program_dir):
    """The base names of the inputs: NAME.COD, NAME.GLB, NAME.data.r."""
    os.makedirs(work, exist_ok=True)
    bases = []
    for i, prog in enumerate(programs(program_dir) + build_fixtures(work)):
        base = os.path.join(work, 'in%03d' % i)
        bases.append(base)
        if os.path.exists(base + '.data.r') and os.path.exists(base + '.name') and open(base + '.name').read() == prog:
            continue
        subprocess.run([os.path.join(bins, 'dsx'), '-p3', '-a', '-o', base + '.ASM', prog],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=ENV)
        subprocess.run([os.path.join(bins, 'prxparse'), base, base + '.r'],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=ENV)
        if os.path.exists(base + '.r'):
            shutil.move(base + '.r', base + '.data.r')
        with open(base + '.name', 'w') as n:
            n.write(prog)
    fuzz = os.path.join(ROOT, 'tests', 'fixtures', 'fuzz', 'trx')
    for f in sorted(os.listdir(fuzz)):
        data = open(os.path.join(fuzz, f), 'rb').read()
        word = data[0] | data[1] << 8
        glb_len = min(word & 0x7FFF, len(data) - 2)
        base = os.path.join(work, 'fz-' + f)
        open(base + '.GLB', 'wb').write(data[2:2 + glb_len])
        open(base + '.COD', 'wb').write(data[2 + glb_len:])
        open(base + '.data.r', 'wb').write(b'/* data */\r\n')
        bases.append(base)
    return bases


def run_one(trx, base, opts, out_dir):
    """Runs trx in out_dir on copies of base's files; the run's results."""
    shutil.rmtree(out_dir, ignore_errors=True)
    os.makedirs(out_dir)
    for ext in ('.COD', '.GLB', '.cod', '.glb'):
        if os.path.exists(base + ext):
            shutil.copy(base + ext, os.path.join(out_dir, 'p' + ext))
    if os.path.exists(base + '.data.r'):
        shutil.copy(base + '.data.r', os.path.join(out_dir, 'p.r'))
    proc = subprocess.run([trx] + opts + ['p', 'p.r'], cwd=out_dir, env=ENV, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return proc.returncode, proc.stdout, proc.stderr, sorted(os.listdir(out_dir))


def main():
    if len(sys.argv) < 5:
        raise SystemExit(__doc__)
    old, new, bins, work = (os.path.abspath(a) for a in sys.argv[1:5])
    program_dir = sys.argv[5] if len(sys.argv) > 5 else os.environ.get('KV_DOS_PROGRAMS', '')
    bases = make_inputs(bins, work, program_dir)
    bad = 0
    runs = 0
    ok = 0
    for base in bases:
        for opts in OPTION_SETS:
            a = run_one(old, base, opts, work + '/old')
            b = run_one(new, base, opts, work + '/new')
            runs += 1
            ok += a[0] == 0
            same = a == b and all(filecmp.cmp(os.path.join(work, 'old', f), os.path.join(work, 'new', f),
                                              shallow=False) for f in a[3])
            if not same:
                bad += 1
                name = open(base + '.name').read() if os.path.exists(base + '.name') else base
                print('DIFFERS:', name, ' '.join(opts), 'status', a[0], b[0])
    print('%d runs on %d inputs (%d ended with 0), %d differ' % (runs, len(bases), ok, bad))
    sys.exit(1 if bad else 0)


if __name__ == '__main__':
    main()
