#!/usr/bin/env python3
"""Which readers refuse the .xls files of a folder: Apache POI's HSSF (strict:
every record constructed, every cell, note, drawing, picture and name read,
through bench/readers/PoiCheck.java), python3-xlrd, gnumeric's ssconvert and
LibreOffice (a headless conversion to CSV of its own profile). Prints the
files each refuses with its words, then a count per reader.

    bench/check_readers.py FOLDER [--readers poi,xlrd,gnumeric,libreoffice]

Needs Debian's libapache-poi-java and default-jdk-headless, python3-xlrd,
gnumeric and libreoffice-calc-nogui. Exits 1 when any reader refused a file.
"""
import glob
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
POI_JARS = ['poi.jar', 'commons-collections4.jar', 'commons-math3.jar', 'commons-codec.jar']


def poi(files):
    classpath = ':'.join(os.path.join('/usr/share/java', j) for j in POI_JARS)
    refused = {}
    for start in range(0, len(files), 200):
        out = subprocess.run(['java', '-cp', classpath, os.path.join(HERE, 'readers', 'PoiCheck.java')]
                             + files[start:start + 200], capture_output=True, text=True, timeout=1800)
        for line in out.stdout.splitlines():
            parts = line.split('\t')
            if parts[0] == 'refused':
                refused[parts[1]] = parts[2] if len(parts) > 2 else ''
    return refused


def xlrd(files):
    import xlrd as reader
    refused = {}
    for f in files:
        try:
            book = reader.open_workbook(f, formatting_info=True)
            for sheet in book.sheets():
                for row in range(sheet.nrows):
                    sheet.row_values(row)
        except Exception as e:  # every refusal, whatever its kind
            refused[f] = str(e)[:200]
    return refused


def gnumeric(files):
    refused = {}
    with tempfile.TemporaryDirectory() as out:
        for f in files:
            target = os.path.join(out, 'out.csv')
            run = subprocess.run(['ssconvert', f, target], capture_output=True, text=True, timeout=600)
            words = (run.stderr or '').strip()
            if run.returncode != 0 or 'CRITICAL' in words or 'rror' in words:
                refused[f] = words.splitlines()[0][:200] if words else 'exit %d' % run.returncode
    return refused


def libreoffice(files):
    refused = {}
    with tempfile.TemporaryDirectory() as work:
        profile = 'file://' + os.path.join(work, 'profile')
        out = os.path.join(work, 'out')
        for start in range(0, len(files), 100):
            subprocess.run(['soffice', '-env:UserInstallation=' + profile, '--headless', '--convert-to', 'csv',
                            '--outdir', out] + files[start:start + 100], capture_output=True, timeout=3600)
        for f in files:
            if not os.path.exists(os.path.join(out, os.path.splitext(os.path.basename(f))[0] + '.csv')):
                refused[f] = 'no output'
    return refused


READERS = {'poi': poi, 'xlrd': xlrd, 'gnumeric': gnumeric, 'libreoffice': libreoffice}


def main():
    args = sys.argv[1:]
    if not args:
        print(__doc__)
        return 64
    names = list(READERS)
    if '--readers' in args:
        names = args[args.index('--readers') + 1].split(',')
    files = sorted(glob.glob(os.path.join(args[0], '*.xls')))
    counts = {}
    for name in names:
        refused = READERS[name](files)
        counts[name] = len(refused)
        for f, why in sorted(refused.items()):
            print('%s\trefused\t%s\t%s' % (name, f, why))
    print('%d file(s); refused: %s' % (len(files), ', '.join('%s %d' % (n, counts[n]) for n in names)))
    return 1 if any(counts.values()) else 0


if __name__ == '__main__':
    sys.exit(main())
