#!/usr/bin/python3
"""Counts formulas on both sides of a conversion, per workbook.

For each source workbook (.xlsx/.xlsm) and the .xls written from it:
  - formulas in the workbook: cells with an <f> element, and every cell of an
    array formula's range;
  - formulas in the .xls: FORMULA records of each worksheet, read from the
    BIFF8 records themselves;
  - formulas the program's report says it kept as values;
  - workbook formulas whose cell in the .xls holds no formula (became a value,
    or is gone);
  - formula cells whose cached result in the .xls differs from the one the
    workbook holds, and workbook formulas that hold no cached result at all.

Usage:
  count_formulas.py --sources DIR_OR_LIST --written DIR [--report REPORT.tsv]
                    [--run PROGRAM] [--csv OUT.csv] [--recursive]
                    [--timeout SECONDS] [--batch N]

--sources is a folder (its .xlsx/.xlsm files; --recursive for its whole
tree) or a text file with one path a line. With --run, PROGRAM converts all
sources into --written first (in batches), writing its report there;
otherwise the .xls files already in --written are read, named like their
sources, or as the report (--report) names them.

Run with /usr/bin/python3 (needs olefile).
"""

import argparse
import csv
import datetime
import math
import os
import posixpath
import re
import signal
import struct
import subprocess
import sys
import zipfile
import xml.etree.ElementTree as ET

import olefile

# Report lines that say formulas were replaced by their results. A loss line
# counts when it holds one of KEPT_AS_VALUES and none of NOT_KEPT; its
# number is the count it begins with ("3 formula(s) ...").
# The sentences are in src/fidelity (SheetResultsPutBack.cpp,
# TextResultsAsValues.cpp, KeptFormulaLosses.cpp); adjust here when they change.
KEPT_AS_VALUES = (
    "without the formula",
    "kept as values",
    "kept as a value",
    "replaced by its result",
    "replaced by their results",
    "wrote their values only",
)
NOT_KEPT = (
    "could not be kept",
    "could not be replaced",
)
LOSS_COUNT = re.compile(r"(?:^|: )(\d+) [^:]*?formula\(s\)")

XLS_GRID_ROWS = 65536
XLS_GRID_COLUMNS = 256

# Formulas that stand for nothing but an error: how the program keeps a
# workbook's error result (=NA(), =1/0, =#REF! and so on). Class bits of the
# tokens are masked out before comparing.
ERROR_STAND_INS = (
    bytes([0x21, 0x0A, 0x00]),                        # NA()
    bytes([0x1E, 0x01, 0x00, 0x1E, 0x00, 0x00, 0x06]),  # 1/0
)

ERROR_CODES = {0x00: "#NULL!", 0x07: "#DIV/0!", 0x0F: "#VALUE!", 0x17: "#REF!",
               0x1D: "#NAME?", 0x24: "#NUM!", 0x2A: "#N/A"}

COLUMNS = ["source", "xls", "status", "sheets", "sheets_unmapped",
           "formulas_xlsx", "formulas_xls", "named_as_values", "became_values",
           "beyond_grid", "error_stand_ins", "results_differing", "no_cached_value",
           "first_became_value", "first_difference", "note"]


class Timeout(Exception):
    pass


def on_alarm(signum, frame):
    raise Timeout()


# ---------------------------------------------------------------- helpers

def local(tag):
    return tag.rsplit("}", 1)[-1] if "}" in tag else tag


def column_number(letters):
    n = 0
    for ch in letters:
        n = n * 26 + (ord(ch.upper()) - 64)
    return n - 1


CELL_REF = re.compile(r"^\$?([A-Za-z]{1,3})\$?(\d+)$")


def parse_cell(ref):
    m = CELL_REF.match(ref.strip())
    if not m:
        return None
    return int(m.group(2)) - 1, column_number(m.group(1))


def parse_range(ref):
    # "A1:B3" or "A1"; the first area when several are given.
    ref = ref.split()[0] if ref.split() else ref
    parts = ref.split(":")
    first = parse_cell(parts[0])
    last = parse_cell(parts[-1]) if len(parts) > 1 else first
    if first is None or last is None:
        return None
    return (min(first[0], last[0]), min(first[1], last[1]),
            max(first[0], last[0]), max(first[1], last[1]))


def cell_name(row, col):
    letters = ""
    col += 1
    while col:
        col, rest = divmod(col - 1, 26)
        letters = chr(65 + rest) + letters
    return "%s%d" % (letters, row + 1)


ESCAPE = re.compile(r"_x([0-9A-Fa-f]{4})_")


def unescape_ooxml(text):
    if text is None or "_x" not in text:
        return text
    text = ESCAPE.sub(lambda m: chr(int(m.group(1), 16)), text)
    # Escaped surrogates pair up; a lone one becomes U+FFFD, as in the .xls.
    return text.encode("utf-16-le", "surrogatepass").decode("utf-16-le", "replace")


def rich_text(elem):
    # The text of an <si> or <is>: its runs, without phonetic runs.
    parts = []

    def walk(e):
        name = local(e.tag)
        if name in ("rPh", "phoneticPr"):
            return
        if name == "t" and e.text:
            parts.append(e.text)
        for child in e:
            walk(child)

    walk(elem)
    return unescape_ooxml("".join(parts))


def numbers_equal(a, b):
    if a == b:
        return True
    if math.isnan(a) or math.isnan(b):
        return False
    big = max(abs(a), abs(b))
    if big < 1:
        return abs(a - b) <= 1e-11
    return abs(a - b) <= 1e-9 * big


def iso_to_serial(text, date1904):
    text = text.strip()
    try:
        if "T" in text:
            moment = datetime.datetime.fromisoformat(text.rstrip("Z"))
        elif ":" in text:
            t = datetime.time.fromisoformat(text)
            return (t.hour * 3600 + t.minute * 60 + t.second + t.microsecond / 1e6) / 86400.0
        else:
            moment = datetime.datetime.fromisoformat(text)
    except ValueError:
        return None
    base = datetime.datetime(1904, 1, 1) if date1904 else datetime.datetime(1899, 12, 30)
    delta = moment - base
    serial = delta.days + delta.seconds / 86400.0 + delta.microseconds / 86400e6
    if not date1904 and serial < 61:
        serial -= 1  # the 1900 system's missing 29 February
    return serial


# ---------------------------------------------------------------- the workbook

class Package:
    def __init__(self, path):
        self.zip = zipfile.ZipFile(path)
        self.names = {}
        for name in self.zip.namelist():
            self.names.setdefault(name.replace("\\", "/").lstrip("/").lower(), name)

    def has(self, part):
        return part.lstrip("/").lower() in self.names

    def open(self, part):
        return self.zip.open(self.names[part.lstrip("/").lower()])

    def relationships(self, part):
        folder, name = posixpath.split(part.lstrip("/"))
        rels = posixpath.join(folder, "_rels", name + ".rels")
        found = {}
        if not self.has(rels):
            return found
        with self.open(rels) as f:
            for elem in ET.parse(f).getroot():
                if local(elem.tag) != "Relationship":
                    continue
                target = elem.get("Target", "")
                if elem.get("TargetMode") == "External":
                    continue
                if target.startswith("/"):
                    resolved = target.lstrip("/")
                else:
                    resolved = posixpath.normpath(posixpath.join(folder, target))
                found[elem.get("Id")] = (elem.get("Type", ""), resolved)
        return found


def read_workbook(path):
    """Returns (package, sheets, shared strings part, date1904); sheets is a
    list of (name, part, kind) of the sheets that hold cells (worksheets and
    macro sheets), in the workbook's order."""
    pkg = Package(path)
    workbook = "xl/workbook.xml"
    for rel_type, target in pkg.relationships("").values():
        if rel_type.endswith("/officeDocument"):
            workbook = target
    rels = pkg.relationships(workbook)
    sheets = []
    date1904 = False
    with pkg.open(workbook) as f:
        root = ET.parse(f).getroot()
    for elem in root.iter():
        name = local(elem.tag)
        if name == "workbookPr":
            date1904 = elem.get("date1904", "0").lower() in ("1", "true")
        elif name == "sheet":
            rid = None
            for key, value in elem.attrib.items():
                if local(key) == "id" and key.startswith("{"):
                    rid = value
            rel_type, target = rels.get(rid, ("", None))
            if target is None:
                sheets.append((unescape_ooxml(elem.get("name", "")), None, "no part"))
                continue
            kind = rel_type.rsplit("/", 1)[-1]
            if kind in ("chartsheet", "dialogsheet"):
                continue
            sheets.append((unescape_ooxml(elem.get("name", "")), target, kind))
    shared_part = None
    for rel_type, target in rels.values():
        if rel_type.endswith("/sharedStrings"):
            shared_part = target
    return pkg, sheets, shared_part, date1904


def read_shared_strings(pkg, part):
    strings = []
    if part is None or not pkg.has(part):
        return strings
    with pkg.open(part) as f:
        for event, elem in ET.iterparse(f, events=("end",)):
            if local(elem.tag) == "si":
                strings.append(rich_text(elem))
                elem.clear()
    return strings


ERROR_CONSTANTS = {"NA()", "1/0", "#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A"}


def is_error_constant(text):
    return bool(text) and text.replace(" ", "").lstrip("=").upper() in ERROR_CONSTANTS


def read_sheet_formulas(pkg, part):
    """Formula cells of one worksheet part: {(row, col): (t, value, plain)},
    value being the <v> text (or the inline text for inlineStr; None when the
    cell has none), plain telling that the formula is itself only an error
    constant such as NA() or 1/0."""
    cells = {}
    arrays = []       # array ranges still ahead: (r1, c1, r2, c2, plain)
    all_arrays = []
    shared_plain = {}  # si of a shared formula -> plain
    in_data = False
    data_elem = None
    row = -1
    col = -1
    with pkg.open(part) as f:
        for event, elem in ET.iterparse(f, events=("start", "end")):
            name = local(elem.tag)
            if event == "start":
                if name == "sheetData":
                    in_data = True
                    data_elem = elem
                elif in_data and name == "row":
                    r = elem.get("r")
                    row = int(r) - 1 if r and r.isdigit() else row + 1
                    col = -1
                continue
            if not in_data:
                continue
            if name in ("sheetData", "row"):
                # Done with: what was read is dropped, big sheets stay small.
                data_elem.clear()
                in_data = name == "row"
                continue
            if name != "c":
                continue
            ref = elem.get("r")
            at = parse_cell(ref) if ref else None
            if at is None:
                at = (max(row, 0), col + 1)
            col = at[1]
            f_elem = v_elem = is_elem = None
            for child in elem:
                child_name = local(child.tag)
                if child_name == "f":
                    f_elem = child
                elif child_name == "v":
                    v_elem = child
                elif child_name == "is":
                    is_elem = child
            array = None
            if arrays:
                arrays = [a for a in arrays if a[2] >= at[0]]
                for a in arrays:
                    if a[0] <= at[0] <= a[2] and a[1] <= at[1] <= a[3]:
                        array = a
                        break
            plain = False
            if f_elem is not None:
                kind = f_elem.get("t")
                plain = is_error_constant(f_elem.text)
                if kind == "shared":
                    si = f_elem.get("si")
                    if f_elem.text:
                        shared_plain[si] = plain
                    else:
                        plain = shared_plain.get(si, False)
                elif kind == "array" and f_elem.get("ref"):
                    span = parse_range(f_elem.get("ref"))
                    if span:
                        arrays.append(span + (plain,))
                        all_arrays.append(span + (plain,))
            elif array is not None:
                plain = array[4]
            if f_elem is not None or array is not None:
                t = elem.get("t", "n")
                if is_elem is not None:
                    value = rich_text(is_elem)
                elif v_elem is not None:
                    value = v_elem.text or ""
                else:
                    value = None
                cells[at] = (t, value, plain)
            elem.clear()
    # Cells of an array range that the sheet does not list hold a formula too.
    for r1, c1, r2, c2, plain in all_arrays:
        if (r2 - r1 + 1) * (c2 - c1 + 1) > 4_000_000:
            continue
        for r in range(r1, r2 + 1):
            for c in range(c1, c2 + 1):
                cells.setdefault((r, c), ("n", None, plain))
    return cells


def cached_result(t, value, shared, date1904):
    """The workbook's cached result as (kind, value); None when there is none."""
    if value is None:
        return None
    if t == "s":
        try:
            return ("str", shared()[int(value)])
        except (ValueError, IndexError):
            return ("bad", value)
    if t in ("str", "inlineStr"):
        return ("str", unescape_ooxml(value))
    if t == "b":
        return ("bool", value.strip().lower() in ("1", "true"))
    if t == "e":
        return ("err", value.strip())
    if t == "d":
        serial = iso_to_serial(value, date1904)
        return ("num", serial) if serial is not None else ("bad", value)
    if value.strip() == "":
        return None
    try:
        return ("num", float(value))
    except ValueError:
        return ("bad", value)


def same_result(ours, theirs):
    if ours[0] != theirs[0]:
        return False
    if ours[0] == "num":
        return numbers_equal(ours[1], theirs[1])
    return ours[1] == theirs[1]


def show(result):
    kind, value = result[:2]
    if kind == "str":
        return repr(value[:40]) + ("..(%d)" % len(value) if len(value) > 40 else "")
    if kind == "bool":
        return "TRUE" if value else "FALSE"
    return str(value)


# ---------------------------------------------------------------- the .xls

def decode_string(data, pieces, biff8):
    """A STRING record's text; pieces are the CONTINUE records after it."""
    if not biff8:
        cch = struct.unpack_from("<H", data, 0)[0]
        return data[2:2 + cch].decode("cp1252", "replace")
    cch = struct.unpack_from("<H", data, 0)[0]
    chunks = [data[2:]] + pieces
    text = []
    left = cch
    for chunk in chunks:
        if left <= 0 or not chunk:
            break
        wide = chunk[0] & 0x01
        body = chunk[1:]
        if wide:
            n = min(left, len(body) // 2)
            text.append(body[:2 * n].decode("utf-16-le", "replace"))
        else:
            n = min(left, len(body))
            text.append(body[:n].decode("latin-1"))
        left -= n
    return "".join(text)


def stands_for_error(rgce):
    if not rgce:
        return False
    if len(rgce) == 2 and rgce[0] == 0x1C:
        return True
    if rgce and rgce[0] in (0x21, 0x41, 0x61):
        rgce = bytes([0x21]) + rgce[1:]
    return rgce in ERROR_STAND_INS


def read_xls(path):
    """Returns (sheets, oddities): sheets is a list of (name, type, cells,
    stand-ins) for the worksheets and macro sheets in BOUNDSHEET order; cells
    maps (row, col) to the FORMULA record's cached result, stand-ins is the
    set of cells whose formula is only an error constant."""
    oddities = []
    with olefile.OleFileIO(path) as ole:
        stream_name = None
        for entry in ole.listdir():
            if len(entry) == 1 and entry[0].lower() in ("workbook", "book"):
                if stream_name is None or entry[0].lower() == "workbook":
                    stream_name = entry[0]
        if stream_name is None:
            raise ValueError("no Workbook stream")
        data = ole.openstream(stream_name).read()

    biff8 = True
    bound = []           # (offset, state, type, name)
    substreams = {}      # BOF offset -> (BOF type, cells)
    order = []           # BOF offsets of the substreams after the globals
    depth = 0
    stand_ins = set()    # cells of the sheet being read whose formula is an error constant
    short = {}           # cell -> its tokens, when few (a shared one's ptgExp too)
    anchors = {}         # top-left cell -> tokens of a shared or array formula
    current = None       # cells of the worksheet being read, or None
    pending = None       # cell whose text result the next STRING record holds
    string_at = None     # (cell, STRING data, CONTINUE pieces) being gathered
    first = True
    pos = 0
    size = len(data)

    def finish_string():
        nonlocal string_at
        if string_at is not None:
            cell, body, pieces = string_at
            current[cell] = ("str", decode_string(body, pieces, biff8))
            string_at = None

    while pos + 4 <= size:
        rid, length = struct.unpack_from("<HH", data, pos)
        body = data[pos + 4:pos + 4 + length]
        at = pos
        pos += 4 + length
        if string_at is not None and rid != 0x003C:
            finish_string()
        if rid in (0x0809, 0x0209, 0x0409, 0x0009):
            kind = struct.unpack_from("<H", body, 2)[0] if len(body) >= 4 else 0
            if first:
                version = struct.unpack_from("<H", body, 0)[0] if len(body) >= 2 else 0
                biff8 = rid == 0x0809 and version == 0x0600
                first = False
                depth = 1
                continue
            if depth == 0:
                depth = 1
                cells = {}
                stand_ins = set()
                short, anchors = {}, {}
                substreams[at] = (kind, cells, stand_ins)
                order.append(at)
                current = cells if kind in (0x0010, 0x0040) else None
            else:
                depth += 1   # a chart or another substream inside a sheet
            continue
        if rid == 0x000A:
            depth = max(depth - 1, 0)
            if depth == 0 and current is not None:
                for cell, tokens in short.items():
                    if tokens[0] == 0x01 and len(tokens) == 5:
                        tokens = anchors.get(struct.unpack_from("<HH", tokens, 1), b"")
                    if stands_for_error(tokens):
                        stand_ins.add(cell)
                current = None
                pending = None
            continue
        if depth == 0:
            continue
        if rid == 0x0085 and current is None and not order:
            offset, state, dt = struct.unpack_from("<IBB", body, 0)
            if biff8:
                cch, flags = body[6], body[7]
                raw = body[8:]
                name = (raw[:2 * cch].decode("utf-16-le", "replace") if flags & 1
                        else raw[:cch].decode("latin-1"))
            else:
                cch = body[6]
                name = body[7:7 + cch].decode("cp1252", "replace")
            bound.append((offset, state, dt, name))
            continue
        if current is None or depth != 1:
            continue
        if rid == 0x0006:
            row, col = struct.unpack_from("<HH", body, 0)
            result = body[6:14]
            cell = (row, col)
            pending = None
            cce = struct.unpack_from("<H", body, 20)[0] if len(body) >= 22 else 0
            if 0 < cce <= 8:
                short[cell] = body[22:22 + cce]
            if result[6:8] == b"\xff\xff":
                kind = result[0]
                if kind == 0:
                    current[cell] = ("str", "")
                    pending = cell
                elif kind == 1:
                    current[cell] = ("bool", bool(result[2]))
                elif kind == 2:
                    current[cell] = ("err", ERROR_CODES.get(result[2], "#ERR%d" % result[2]))
                elif kind == 3:
                    current[cell] = ("str", "")
                else:
                    current[cell] = ("bad", result.hex())
            else:
                current[cell] = ("num", struct.unpack("<d", result)[0])
        elif rid == 0x04BC and len(body) >= 10:   # SHRFMLA
            first_row, _, first_col = struct.unpack_from("<HHB", body, 0)
            cce = struct.unpack_from("<H", body, 8)[0]
            anchors[(first_row, first_col)] = body[10:10 + cce]
        elif rid == 0x0221 and len(body) >= 14:   # ARRAY
            first_row, _, first_col = struct.unpack_from("<HHB", body, 0)
            cce = struct.unpack_from("<H", body, 12)[0]
            anchors[(first_row, first_col)] = body[14:14 + cce]
        elif rid == 0x0207 and pending is not None:
            string_at = (pending, body, [])
            pending = None
        elif rid == 0x003C and string_at is not None:
            string_at[2].append(body)
    if string_at is not None and current is not None:
        finish_string()

    sheets = []
    sheet_order = [o for o in order if substreams[o][0] != 0x0020]
    by_offset_ok = all(b[0] in substreams for b in bound if b[2] in (0, 1))
    if not by_offset_ok:
        oddities.append("BOUNDSHEET offsets do not point at substreams; mapped by order")
    sheet_substreams = iter(sheet_order)
    for offset, state, dt, name in bound:
        if by_offset_ok:
            if dt not in (0, 1):
                continue
            kind, cells, marked = substreams[offset]
        else:
            if dt == 2:
                continue
            try:
                kind, cells, marked = substreams[next(sheet_substreams)]
            except StopIteration:
                oddities.append("sheet %r has no substream" % name)
                continue
            if dt not in (0, 1):
                continue
        sheets.append((name, kind, cells, marked))
    return sheets, oddities


# ---------------------------------------------------------------- one pair

def compare(source, xls, named):
    row = dict.fromkeys(COLUMNS, "")
    row.update(source=source, xls=xls or "", named_as_values=named, status="ok")
    notes = []
    pkg, sheets, shared_part, date1904 = read_workbook(source)
    shared_cache = []

    def shared():
        if not shared_cache:
            shared_cache.append(read_shared_strings(pkg, shared_part))
        return shared_cache[0]

    xlsx_sheets = []
    for name, part, kind in sheets:
        if part is None or not pkg.has(part):
            notes.append("sheet %r has no part" % name)
            xlsx_sheets.append((name, {}))
            continue
        xlsx_sheets.append((name, read_sheet_formulas(pkg, part)))
    row["sheets"] = len(xlsx_sheets)
    row["formulas_xlsx"] = sum(len(c) for _, c in xlsx_sheets)

    if not xls or not os.path.exists(xls):
        row["status"] = "no xls"
        row["note"] = "; ".join(notes)
        return row
    try:
        xls_sheets, oddities = read_xls(xls)
    except Timeout:
        raise
    except Exception as e:  # noqa: BLE001 - any broken .xls is counted, not fatal
        row["status"] = "xls unreadable"
        row["note"] = "%s: %s" % (type(e).__name__, e)
        return row
    notes += oddities
    row["formulas_xls"] = sum(len(c) for _, _, c, _ in xls_sheets)

    # Sheets go by the workbook's order; a name that differs is looked up by
    # name (LibreOffice writes a chart sheet as a worksheet, for one).
    by_name = {}
    for index, (name, _, cells, _) in enumerate(xls_sheets):
        by_name.setdefault(name.lower(), index)
    used = set()
    pairs = []
    unmapped = 0
    for index, (name, cells) in enumerate(xlsx_sheets):
        match = None
        if index < len(xls_sheets) and xls_sheets[index][0].lower() == name.lower():
            match = index
        elif name.lower() in by_name:
            match = by_name[name.lower()]
        elif name[:31].lower() in by_name:
            match = by_name[name[:31].lower()]
        if match is None or match in used:
            unmapped += 1
            notes.append("sheet %r not in the .xls" % name)
            continue
        used.add(match)
        pairs.append((name, cells, xls_sheets[match][2], xls_sheets[match][3]))
    row["sheets_unmapped"] = unmapped

    became = beyond = stand_in = differing = uncached = 0
    for name, cells, xls_cells, marked in pairs:
        for at in sorted(cells):
            t, value, plain = cells[at]
            theirs = xls_cells.get(at)
            if theirs is None:
                became += 1
                if at[0] >= XLS_GRID_ROWS or at[1] >= XLS_GRID_COLUMNS:
                    beyond += 1
                elif not row["first_became_value"]:
                    row["first_became_value"] = "%s!%s" % (name, cell_name(*at))
                continue
            if at in marked and not plain:
                stand_in += 1
            ours = cached_result(t, value, shared, date1904)
            if ours is None:
                uncached += 1
                continue
            if not same_result(ours, theirs):
                differing += 1
                if not row["first_difference"]:
                    row["first_difference"] = "%s!%s: %s / %s" % (
                        name, cell_name(*at), show(ours), show(theirs))
    row.update(became_values=became, beyond_grid=beyond, error_stand_ins=stand_in,
               results_differing=differing,
               no_cached_value=uncached, note="; ".join(notes))
    return row


# ---------------------------------------------------------------- the report

def unescape_field(text):
    out = []
    i = 0
    while i < len(text):
        ch = text[i]
        if ch == "\\" and i + 1 < len(text):
            nxt = text[i + 1]
            out.append({"\\": "\\", "t": "\t", "n": "\n", "r": "\r"}.get(nxt, nxt))
            i += 2
            continue
        out.append(ch)
        i += 1
    return "".join(out)


def kept_as_values(message):
    total = 0
    for line in message.splitlines():
        low = line.lower()
        if not any(p in low for p in KEPT_AS_VALUES) or any(p in low for p in NOT_KEPT):
            continue
        m = LOSS_COUNT.search(line)
        if m:
            total += int(m.group(1))
    return total


def read_report(path):
    """{absolute source: (target, result, formulas named as values)}"""
    entries = {}
    with open(path, encoding="utf-8", newline="") as f:
        header = f.readline().rstrip("\r\n").split("\t")
        columns = {name: i for i, name in enumerate(header)}
        for line in f:
            fields = line.rstrip("\r\n").split("\t")
            if len(fields) < len(header):
                continue
            source = unescape_field(fields[columns.get("source", 0)])
            target = unescape_field(fields[columns.get("target", 1)])
            result = fields[columns.get("result", 2)]
            message = unescape_field(fields[columns.get("message", 3)])
            entries[os.path.abspath(source)] = (target, result, kept_as_values(message))
    return entries


# ---------------------------------------------------------------- running

def list_sources(given, recursive):
    if given.lower().endswith((".xlsx", ".xlsm")):
        return [os.path.abspath(given)]
    if os.path.isdir(given):
        found = []
        if recursive:
            for folder, dirs, files in os.walk(given):
                dirs.sort()
                found += [os.path.join(folder, n) for n in sorted(files)]
        else:
            found = [os.path.join(given, n) for n in sorted(os.listdir(given))]
        return [os.path.abspath(p) for p in found
                if os.path.isfile(p) and p.lower().endswith((".xlsx", ".xlsm"))]
    base = os.path.dirname(os.path.abspath(given))
    found = []
    with open(given, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            if not os.path.isabs(line) and not os.path.exists(line):
                line = os.path.join(base, line)
            found.append(os.path.abspath(line))
    return found


def run_program(program, sources, written, report, batch):
    parts = []
    for start in range(0, len(sources), batch):
        chunk = sources[start:start + batch]
        part = os.path.join(written, "report-%04d.tsv" % (start // batch))
        command = [program, "--convert", "--to", written, "--report", part,
                   "--report-format", "tsv"] + chunk
        done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        print("converted %d-%d of %d (exit %d)" % (start + 1, start + len(chunk),
                                                   len(sources), done.returncode),
              file=sys.stderr, flush=True)
        parts.append(part)
    with open(report, "w", encoding="utf-8", newline="") as out:
        out.write("source\ttarget\tresult\tmessage\n")
        for part in parts:
            if not os.path.exists(part):
                continue
            with open(part, encoding="utf-8", newline="") as f:
                f.readline()
                out.write(f.read())
            os.remove(part)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--sources", required=True, help="folder of workbooks, or a file listing them")
    parser.add_argument("--written", required=True, help="folder of the .xls files")
    parser.add_argument("--report", help="the program's report (TSV)")
    parser.add_argument("--run", metavar="PROGRAM", help="convert the sources with PROGRAM first")
    parser.add_argument("--csv", help="per-workbook table to write")
    parser.add_argument("--recursive", action="store_true", help="search the sources folder's tree")
    parser.add_argument("--timeout", type=int, default=120, help="seconds to read one pair (default 120)")
    parser.add_argument("--batch", type=int, default=200, help="workbooks per program run (default 200)")
    args = parser.parse_args()
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)

    sources = list_sources(args.sources, args.recursive)
    if not sources:
        sys.exit("no workbooks in %s" % args.sources)
    os.makedirs(args.written, exist_ok=True)
    report = args.report
    if args.run:
        report = report or os.path.join(args.written, "report.tsv")
        run_program(os.path.abspath(args.run), sources, os.path.abspath(args.written), report, args.batch)
    entries = read_report(report) if report else {}

    # Two sources with one target: the later one's .xls is the one there.
    last_for_target = {}
    for source in sources:
        entry = entries.get(source)
        if entry and entry[0]:
            last_for_target[os.path.abspath(entry[0])] = source

    signal.signal(signal.SIGALRM, on_alarm)
    rows = []
    for source in sources:
        entry = entries.get(source)
        if entry and entry[0]:
            xls = entry[0]
        else:
            xls = os.path.join(args.written, os.path.splitext(os.path.basename(source))[0] + ".xls")
        named = entry[2] if entry else 0
        if entry and entry[0] and last_for_target.get(os.path.abspath(entry[0])) != source:
            row = dict.fromkeys(COLUMNS, "")
            row.update(source=source, xls=xls, status="replaced", named_as_values=named,
                       note="its .xls was replaced by a later source's")
            rows.append(row)
            continue
        signal.alarm(args.timeout)
        try:
            row = compare(source, xls, named)
        except Timeout:
            row = dict.fromkeys(COLUMNS, "")
            row.update(source=source, xls=xls, status="unreadable", note="took over %d s" % args.timeout)
        except Exception as e:  # noqa: BLE001 - an unreadable workbook is counted, not fatal
            row = dict.fromkeys(COLUMNS, "")
            row.update(source=source, xls=xls, status="unreadable", note="%s: %s" % (type(e).__name__, e))
        finally:
            signal.alarm(0)
        if entry and entry[1] == "failed":
            row["note"] = ("conversion failed; " + row["note"]).rstrip("; ")
        rows.append(row)

    if args.csv:
        with open(args.csv, "w", encoding="utf-8", newline="") as f:
            writer = csv.DictWriter(f, fieldnames=COLUMNS)
            writer.writeheader()
            writer.writerows(rows)

    def total(key, which=rows):
        return sum(r[key] for r in which if isinstance(r[key], int))

    compared = [r for r in rows if r["status"] == "ok"]
    statuses = {}
    for r in rows:
        statuses[r["status"]] = statuses.get(r["status"], 0) + 1
    lines = [
        ("workbooks", len(rows)),
        ("  compared", len(compared)),
        ("  no .xls", statuses.get("no xls", 0)),
        ("  unreadable", statuses.get("unreadable", 0) + statuses.get("xls unreadable", 0)),
        ("  replaced by a later source", statuses.get("replaced", 0)),
        ("formulas in xlsx", total("formulas_xlsx", compared)),
        ("formulas in xls", total("formulas_xls", compared)),
        ("named as values (report)", total("named_as_values", compared)),
        ("became values (no FORMULA in xls)", total("became_values", compared)),
        ("  of which beyond the .xls grid", total("beyond_grid", compared)),
        ("xls formula only an error constant", total("error_stand_ins", compared)),
        ("results differing", total("results_differing", compared)),
        ("no cached value", total("no_cached_value", compared)),
        ("sheets not found in the xls", total("sheets_unmapped", compared)),
    ]
    width = max(len(k) for k, _ in lines)
    for key, value in lines:
        print("%-*s %10d" % (width, key, value))

    for key, title in (("became_values", "became values"), ("results_differing", "results differing")):
        top = sorted((r for r in compared if r[key]), key=lambda r: -r[key])[:15]
        print("\nmost %s:" % title)
        if not top:
            print("  (none)")
        for r in top:
            first = r["first_became_value"] if key == "became_values" else r["first_difference"]
            print("  %7d  %s  (named %s; first %s)" % (r[key], os.path.basename(r["source"]),
                                                      r["named_as_values"], first))
    odd = [r for r in rows if r["status"] not in ("ok",) or r["note"]]
    if odd:
        print("\nnotes:")
        for r in odd:
            print("  %s: %s %s" % (os.path.basename(r["source"]), r["status"], r["note"]))


if __name__ == "__main__":
    main()
