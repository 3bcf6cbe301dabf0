#!/usr/bin/env python3
"""Damaged workbooks through the program as built: each of a folder's .xlsx
files is damaged in a few ways (a part's XML cut short, an element
doubled, an attribute dropped or given a number far out of range, a cell
reference made nonsense, bytes of the package flipped), each damaged copy
is converted with --convert --to (the copies of one workbook in one run),
and what came of it is counted: the exit codes, the workbooks converted,
with losses and failed, and any run that ended by a signal or took longer
than the limit. The .xls files placed are left in OUT for bench/check_readers.py.

    bench/fuzz_inputs.py SOURCES OUT [--per-file N] [--seed S] [--program PATH]

OUT must not exist. The same seed gives the same damaged files.
"""
import glob
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))


def damaged(data_by_name, rng):
    """One damaged copy of a package's parts: (how, parts)."""
    parts = dict(data_by_name)
    xml = [n for n in parts if n.endswith('.xml') or n.endswith('.rels')]
    name = rng.choice(xml)
    text = parts[name]
    kind = rng.choice(['cut', 'double', 'drop-attribute', 'far-number', 'bad-reference', 'flip'])
    if kind == 'cut':
        text = text[:rng.randrange(1, max(2, len(text)))]
    elif kind == 'double':
        elements = [m for m in re.finditer(rb'<([A-Za-z:]+)[^>]*/>', text)]
        if elements:
            m = rng.choice(elements)
            text = text[:m.end()] + m.group(0) + text[m.end():]
    elif kind == 'drop-attribute':
        attributes = list(re.finditer(rb' [A-Za-z:]+="[^"]*"', text))
        if attributes:
            m = rng.choice(attributes)
            text = text[:m.start()] + text[m.end():]
    elif kind == 'far-number':
        numbers = list(re.finditer(rb'="(-?\d+)"', text))
        if numbers:
            m = rng.choice(numbers)
            far = rng.choice([b'-1', b'4294967296', b'99999999999999999999', b'1048577', b'16385'])
            text = text[:m.start(1)] + far + text[m.end(1):]
    elif kind == 'bad-reference':
        refs = list(re.finditer(rb' (?:r|ref|sqref)="([^"]*)"', text))
        if refs:
            m = rng.choice(refs)
            bad = rng.choice([b'', b'A0', b'ZZZZ1', b'A1048577', b'B2:A1', b'!!'])
            text = text[:m.start(1)] + bad + text[m.end(1):]
    parts[name] = text
    return '%s %s' % (kind, name), parts, kind == 'flip'


def write_package(path, parts, flip, rng):
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, data in parts.items():
            z.writestr(name, data)
    if flip:
        data = bytearray(open(path, 'rb').read())
        for _ in range(rng.randrange(1, 8)):
            data[rng.randrange(len(data))] ^= 1 << rng.randrange(8)
        open(path, 'wb').write(bytes(data))


def main():
    args = sys.argv[1:]
    if len(args) < 2:
        print(__doc__)
        return 64
    sources, out = args[0], args[1]
    per_file = int(args[args.index('--per-file') + 1]) if '--per-file' in args else 5
    seed = int(args[args.index('--seed') + 1]) if '--seed' in args else 1
    program = args[args.index('--program') + 1] if '--program' in args else \
        os.path.join(HERE, '..', 'build', 'bin', 'pelorin-downgrade')
    rng = random.Random(seed)
    os.makedirs(out)
    codes, kinds = {}, {}
    with tempfile.TemporaryDirectory() as work:
        inputs = []
        for source in sorted(glob.glob(os.path.join(sources, '*.xlsx'))):
            try:
                with zipfile.ZipFile(source) as z:
                    parts = {n: z.read(n) for n in z.namelist()}
            except Exception:
                continue
            stem = os.path.splitext(os.path.basename(source))[0]
            for k in range(per_file):
                how, mutated, flip = damaged(parts, rng)
                path = os.path.join(work, '%s-%d.xlsx' % (stem, k))
                write_package(path, mutated, flip, rng)
                inputs.append((path, how))
        by_source = {}
        for path, how in inputs:
            by_source.setdefault(path.rsplit('-', 1)[0], []).append((path, how))
        for group in by_source.values():
            try:
                run = subprocess.run([program, '--convert', '--to', out] + [p for p, _ in group],
                                     capture_output=True, text=True, timeout=1200)
                code, said = run.returncode, run.stdout + run.stderr
            except subprocess.TimeoutExpired:
                code, said = 'timeout', ''
            codes[code] = codes.get(code, 0) + 1
            for path, how in group:
                base = os.path.basename(path)
                state = 'failed' if re.search(r'failed: .*' + re.escape(base), said) else \
                    'lossy' if re.search(r'lossy: .*' + re.escape(base), said) else \
                    'converted' if re.search(r'converted: .*' + re.escape(base), said) else 'unsaid'
                kind = how.split()[0]
                kinds.setdefault(kind, {}).setdefault(state, 0)
                kinds[kind][state] += 1
            if code not in (0, 1, 2):
                print('%s\t%s' % (code, ' '.join(os.path.basename(p) for p, _ in group)))
    print('%d damaged workbook(s) in %d run(s); exit codes: %s' % (len(inputs), sum(codes.values()),
                                                      ', '.join('%s: %d' % (c, n) for c, n in sorted(codes.items(), key=str))))
    for kind, by in sorted(kinds.items()):
        print('  %s: %s' % (kind, ', '.join('%s: %d' % (c, n) for c, n in sorted(by.items(), key=str))))
    print('%d .xls placed in %s' % (len(glob.glob(os.path.join(out, '*.xls'))), out))
    return 1 if any(c not in (0, 1, 2) for c in codes) else 0


if __name__ == '__main__':
    sys.exit(main())
