#!/usr/bin/env python3
"""Checks that two prxparse binaries write the same files: for every .COM
and .EXE under the program directories (default: $KV_DOS_PROGRAMS and
examples/), listed by dsx with -a (default passes, and -p5), and for the
listings among the test fixtures (the fuzz corpus too, whose runs end in
errors), both binaries are run as "prxparse BASE BASE.c", "prxparse -e BASE"
and "prxparse BASE BASE_c"; the .cod, .glb and C files and the exit statuses
must be equal byte for byte. For a speed change of prxparse: build the old
one aside first.
Usage: prx_same.py OLD_PRXPARSE NEW_PRXPARSE DSX [PROGRAM_DIR...]"""
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
FORMS = [lambda b: [b, b + '.c'], lambda b: ['-e', b], lambda b: [b, b + '_c']]


def programs(dirs):
    for d in dirs:
        for top, _, files in os.walk(d):
            for f in sorted(files):
                if f.lower().endswith(('.com', '.exe')):
                    yield os.path.join(top, f)


def listings(dsx, dirs, into):
    """The listings to parse, written into `into`; their base names."""
    bases = []
    for k, prog in enumerate(programs(dirs)):
        for n, passes in enumerate([[], ['-p5']]):
            base = os.path.join(into, f'p{k}_{n}')
            done = subprocess.run([dsx] + passes + ['-a', '-o', base + '.asm', prog], stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if done.returncode == 0:
                bases.append(base)
            else:
                print(f'dsx failed on {prog} {passes}')
    fixtures = os.path.join(ROOT, 'tests', 'fixtures')
    hand = [os.path.join(fixtures, f) for f in sorted(os.listdir(fixtures)) if f.endswith('.asm')]
    fuzz = os.path.join(fixtures, 'fuzz', 'prxparse')
    if os.path.isdir(fuzz):
        hand += [os.path.join(fuzz, f) for f in sorted(os.listdir(fuzz))]
    for k, f in enumerate(hand):
        base = os.path.join(into, f'h{k}')
        shutil.copyfile(f, base + '.asm')
        bases.append(base)
    return bases


def outputs(prx, bases, into):
    """Runs `prx` in every form on every listing, in a directory of its own."""
    os.makedirs(into)
    for base in bases:
        name = os.path.basename(base)
        for n, form in enumerate(FORMS):
            here = os.path.join(into, f'{name}_{n}')
            shutil.copyfile(base + '.asm', here + '.asm')
            done = subprocess.run([prx] + form(here), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
            with open(here + '.status', 'w') as f:
                f.write(str(done.returncode))


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    old, new, dsx = (os.path.abspath(a) for a in sys.argv[1:4])
    dirs = sys.argv[4:] or [d for d in [os.environ.get('KV_DOS_PROGRAMS'), os.path.join(ROOT, 'examples')] if d]
    with tempfile.TemporaryDirectory() as tmp:
        bases = listings(dsx, dirs, tmp)
        outputs(old, bases, os.path.join(tmp, 'old'))
        outputs(new, bases, os.path.join(tmp, 'new'))
        names = sorted(os.listdir(os.path.join(tmp, 'old')))
        if names != sorted(os.listdir(os.path.join(tmp, 'new'))):
            sys.exit('the two binaries wrote different sets of files')
        _, differ, errors = filecmp.cmpfiles(os.path.join(tmp, 'old'), os.path.join(tmp, 'new'), names, shallow=False)
        for f in differ + errors:
            print(f'differs: {f}')
        print(f'{len(bases)} listings, {len(names)} files compared, {len(differ) + len(errors)} differ')
        sys.exit(1 if differ or errors else 0)


if __name__ == '__main__':
    main()
