#!/usr/bin/python3
"""Compares the values an .xlsx file holds with those of its .xls.

Both sides are read from the files themselves, never through an office
(which recalculates, re-lays-out pivot tables and rewrites errors on load):

- the .xlsx: every cell's cached value (numbers, shared and inline strings,
  booleans, errors, ISO dates), its formula, the 1904 flag, merged ranges
  and pivot-table output ranges. python3-openpyxl reads the cell values
  where it can; where it cannot (the "strict" flavour, or a file it
  rejects) the package is read with zipfile and xml.etree, by local name,
  so that both flavours read alike. Text always comes from the package,
  decoded as Excel shows it (_xHHHH_ escapes, _x005F_ an escaped
  underscore), because openpyxl leaves escapes undecoded and drops the
  marker of an escaped underscore.
- the .xls: python3-xlrd, values as cached in the file, merged ranges.

Input: a file of pairs, one a line: "<.xlsx>\t<.xls>". Output, per pair:
    FILE\t<line number, from 0>\t<reader>
    C\t<class>\t<sheet>\t<cells>\t<first cell>\t<what happened there>
    X\t<why the pair could not be compared>
"""
import datetime
import posixpath
import re
import struct
import sys
import warnings
import zipfile
import xml.etree.ElementTree as ET

import xlrd

warnings.simplefilter('ignore')

VOLATILE = re.compile(r'(?<![A-Za-z0-9_.])(NOW|TODAY|RAND|RANDBETWEEN|OFFSET|INDIRECT|CELL|INFO)\s*\(', re.I)
ESCAPE = re.compile(r'_x([0-9A-Fa-f]{4})_')
XLS_ROWS, XLS_COLUMNS = 65536, 256


def local(tag):
    return tag.rsplit('}', 1)[-1]


def decode(text):
    """Excel's _xHHHH_ escapes; _x005F_ escapes the underscore of one."""
    if '_x' not in text:
        return text
    text = ESCAPE.sub(lambda m: chr(int(m.group(1), 16)), text)
    # a pair of escaped surrogates is one character
    return text.encode('utf-16-le', 'surrogatepass').decode('utf-16-le', 'surrogatepass')


def sheet_name(name):
    """A sheet's name as a program that writes .xls can keep it: escapes
    decoded, a lone surrogate (no character) in place of U+FFFD."""
    name = decode(name or '')
    return re.sub('[\ud800-\udfff]', '\ufffd', name.encode('utf-16', 'surrogatepass').decode('utf-16', 'replace'))


def cell_ref(ref):
    m = re.match(r'\$?([A-Z]+)\$?(\d+)', ref.upper())
    col = 0
    for ch in m.group(1):
        col = col * 26 + ord(ch) - 64
    return int(m.group(2)) - 1, col - 1


def range_ref(ref):
    parts = ref.split(':')
    r0, c0 = cell_ref(parts[0])
    r1, c1 = cell_ref(parts[-1])
    return min(r0, r1), max(r0, r1), min(c0, c1), max(c0, c1)  # a writer may give the end first


def cell_name(r, c):
    name = ''
    c += 1
    while c:
        c, rem = divmod(c - 1, 26)
        name = chr(65 + rem) + name
    return '%s%d' % (name, r + 1)


def serial(moment, date1904):
    """A date, date-time, time or duration as the serial number Excel keeps."""
    if isinstance(moment, datetime.timedelta):
        return moment.total_seconds() / 86400.0
    if isinstance(moment, datetime.time):
        return (datetime.datetime.combine(datetime.date(2000, 1, 1), moment)
                - datetime.datetime(2000, 1, 1)).total_seconds() / 86400.0
    if not isinstance(moment, datetime.datetime):
        moment = datetime.datetime.combine(moment, datetime.time())
    if date1904:
        base = datetime.datetime(1904, 1, 1)
    elif moment < datetime.datetime(1900, 3, 1):
        base = datetime.datetime(1899, 12, 31)  # day 1 is 1900-01-01; 1900 counted a leap year
    else:
        base = datetime.datetime(1899, 12, 30)
    return (moment - base).total_seconds() / 86400.0


ISO = re.compile(r'^(?:(\d{4})-(\d{2})-(\d{2}))?(?:T?(\d{2}):(\d{2})(?::(\d{2})(\.\d+)?)?)?Z?$')


DURATION = re.compile(r'^(-)?P(?:(\d+(?:\.\d+)?)D)?(?:T(?:(\d+(?:\.\d+)?)H)?(?:(\d+(?:\.\d+)?)M)?(?:(\d+(?:\.\d+)?)S)?)?$')


def iso_serial(text, date1904):
    """An ISO date, date-time or time (as a strict workbook writes them) as
    a serial number, a duration ("PT24H0M0.000S") as the days it lasts; the
    text itself when it is none."""
    d = DURATION.match(text.strip())
    if d and any(d.group(i) for i in range(2, 6)):
        days = float(d.group(2) or 0) + (float(d.group(3) or 0) * 3600 + float(d.group(4) or 0) * 60
                                         + float(d.group(5) or 0)) / 86400.0
        return -days if d.group(1) else days
    m = ISO.match(text.strip())
    if not m or (m.group(1) is None and m.group(4) is None):
        return text
    days = 0.0
    if m.group(1) is not None:
        try:
            days = serial(datetime.date(int(m.group(1)), int(m.group(2)), int(m.group(3))), date1904)
        except ValueError:
            return text
    hours, minutes, seconds = int(m.group(4) or 0), int(m.group(5) or 0), int(m.group(6) or 0)
    if hours > 24 or minutes > 59 or seconds > 60:
        return text
    return days + ((hours * 60 + minutes) * 60 + seconds + float(m.group(7) or 0)) / 86400.0


class Package:
    """The parts of an .xlsx package, followed through their relationships."""

    def __init__(self, path):
        self.zip = zipfile.ZipFile(path)
        self.names = {n.lower(): n for n in self.zip.namelist()}

    def part(self, name):
        real = self.names.get(name.lstrip('/').lower())
        return self.zip.open(real) if real else None

    def rels(self, name, external=False):
        """(id, kind, part) of each relationship of `name`; those to
        outside the package only when `external`, their target as written."""
        folder, base = posixpath.split(name)
        f = self.part(posixpath.join(folder, '_rels', base + '.rels'))
        out = []
        if f is None:
            return out
        for e in ET.parse(f).getroot():
            target = e.get('Target', '')
            if e.get('TargetMode') == 'External':
                if external:
                    out.append((e.get('Id'), e.get('Type', '').rsplit('/', 1)[-1], target))
                continue
            target = target.lstrip('/') if target.startswith('/') else posixpath.normpath(posixpath.join(folder, target))
            out.append((e.get('Id'), e.get('Type', '').rsplit('/', 1)[-1], target))
        return out


def rich_text(element):
    """The text of a string item: its runs, phonetic runs left out."""
    out = []

    def walk(e):
        for child in e:
            name = local(child.tag)
            if name == 'rPh':
                continue
            if name == 't':
                out.append(child.text or '')
            else:
                walk(child)
    walk(element)
    return decode(''.join(out))


class Source:
    """Everything compared on the .xlsx side."""

    def __init__(self, path):
        self.pkg = Package(path)
        self.reader = 'zipfile+xml.etree'
        main = next((t for _, kind, t in self.pkg.rels('') if kind == 'officeDocument'), 'xl/workbook.xml')
        self.workbook = main
        root = ET.parse(self.pkg.part(main)).getroot()
        self.date1904 = False
        self.sheets = []  # (name, part or None)
        rels = {rid: (kind, target) for rid, kind, target in self.pkg.rels(main)}
        children = list(root)
        for e in root.iter():
            name = local(e.tag)
            if name == 'workbookPr' and e in children:  # not the x15 one of an extension list
                self.date1904 = e.get('date1904', '0').lower() in ('1', 'true')
            elif name == 'sheet':
                rid = next((v for k, v in e.attrib.items() if local(k) == 'id'), None)
                kind, target = rels.get(rid, ('', None))
                self.sheets.append((sheet_name(e.get('name')), target if kind == 'worksheet' else None))
        self.strings = []
        for _, kind, target in self.pkg.rels(main):
            if kind == 'sharedStrings' and self.pkg.part(target) is not None:  # a writer may name a part it left out
                for _, e in ET.iterparse(self.pkg.part(target)):
                    if local(e.tag) == 'si':
                        self.strings.append(rich_text(e))
                        e.clear()

    def cells(self, part):
        """cell -> (value, formula or None); cells without a cached value left out."""
        cells, merges = {}, []
        shared = {}
        row, col = -1, -1  # a <row> without its number follows the one before
        for event, e in ET.iterparse(self.pkg.part(part), events=('start', 'end')):
            name = local(e.tag)
            if event == 'start':
                if name == 'row':
                    row = int(e.get('r', row + 2)) - 1
                    col = -1
                continue
            if name == 'mergeCell':
                merges.append(range_ref(e.get('ref')))
            if name != 'c':
                continue
            ref = e.get('r')
            if ref:
                row, col = cell_ref(ref)
            else:
                col += 1
            kind = e.get('t', 'n')
            v = f = inline = None
            for child in e:
                n = local(child.tag)
                if n == 'v':
                    v = child.text or ''
                elif n == 'f':
                    f = child.text or ''
                    if child.get('t') == 'shared' and child.get('si') is not None:
                        if f:
                            shared[child.get('si')] = f
                        else:
                            f = shared.get(child.get('si'), '')
                elif n == 'is':
                    inline = rich_text(child)
            e.clear()
            value = None
            if kind == 'inlineStr':
                value = inline if inline is not None else (decode(v) if v is not None else None)
            elif v is None or (kind != 'str' and not v.strip()):
                value = None  # an empty <v> (as some writers leave one) holds no value
            elif kind == 's':
                value = self.strings[int(v)]
            elif kind == 'str':
                value = decode(v)
            elif kind == 'b':
                value = v.strip() in ('1', 'true')
            elif kind == 'e':
                value = ('error', v.strip())
            elif kind == 'd':
                value = iso_serial(v, self.date1904)
            else:
                value = float(v)
            if value is not None or f is not None:  # a formula without a result holds nothing to keep
                cells[(row, col)] = (value, f)
        return cells, merges

    def pivot_ranges(self, part):
        out = []
        for _, kind, target in self.pkg.rels(part):
            if kind != 'pivotTable':
                continue
            for e in ET.parse(self.pkg.part(target)).getroot():
                if local(e.tag) == 'location':
                    r0, r1, c0, c1 = range_ref(e.get('ref'))
                    pages = int(e.get('rowPageCount', '0') or 0)
                    out.append((max(0, r0 - (pages + 1 if pages else 0)), r1, c0, max(c1, c0 + int(e.get('colPageCount', '0') or 0) * 2)))
        return out


def openpyxl_values(path, source):
    """Each worksheet's cached values as openpyxl reads them (transitional
    files), numbers as stored (no date conversion); None where it cannot."""
    try:
        import openpyxl
        book = openpyxl.load_workbook(path, read_only=True, data_only=True, keep_links=False)
    except Exception:
        return None
    book._date_formats = set()  # serial numbers as stored, not datetimes
    book._timedelta_formats = set()
    out = {}
    try:
        for ws in book.worksheets:
            values = {}
            ws.reset_dimensions()  # a writer's <dimension> may be wrong ("A1"): every row and column is read
            for row in ws.iter_rows():
                for cell in row:
                    v = getattr(cell, 'value', None)
                    if v is None:
                        continue
                    if cell.data_type == 'e':
                        v = ('error', v)
                    elif isinstance(v, bool):
                        pass
                    elif isinstance(v, (int, float)):
                        v = float(v)
                    elif isinstance(v, (datetime.datetime, datetime.date, datetime.time, datetime.timedelta)):
                        v = serial(v, source.date1904)
                    values[(cell.row - 1, cell.column - 1)] = v
            out[ws.title] = values
    except Exception:
        return None
    finally:
        book.close()
    if set(out) != {name for name, part in source.sheets if part is not None}:
        return None  # it did not find the worksheets (as in the strict flavour)
    return out


def own_text(value, package_cell):
    """openpyxl drops the "x005F_" of an escaped underscore before its text
    can be decoded: text comes from the package, decoded as Excel does."""
    if isinstance(value, str) and package_cell is not None and isinstance(package_cell[0], str):
        return package_cell[0]
    return value


XLS_ERRORS = xlrd.error_text_from_code


def xls_value(cell):
    if cell.ctype == 1:
        return cell.value
    if cell.ctype in (2, 3):
        return float(cell.value)
    if cell.ctype == 4:
        return bool(cell.value)
    if cell.ctype == 5:
        return ('error', XLS_ERRORS.get(cell.value, '#%d' % cell.value))
    return None


def same(a, b):
    if a == b and type(a) == type(b):
        return True
    if isinstance(a, float) and isinstance(b, float):
        return abs(a - b) <= 1e-11 * max(1.0, abs(a))
    if a == '' and b is None:
        return True
    return False


def show(v):
    if v is None:
        return '(empty)'
    if isinstance(v, tuple):
        return v[1]
    if isinstance(v, bool):
        return 'TRUE' if v else 'FALSE'
    if isinstance(v, float):
        return repr(v)
    return '"%s"' % v.replace('\r', '\\r').replace('\n', '\\n')[:40]


def text_kind(a, b):
    if isinstance(b, str) and '_x' in b and decode(b) == a:
        return 'text: _xHHHH_ escape'
    if isinstance(b, str) and '\r' in a and (a.replace('\r', '') == b.replace('\r', '')
                                             or a.replace('\r\n', '\n').replace('\r', '\n') == b):
        return 'text: carriage return'
    if isinstance(b, str) and len(b) < len(a) and a.startswith(b):
        return 'text: cut'
    return 'text: other'


def classify(src, dst, formula, in_pivot, volatile_book):
    if in_pivot:
        return 'pivot-table output'
    if formula is not None and VOLATILE.search(formula):
        return 'volatile function'
    if formula is not None and isinstance(src, str) and (dst == 0.0 or dst is None) and not isinstance(dst, bool):
        return 'formula text result as 0'
    if isinstance(src, tuple):
        return 'error changed'
    if formula is not None and isinstance(dst, tuple):
        return 'evaluated into an error'
    if isinstance(src, float) and isinstance(dst, float) and abs(src - dst) < 1.5 / 86400 and src != int(src):
        return 'date-time fraction'
    if formula is not None and volatile_book:
        return 'volatile function'
    if isinstance(src, str) and (isinstance(dst, str) or dst is None):
        return text_kind(src, dst or '')
    return 'other'


def chart_sheet_names(target_path, kind=0x02):
    """The names of the .xls file's chart sheets (or, of kind 1, its Excel
    4.0 macro sheets), which xlrd leaves out: the BOUNDSHEET records of that
    kind, read from the workbook stream."""
    try:
        import olefile
        ole = olefile.OleFileIO(target_path)
        data = ole.openstream('Workbook' if ole.exists('Workbook') else 'Book').read()
        ole.close()
    except Exception:
        return set()
    names, pos = set(), 0
    while pos + 4 <= len(data):
        rid, size = struct.unpack_from('<HH', data, pos)
        body = data[pos + 4:pos + 4 + size]
        pos += 4 + size
        if rid == 0x000A:  # the end of the globals
            break
        if rid == 0x0085 and len(body) >= 8 and body[5] == kind:
            count, wide = body[6], body[7] & 1
            raw = body[8:8 + count * (2 if wide else 1)]
            names.add(raw.decode('utf-16-le' if wide else 'latin-1'))
    return names


def compare(source_path, target_path, emit):
    source = Source(source_path)
    cross = openpyxl_values(source_path, source)
    if cross is not None:
        source.reader = 'openpyxl'
    book = xlrd.open_workbook(target_path, formatting_info=True)
    if bool(book.datemode) != source.date1904:
        emit('other', '', 1, '', '1904 date flag %s became %s' % (source.date1904, bool(book.datemode)))
    xls_sheets = {s.name: s for s in book.sheets()}
    # A chart sheet (no part of values) may stay one, which xlrd does not list.
    charts = chart_sheet_names(target_path)
    # A macro sheet stays one too, and is not compared: xlrd reads none.
    charts |= chart_sheet_names(target_path, 0x01)
    worksheets = []
    for name, part in source.sheets:
        if name not in xls_sheets and not (part is None and name in charts):
            emit('other', name, 1, '', 'sheet missing from the .xls')
            continue
        if part is not None:
            worksheets.append((name, part))
    if len(book.sheets()) + len(charts) != len(source.sheets):
        emit('other', '', 1, '', '%d sheets became %d' % (len(source.sheets), len(book.sheets()) + len(charts)))
    read = [(name, part) + source.cells(part) for name, part in worksheets]
    volatile_book = any(f and VOLATILE.search(f) for _, _, cells, _ in read for _, f in cells.values())
    for name, part, cells, merges in read:
        sheet = xls_sheets[name]
        pivots = source.pivot_ranges(part)
        values = cross.get(name) if cross is not None else None
        if values is not None:  # openpyxl's values, the formulas from the package
            package = cells
            cells = {rc: (own_text(v, package.get(rc)), package.get(rc, (None, None))[1]) for rc, v in values.items()}
            # what openpyxl reads as nothing: a formula without a result, and
            # an empty text (a formula's "" result, <v/>), which it drops
            cells.update({rc: cell for rc, cell in package.items() if cell[0] in (None, '') and rc not in cells})
        found = {}

        def note(kind, r, c, what):
            entry = found.setdefault(kind, [0, None, None, (r, c)])
            entry[0] += 1
            if (r, c) < entry[3]:
                entry[3] = (r, c)
                entry[1] = None
            if entry[1] is None:
                entry[1], entry[2] = cell_name(r, c), what
        keys = set(cells)
        for r in range(min(sheet.nrows, XLS_ROWS)):
            for c in range(min(sheet.ncols, XLS_COLUMNS)):
                if sheet.cell_type(r, c) not in (0, 6):
                    keys.add((r, c))
        for r, c in sorted(keys):
            src, formula = cells.get((r, c), (None, None))
            if r >= XLS_ROWS or c >= XLS_COLUMNS:
                note('beyond the .xls grid', r, c, show(src))
                continue
            dst = xls_value(sheet.cell(r, c)) if r < sheet.nrows and c < sheet.ncols else None
            if src is None and formula is not None:
                continue  # the workbook holds no result there
            if src is None and (r, c) not in cells and formula is None and dst is not None:
                in_pivot = any(r0 <= r <= r1 and c0 <= c <= c1 for r0, r1, c0, c1 in pivots)
                note('pivot-table output' if in_pivot else 'other', r, c, '(empty) became %s' % show(dst))
                continue
            if same(src, dst):
                continue
            in_pivot = any(r0 <= r <= r1 and c0 <= c <= c1 for r0, r1, c0, c1 in pivots)
            kind = classify(src, dst, formula, in_pivot, volatile_book)
            what = '%s became %s' % (show(src), show(dst))
            if formula:
                what += ' (=%s)' % formula[:50]
            note(kind, r, c, what)
        kept = {(r0, r1 - 1, c0, c1 - 1) for r0, r1, c0, c1 in sheet.merged_cells}
        lost = [m for m in merges if m[1] < XLS_ROWS and m[3] < XLS_COLUMNS and m not in kept]
        if lost:
            r0, _, c0, _ = min(lost)
            found['merged ranges'] = [len(lost), cell_name(r0, c0), '%d of %d merged ranges lost' % (len(lost), len(merges)), None]
        for kind, (count, first, what, _) in sorted(found.items()):
            emit(kind, name, count, first, what)
    return source.reader


def main():
    sys.stdout.reconfigure(errors='backslashreplace')  # a lone surrogate in a text is shown, not fatal
    pairs = [line.rstrip('\n').split('\t') for line in open(sys.argv[1], encoding='utf-8') if '\t' in line]
    for i, (xlsx, xls) in enumerate(pairs):
        lines = []

        def emit(kind, sheet, count, first, what):
            lines.append('C\t%s\t%s\t%d\t%s\t%s' % (kind, sheet, count, first, what.replace('\t', ' ').replace('\n', '\\n')))
        try:
            reader = compare(xlsx, xls, emit)
            print('FILE\t%d\t%s' % (i, reader))
            for line in lines:
                print(line)
        except Exception as e:  # one unreadable pair does not stop the others
            print('FILE\t%d\t-' % i)
            print('X\t%s: %s' % (type(e).__name__, str(e).replace('\n', ' ')[:200]))
        sys.stdout.flush()


if __name__ == '__main__':
    main()
