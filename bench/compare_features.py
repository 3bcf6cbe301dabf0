#!/usr/bin/python3
"""Compares the features an .xlsx file has with what its .xls keeps of them.

Values are compare_values.py's job; this one looks at what a person sees
and meets when opening the .xls in an older Excel: window settings, tables
and their autofilters, document properties, chart sheets, very hidden
sheets, protection, print areas, conditional formats, validation,
hyperlinks, margins, header and footer pictures, fonts, fill patterns,
number formats and row heights; and the features the .xls format cannot
hold at all (tables as such, data bars, pictures in cells, sparklines...),
for which only whether the run named them matters.

Both sides are read from the files themselves, never through an office:

- the .xlsx: the package with zipfile and xml.etree, by local name, so that
  the transitional and the strict flavour read alike. Every reader knows
  the defaults of what it reads (a sheet view without a pane, zoom 100,
  gridlines shown), so that a default is never taken for a feature.
- the .xls: python3-xlrd with formatting (cell formats, fonts, fills, row
  heights, hyperlinks) and a walk of its own over the BIFF8 records of the
  workbook stream, opened with python3-olefile (sheet types and
  visibility, WINDOW2, PANE, SCL, AUTOFILTERINFO, NAME, protection, CF,
  CF12, DV, HFPicture, margins, chart substreams), and the two property
  streams. A .xls xlrd refuses is a finding of its own ("refused").

Input: a file of pairs, one a line: "<.xlsx>\\t<.xls>[\\t<file of list
lines>]"; with --lines FILE, every pair's list lines come from FILE. A list
line counts for a pair when it names the .xlsx's file name. Output: first each class, as
    CLASS\\t<class>\\t<keep|cannot>
then, per pair:
    FILE\\t<line number, from 0>\\t<reader>
    F\\t<class>\\t<sheet>\\t<kept|changed|lost>\\t<named 0|1>\\t<where>\\t<what>
    X\\t<why the pair could not be compared>
A finding of a sheet counts as named when a list line for the pair names
`sheet "<name>"` and holds one of its class's words; a finding of the whole
workbook when a line holds one of the words. For the classes the .xls
format cannot hold ("cannot" in CLASSES), "lost" is what is expected and
only "named" matters.
"""
import colorsys
import hashlib
import os
import urllib.parse
import re
import struct
import sys
import warnings
import xml.etree.ElementTree as ET

import olefile
import xlrd

from compare_values import Package as PackageParts, cell_name, cell_ref

warnings.simplefilter('ignore')

XLS_ROWS, XLS_COLUMNS = 65536, 256

# class -> (which list of the issue: 'keep' or 'cannot', words that name it;
# a tuple of words names it when all of them are there)
VIEW_WORDS = ('window setting', 'frozen', 'split', 'zoom', 'gridlines')
CLASSES = {
    'refused': ('keep', ()),
    'view: frozen pane': ('keep', VIEW_WORDS),
    'view: split pane': ('keep', VIEW_WORDS),
    'view: top-left cell': ('keep', VIEW_WORDS),
    'view: zoom': ('keep', VIEW_WORDS),
    'view: gridlines hidden': ('keep', VIEW_WORDS),
    'view: page-break preview': ('keep', VIEW_WORDS + ('page break',)),
    'view: zeros hidden': ('keep', VIEW_WORDS + ('zero',)),
    'view: headers hidden': ('keep', VIEW_WORDS + ('header',)),
    'table: autofilter': ('keep', ('filter', 'table')),
    'table: look': ('keep', ('table',)),
    'table: name': ('keep', ('table',)),
    'autofilter': ('keep', ('filter',)),
    'autofilter criterion': ('keep', ('filter',)),
    'autofilter criterion the .xls cannot hold': ('cannot', ('filter', 'criterion')),
    'number format': ('keep', ('number format',)),
    'built-in format id': ('keep', ('number format',)),
    'properties': ('keep', ('propert',)),
    'chart sheet': ('keep', ('chart sheet',)),
    'macro sheet': ('keep', ('macro sheet',)),
    'header picture': ('keep', (('picture', 'header'), ('picture', 'footer'))),
    'font': ('keep', ('font',)),
    'note font': ('keep', (('note', 'font'),)),
    'note author': ('keep', (('note', 'author'),)),
    'font of East Asian text': ('keep', ('font',)),
    'fill pattern': ('keep', ('fill', 'pattern')),
    'centre across selection': ('keep', ('centre across', 'center across', 'alignment')),
    'row height': ('keep', ('row height',)),
    'very hidden sheet': ('keep', ('hidden',)),
    'reference style R1C1': ('keep', ('R1C1', 'reference style')),
    'hidden sheet': ('keep', ('hidden',)),
    'workbook protection': ('keep', ('protect',)),
    'sheet protection': ('keep', ('protect', 'password')),
    'print area': ('keep', ('print area',)),
    'validation': ('keep', ('validation',)),
    'hyperlink': ('keep', ('hyperlink', 'link')),
    'hyperlink tooltip': ('keep', ('tooltip',)),
    'conditional format': ('keep', ('conditional format',)),
    'conditional format: time period': ('keep', ('conditional format', 'time period')),
    'margins': ('keep', ('margin',)),
    'paper size': ('keep', ('paper',)),
    'active cell and selection': ('keep', ('selection', 'active cell')),
    'header/footer text': ('keep', ('header', 'footer')),
    'table (as such)': ('cannot', ('table',)),
    'data bar': ('cannot', ('data bar', 'conditional format')),
    'colour scale': ('cannot', ('colour scale', 'color scale', 'conditional format')),
    'icon set': ('cannot', ('icon set', 'conditional format')),
    'rich value': ('cannot', ('picture', 'rich value', 'in a cell', 'in cells')),
    'page layout view': ('cannot', ('page layout',)),
    'sparkline': ('cannot', ('sparkline',)),
    'number format in conditional format': ('cannot', ('number format', 'conditional format')),
    'checkbox': ('cannot', ('checkbox',)),
    'SHA-512 sheet password': ('cannot', ('protect', 'password')),
    'validation in extensions': ('cannot', ('validation',)),
    'gradient fill': ('cannot', ('gradient',)),
    'validation list over 255 characters': ('cannot', ('validation',)),
    'validation of more than 8,192 areas': ('cannot', ('validation',)),
    'note author over 54 characters': ('cannot', (('note', 'author'),)),
}


def local(tag):
    return tag.rsplit('}', 1)[-1] if isinstance(tag, str) else ''


def attr(e, name, default=None):
    """An attribute by local name (strict files qualify some)."""
    v = e.get(name)
    if v is not None:
        return v
    for k, v in e.attrib.items():
        if local(k) == name:
            return v
    return default


def truth(value, default):
    if value is None:
        return default
    return value.strip().lower() in ('1', 'true', 'on')


ESCAPE = re.compile(r'_x([0-9A-Fa-f]{4})_')


def decode(text):
    if not text or '_x' not in text:
        return text or ''
    text = ESCAPE.sub(lambda m: chr(int(m.group(1), 16)), text)
    return text.encode('utf-16-le', 'surrogatepass').decode('utf-16-le', 'replace')


def col_number(letters):
    col = 0
    for ch in letters.upper():
        col = col * 26 + ord(ch) - 64
    return col - 1


def area_name(a):
    r0, r1, c0, c1 = a
    return cell_name(r0, c0) if (r0, c0) == (r1, c1) else '%s:%s' % (cell_name(r0, c0), cell_name(r1, c1))


REF = re.compile(r"^\$?([A-Za-z]{1,3})?\$?(\d+)?$")


def parse_area(text, max_row=1048575, max_col=16383):
    """'A1', 'A1:C3', 'A:C', '1:3' (with $ or not) -> (r0, r1, c0, c1)."""
    parts = text.strip().split(':')
    ends = []
    for p in parts[:2]:
        m = REF.match(p.strip())
        if not m or (m.group(1) is None and m.group(2) is None):
            return None
        ends.append((int(m.group(2)) - 1 if m.group(2) else None, col_number(m.group(1)) if m.group(1) else None))
    if len(ends) == 1:
        ends.append(ends[0])
    (ra, ca), (rb, cb) = ends
    r0, r1 = (0, max_row) if ra is None or rb is None else (min(ra, rb), max(ra, rb))
    c0, c1 = (0, max_col) if ca is None or cb is None else (min(ca, cb), max(ca, cb))
    return r0, r1, c0, c1


def clip(a):
    """An area of an .xlsx as the .xls grid can hold it; None beyond it."""
    r0, r1, c0, c1 = a
    if r0 >= XLS_ROWS or c0 >= XLS_COLUMNS:
        return None
    return r0, min(r1, XLS_ROWS - 1), c0, min(c1, XLS_COLUMNS - 1)


def sqref(text):
    out = []
    for part in (text or '').split():
        a = parse_area(part)
        if a is not None:
            out.append(a)
    return out


def split_outside_quotes(text, sep=','):
    parts, cur, quoted = [], '', False
    for ch in text:
        if ch == "'":
            quoted = not quoted
        if ch == sep and not quoted:
            parts.append(cur)
            cur = ''
        else:
            cur += ch
    parts.append(cur)
    return parts


def reference_areas(text):
    """A defined name's text ("Sheet1!$A:$C,'My sheet'!$1:$2") -> areas."""
    out = []
    for part in split_outside_quotes(text or ''):
        ref = part.rsplit('!', 1)[-1].strip()
        a = parse_area(ref)
        if a is not None:
            out.append(a)
    return out


def clipped_set(areas):
    return {c for c in (clip(a) for a in areas) if c is not None}


def same_text(a, b):
    return (a or '').strip().replace('\r\n', '\n') == (b or '').strip().replace('\r\n', '\n')


# ----------------------------------------------------------------------------
# The .xlsx side

class Package(PackageParts):
    def xml(self, name):
        f = self.part(name)
        return ET.parse(f).getroot() if f is not None else None


BUILTIN_FORMATS = {
    0: 'General', 1: '0', 2: '0.00', 3: '#,##0', 4: '#,##0.00', 5: '"$"#,##0_);("$"#,##0)',
    6: '"$"#,##0_);[Red]("$"#,##0)', 7: '"$"#,##0.00_);("$"#,##0.00)', 8: '"$"#,##0.00_);[Red]("$"#,##0.00)',
    9: '0%', 10: '0.00%', 11: '0.00E+00', 12: '# ?/?', 13: '# ??/??', 14: 'mm-dd-yy', 15: 'd-mmm-yy',
    16: 'd-mmm', 17: 'mmm-yy', 18: 'h:mm AM/PM', 19: 'h:mm:ss AM/PM', 20: 'h:mm', 21: 'h:mm:ss',
    22: 'm/d/yy h:mm', 37: '#,##0_);(#,##0)', 38: '#,##0_);[Red](#,##0)', 39: '#,##0.00_);(#,##0.00)',
    40: '#,##0.00_);[Red](#,##0.00)', 41: '_(* #,##0_);_(* \\(#,##0\\);_(* "-"_);_(@_)',
    42: '_("$"* #,##0_);_("$"* \\(#,##0\\);_("$"* "-"_);_(@_)',
    43: '_(* #,##0.00_);_(* \\(#,##0.00\\);_(* "-"??_);_(@_)',
    44: '_("$"* #,##0.00_)_("$"* \\(#,##0.00\\)_("$"* "-"??_)_(@_)', 45: 'mm:ss', 46: '[h]:mm:ss',
    47: 'mmss.0', 48: '##0.0E+0', 49: '@',
}

PATTERNS = ['none', 'solid', 'mediumGray', 'darkGray', 'lightGray', 'darkHorizontal', 'darkVertical', 'darkDown',
            'darkUp', 'darkGrid', 'darkTrellis', 'lightHorizontal', 'lightVertical', 'lightDown', 'lightUp',
            'lightGrid', 'lightTrellis', 'gray125', 'gray0625']


# The colours an "indexed" colour names unless the styles list their own
# (64 and 65: the system's foreground and background, i.e. automatic).
INDEXED = [
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF] + [
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
    0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
    0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
    0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
    0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333]


def theme_colours(root):
    """The theme's colours in the order cells index them: lt1, dk1, lt2, dk2, the accents, the links."""
    if root is None:
        return []
    scheme = next((e for e in root.iter() if local(e.tag) == 'clrScheme'), None)
    if scheme is None:
        return []
    slots = {}
    for slot in scheme:
        for c in slot:
            value = attr(c, 'val') if local(c.tag) == 'srgbClr' else attr(c, 'lastClr') if local(c.tag) == 'sysClr' else None
            if value:
                try:
                    slots[local(slot.tag)] = int(value, 16) & 0xFFFFFF
                except ValueError:
                    pass
    order = ['lt1', 'dk1', 'lt2', 'dk2', 'accent1', 'accent2', 'accent3', 'accent4', 'accent5', 'accent6', 'hlink', 'folHlink']
    return [slots[o] for o in order if o in slots]


def tinted(rgb, tint):
    if not tint:
        return rgb
    h, l, s = colorsys.rgb_to_hls((rgb >> 16 & 255) / 255.0, (rgb >> 8 & 255) / 255.0, (rgb & 255) / 255.0)
    l = l * (1 + tint) if tint < 0 else l * (1 - tint) + tint
    r, g, b = colorsys.hls_to_rgb(h, l, s)
    return round(r * 255) << 16 | round(g * 255) << 8 | round(b * 255)


def xs_colour(book, index):
    """A palette colour of the .xls as RGB; None for the automatic ones."""
    rgb = book.colour_map.get(index) if index not in (64, 65, 0x7FFF) else None
    return rgb[0] << 16 | rgb[1] << 8 | rgb[2] if rgb else None


def near(a, b):
    """Two colours alike, but for the rounding of a tint; automatic only as automatic."""
    if a is None or b is None:
        return a is None and b is None
    return all(abs((a >> k & 255) - (b >> k & 255)) <= 2 for k in (0, 8, 16))


def show_colours(pair):
    return '/'.join('auto' if c is None else '#%06X' % c for c in pair)


class Styles:
    """The cell formats of the .xlsx: xf -> number format, font name, fill."""

    def __init__(self, root, theme=None):
        self.formats = dict(BUILTIN_FORMATS)
        self.defined = set()  # the ids the workbook defines itself
        self.fonts, self.fills, self.xfs, self.dxf_formats, self.aligns = [], [], [], [], []
        self.fill_colours = []  # per fill: (pattern colour, background colour) as RGB, None for automatic
        self.theme = theme_colours(theme)
        self.indexed = list(INDEXED)
        if root is None:
            return
        for e in root:
            if local(e.tag) == 'colors':
                for c in e:
                    if local(c.tag) == 'indexedColors':
                        for i, rgb in enumerate(x for x in c if local(x.tag) == 'rgbColor'):
                            if i < 64:
                                try:
                                    self.indexed[i] = int(attr(rgb, 'rgb', '0'), 16) & 0xFFFFFF
                                except ValueError:
                                    pass
        for e in root:
            name = local(e.tag)
            if name == 'numFmts':
                for f in e:
                    try:
                        self.formats[int(attr(f, 'numFmtId'))] = attr(f, 'formatCode', '')
                        self.defined.add(int(attr(f, 'numFmtId')))
                    except (TypeError, ValueError):
                        pass
            elif name == 'fonts':
                for f in e:
                    n = next((attr(c, 'val') for c in f if local(c.tag) in ('name', 'rFont')), None)
                    bold = next((truth(attr(c, 'val'), True) for c in f if local(c.tag) == 'b'), False)
                    self.fonts.append((n, bold))
            elif name == 'fills':
                for f in e:
                    kind = 'none'
                    colours = (None, None)
                    for c in f:
                        if local(c.tag) == 'patternFill':
                            kind = attr(c, 'patternType') or ('solid' if len(c) else 'none')
                            fg = next((self.colour(x) for x in c if local(x.tag) == 'fgColor'), None)
                            bg = next((self.colour(x) for x in c if local(x.tag) == 'bgColor'), None)
                            colours = (fg, bg)
                        elif local(c.tag) == 'gradientFill':
                            kind = 'gradient'
                    self.fills.append(kind)
                    self.fill_colours.append(colours)
            elif name == 'cellXfs':
                for x in e:
                    def number(key):
                        try:
                            return int(attr(x, key, '0'))
                        except ValueError:
                            return 0
                    self.xfs.append((number('numFmtId'), number('fontId'), number('fillId')))
                    align = next((c for c in x if local(c.tag) == 'alignment'), None)
                    self.aligns.append(align.get('horizontal', 'general') if align is not None else 'general')
            elif name == 'dxfs':
                for d in e:
                    self.dxf_formats.append(any(local(c.tag) == 'numFmt' for c in d))

    def xf(self, index):
        if 0 <= index < len(self.xfs):
            return self.xfs[index]
        return (0, 0, 0)

    def alignment(self, index):
        return self.aligns[index] if 0 <= index < len(self.aligns) else 'general'

    def number_format(self, index):
        return self.formats.get(self.xf(index)[0], 'General')

    def font(self, index):
        f = self.xf(index)[1]
        return self.fonts[f] if 0 <= f < len(self.fonts) else (None, False)

    def fill(self, index):
        f = self.xf(index)[2]
        return self.fills[f] if 0 <= f < len(self.fills) else 'none'

    def colour(self, e):
        """A colour element as RGB; None when automatic or not known."""
        if truth(attr(e, 'auto'), False):
            return None
        try:
            tint = float(attr(e, 'tint', '0'))
        except ValueError:
            tint = 0
        rgb = None
        try:
            if attr(e, 'rgb'):
                rgb = int(attr(e, 'rgb'), 16) & 0xFFFFFF
            elif attr(e, 'theme') is not None:
                t = int(attr(e, 'theme'))
                rgb = self.theme[t] if 0 <= t < len(self.theme) else None
            elif attr(e, 'indexed') is not None:
                i = int(attr(e, 'indexed'))
                rgb = self.indexed[i] if 0 <= i < 64 else None
        except ValueError:
            return None
        return tinted(rgb, tint) if rgb is not None else None

    def fill_colour(self, index):
        f = self.xf(index)[2]
        return self.fill_colours[f] if 0 <= f < len(self.fill_colours) else (None, None)


class Sheet:
    def __init__(self, name, kind, part, state):
        self.name, self.kind, self.part, self.state = name, kind, part, state
        self.view = {}
        self.pane = None
        self.protection = None
        self.autofilter = None
        self.cf = []            # (areas, [(type, dxf has number format)])
        self.cf_ext = []        # (areas, type) of x14 rules
        self.validations = []   # (areas, type, formula1)
        self.validations_ext = []
        self.hyperlinks = []    # (area, target, location)
        self.margins = None
        self.header_footer = {}
        self.hf_flags = {}          # the attributes of <headerFooter> (differentFirst, differentOddEven...)
        self.header_picture = None  # the relationship id of its header-and-footer drawing
        self.hf_pictures = {}       # place ("LH", "CF"...) -> MD5 of its image
        self.notes = {}             # (r, c) -> [(text, font, size, bold, italic)] of the note's runs
        self.tables = []        # (name, area, has autofilter, style)
        self.sparklines = None  # first range
        self.cells = {}         # (r, c) -> style index, cells with a style
        self.valued = set()     # cells with a value
        self.rich = []          # cells with a vm attribute
        self.rows = {}          # row -> height, rows of a custom height
        self.paper = None       # <pageSetup paperSize>, None where the sheet sets none
        self.selection = None   # (active cell, sqref) of the active pane's <selection>


class Source:
    def __init__(self, path):
        self.pkg = Package(path)
        main = next((t for _, kind, t in self.pkg.rels('') if kind == 'officeDocument'), 'xl/workbook.xml')
        root = self.pkg.xml(main)
        rels = {rid: (kind, target) for rid, kind, target in self.pkg.rels(main)}
        self.sheets, self.names, self.protection = [], [], None
        self.r1c1 = False
        styles = next((t for _, kind, t in self.pkg.rels(main) if kind == 'styles'), None)
        theme = next((t for _, kind, t in self.pkg.rels(main) if kind == 'theme'), None)
        self.styles = Styles(self.pkg.xml(styles) if styles else None, self.pkg.xml(theme) if theme else None)
        for e in root:
            name = local(e.tag)
            if name == 'sheets':
                for s in e:
                    kind, target = rels.get(attr(s, 'id'), ('', None))
                    self.sheets.append(Sheet(decode(s.get('name')), kind, target, s.get('state', 'visible')))
            elif name == 'workbookProtection':
                self.protection = dict((local(k), v) for k, v in s_attrs(e))
            elif name == 'calcPr':
                self.r1c1 = e.get('refMode') == 'R1C1'
            elif name == 'definedNames':
                for d in e:
                    self.names.append((d.get('name', ''), d.get('localSheetId'), (d.text or '').strip()))
        self.checkbox = any('featurepropertybag' in n for n in self.pkg.names) and self._has_checkbox()
        self.properties = self._properties()
        for s in self.sheets:
            if s.kind == 'worksheet' and s.part and self.pkg.part(s.part) is not None:
                self._read_sheet(s)
            elif s.kind == 'chartsheet' and s.part and self.pkg.part(s.part) is not None:
                root = self.pkg.xml(s.part)
                self._read_views(s, root)
                self._read_chart_page(s, root)
            if s.header_picture:
                s.hf_pictures = self._hf_pictures(s)
            if s.part:
                s.notes = self._notes(s)
                s.note_authors = self._note_authors(s)

    def _notes(self, sheet):
        """Each note of the sheet with its text's runs and their look."""
        part = next((t for _, kind, t in self.pkg.rels(sheet.part) if kind == 'comments'), None)
        root = self.pkg.xml(part) if part else None
        out = {}
        if root is None:
            return out
        for comment in root.iter():
            if local(comment.tag) != 'comment':
                continue
            try:
                r, c = cell_ref(comment.get('ref', ''))
            except AttributeError:
                continue
            text = next((e for e in comment if local(e.tag) == 'text'), None)
            runs = []
            for e in (text if text is not None else []):
                if local(e.tag) == 't':
                    runs.append((decode(e.text or ''), None, None, False, False))
                elif local(e.tag) == 'r':
                    props = {local(p.tag): p.get('val') for q in e if local(q.tag) == 'rPr' for p in q}
                    t = ''.join(decode(x.text or '') for x in e if local(x.tag) == 't')
                    size = props.get('sz')
                    runs.append((t, props.get('rFont'), float(size) if size else None,
                                 'b' in props and truth(props['b'], True), 'i' in props and truth(props['i'], True)))
            out[(r, c)] = runs
        return out

    def _note_authors(self, sheet):
        """Each note's author, as the comments part names it."""
        part = next((t for _, kind, t in self.pkg.rels(sheet.part) if kind == 'comments'), None)
        root = self.pkg.xml(part) if part else None
        if root is None:
            return {}
        authors = [a.text or '' for a in root.iter() if local(a.tag) == 'author']
        out = {}
        for comment in root.iter():
            if local(comment.tag) != 'comment':
                continue
            try:
                r, c = cell_ref(comment.get('ref', ''))
                author = authors[int(comment.get('authorId', ''))]
            except (AttributeError, ValueError, IndexError):
                continue
            if author:
                out[(r, c)] = author
        return out

    def _hf_pictures(self, sheet):
        """Each shape of the sheet's header-and-footer drawing (VML): its
        name, which tells its place, and the MD5 of its image."""
        vml = next((t for rid, _, t in self.pkg.rels(sheet.part) if rid == sheet.header_picture), None)
        root = self.pkg.xml(vml) if vml else None
        if root is None:
            return {}
        images = {rid: t for rid, _, t in self.pkg.rels(vml)}
        out = {}
        for shape in root.iter():
            if local(shape.tag) != 'shape':
                continue
            data = next((e for e in shape.iter() if local(e.tag) == 'imagedata'), None)
            rid = next((v for k, v in data.attrib.items() if local(k) == 'relid'), None) if data is not None else None
            f = self.pkg.part(images[rid]) if rid in images else None
            out[shape.get('id', '')] = hashlib.md5(f.read()).hexdigest() if f is not None else None
        return out

    def _has_checkbox(self):
        for n, real in self.pkg.names.items():
            if 'featurepropertybag' in n and n.endswith('.xml'):
                if b'Checkbox' in self.pkg.zip.read(real):
                    return True
        return False

    def _properties(self):
        out = {}
        rels = self.pkg.rels('')
        core = next((t for _, kind, t in rels if kind in ('core-properties', 'metadata/core-properties')), 'docProps/core.xml')
        app = next((t for _, kind, t in rels if kind == 'extended-properties'), 'docProps/app.xml')
        names = {'title': 'title', 'subject': 'subject', 'creator': 'author', 'keywords': 'keywords',
                 'description': 'comments', 'category': 'category', 'Company': 'company', 'Manager': 'manager'}
        for part in (core, app):
            root = self.pkg.xml(part) if self.pkg.part(part) is not None else None
            if root is None:
                continue
            for e in root:
                key = names.get(local(e.tag))
                if key and (e.text or '').strip():
                    out[key] = e.text.strip()
        return out

    def _read_views(self, sheet, root):
        for e in root:
            if local(e.tag) == 'sheetViews':
                view = next((v for v in e if local(v.tag) == 'sheetView'), None)
                if view is not None:
                    sheet.view = {local(k): v for k, v in view.attrib.items()}
                    pane = next((p for p in view if local(p.tag) == 'pane'), None)
                    if pane is not None:
                        sheet.pane = {local(k): v for k, v in pane.attrib.items()}
                    # the active pane's selection (topLeft where the sheet has no panes)
                    active = (sheet.pane or {}).get('activePane', 'topLeft')
                    for s in view:
                        if local(s.tag) == 'selection' and s.get('pane', 'topLeft') == active:
                            sheet.selection = (s.get('activeCell', 'A1'), s.get('sqref', s.get('activeCell', 'A1')))

    def _read_chart_page(self, sheet, root):
        """A chart sheet's margins, header and footer texts and pictures,
        and its protection (of its content, as a worksheet's of its sheet)."""
        for e in root:
            name = local(e.tag)
            if name == 'sheetProtection':
                sheet.protection = {local(k): v for k, v in e.attrib.items()}
                sheet.protection['sheet'] = sheet.protection.get('content', '0')
            else:
                self._read_page(sheet, name, e)

    @staticmethod
    def _read_page(sheet, name, e):
        """A sheet's margins, header and footer texts and pictures, from
        one element of the sheet; False when it is none of these."""
        if name == 'pageMargins':
            try:
                sheet.margins = {k: float(e.get(k)) for k in ('left', 'right', 'top', 'bottom', 'header', 'footer')
                                 if e.get(k) is not None}
            except ValueError:
                sheet.margins = None
        elif name == 'headerFooter':
            sheet.hf_flags = {local(k): v for k, v in e.attrib.items()}
            for c in e:
                if (c.text or '').strip():
                    sheet.header_footer[local(c.tag)] = c.text
        elif name == 'pageSetup':
            sheet.paper = e.get('paperSize')
        elif name == 'legacyDrawingHF':
            sheet.header_picture = next((v for k, v in e.attrib.items() if local(k) == 'id'), '') or '?'
        else:
            return False
        return True

    def _read_sheet(self, sheet):
        part = sheet.part
        rels = {rid: (kind, target) for rid, kind, target in self.pkg.rels(part, external=True)}
        depth = 0
        row = -1
        col = -1
        col_styles, row_style = [], None
        for event, e in ET.iterparse(self.pkg.part(part), events=('start', 'end')):
            name = local(e.tag)
            if event == 'start':
                depth += 1
                if depth == 3 and name == 'col':
                    # a column's format, which its cells that name none take
                    if e.get('style') and e.get('min') and e.get('max'):
                        col_styles.append((int(e.get('min')) - 1, int(e.get('max')) - 1, int(e.get('style'))))
                if depth == 3 and name == 'row':
                    row = int(e.get('r', row + 2)) - 1
                    col = -1
                    row_style = int(e.get('s')) if truth(e.get('customFormat'), False) and e.get('s') else None
                    if truth(e.get('customHeight'), False) and not truth(e.get('hidden'), False) and e.get('ht'):
                        sheet.rows[row] = float(e.get('ht'))
                continue
            level = depth  # the worksheet is level 1, its children level 2
            depth -= 1
            if level == 4 and name == 'c':
                ref = e.get('r')
                if ref:
                    m = re.match(r'([A-Za-z]+)(\d+)', ref)
                    row, col = int(m.group(2)) - 1, col_number(m.group(1))
                else:
                    col += 1
                s = e.get('s')
                if s is None:
                    # A cell that names no format has its row's, else its
                    # column's, as the writers that leave it out mean it.
                    if row_style is not None:
                        s = str(row_style)
                    else:
                        s = next((str(st) for lo, hi, st in col_styles if lo <= col <= hi), None)
                if s and s != '0':
                    sheet.cells[(row, col)] = int(s)
                if any(local(c.tag) in ('v', 'is') and (c.text or len(c)) for c in e):
                    sheet.valued.add((row, col))
                if e.get('vm') is not None:
                    sheet.rich.append((row, col))
                e.clear()
                continue
            if level != 2:
                continue
            if name == 'sheetViews':
                self._read_views(sheet, [e])
            elif name == 'sheetProtection':
                sheet.protection = {local(k): v for k, v in e.attrib.items()}
            elif name == 'autoFilter':
                sheet.autofilter = (e.get('ref'), sum(1 for c in e if local(c.tag) == 'filterColumn'))
                sheet.filter_columns = [filter_criterion(c) for c in e if local(c.tag) == 'filterColumn']
            elif name == 'conditionalFormatting':
                rules = []
                for r in e:
                    if local(r.tag) == 'cfRule':
                        dxf = int(r.get('dxfId')) if (r.get('dxfId') or '').isdigit() else None
                        has_format = dxf is not None and dxf < len(self.styles.dxf_formats) and self.styles.dxf_formats[dxf]
                        rules.append((r.get('type', ''), has_format, r.get('timePeriod')))
                sheet.cf.append((sqref(e.get('sqref')), rules))
            elif name == 'dataValidations':
                for v in e:
                    if local(v.tag) == 'dataValidation':
                        f1 = next((c.text or '' for c in v if local(c.tag) == 'formula1'), '')
                        sheet.validations.append((sqref(v.get('sqref')), v.get('type', 'none'), f1))
            elif name == 'hyperlinks':
                for h in e:
                    if local(h.tag) != 'hyperlink':
                        continue
                    area = parse_area(h.get('ref', ''))
                    target = None
                    rid = attr(h, 'id')
                    if rid and rid in rels:
                        target = rels[rid][1]
                    sheet.hyperlinks.append((area, target, h.get('location'), h.get('tooltip')))
            elif self._read_page(sheet, name, e):
                pass
            elif name == 'tableParts':
                for t in e:
                    kind, target = rels.get(attr(t, 'id'), ('', None))
                    if target and self.pkg.part(target) is not None:
                        troot = self.pkg.xml(target)
                        area = parse_area(troot.get('ref', ''))
                        # the autofilter's own range (without a totals row), None without one
                        has_filter = next((parse_area(c.get('ref', '')) or area for c in troot if local(c.tag) == 'autoFilter'), None)
                        style = next((c.get('name') for c in troot if local(c.tag) == 'tableStyleInfo'), None)
                        sheet.tables.append((troot.get('displayName') or troot.get('name') or '', area, has_filter, style,
                                             int(troot.get('headerRowCount', '1') or 1)))
            elif name == 'extLst':
                for x in e.iter():
                    n = local(x.tag)
                    if n == 'conditionalFormatting' and x is not e:
                        ref = next((c.text for c in x if local(c.tag) == 'sqref'), '')
                        for r in x:
                            if local(r.tag) == 'cfRule':
                                sheet.cf_ext.append((sqref(ref), r.get('type', '')))
                    elif n == 'dataValidation' and x is not e:
                        ref = next((c.text for c in x if local(c.tag) == 'sqref'), '')
                        sheet.validations_ext.append((sqref(ref), x.get('type', 'none')))
                    elif n == 'sparkline' and sheet.sparklines is None:
                        ref = next((c.text for c in x if local(c.tag) == 'sqref'), '')
                        sheet.sparklines = ref or '?'
            e.clear()


def s_attrs(e):
    return list(e.attrib.items())


# ----------------------------------------------------------------------------
# The .xls side: the records of the workbook stream

def xl_string(data, pos, count_bytes=2):
    """An XLUnicodeString (or the short one): (text, next position)."""
    if pos + count_bytes + 1 > len(data):
        return '', len(data)
    cch = data[pos] if count_bytes == 1 else struct.unpack_from('<H', data, pos)[0]
    pos += count_bytes
    flags = data[pos]
    pos += 1
    if flags & 1:
        text = data[pos:pos + 2 * cch].decode('utf-16-le', 'replace')
        return text, pos + 2 * cch
    return data[pos:pos + cch].decode('latin-1'), pos + cch


def ptg_areas(rgce):
    """The areas a name's formula refers to: 3-D and plain references and
    areas, through unions; stops at anything else."""
    out, i = [], 0
    while i < len(rgce):
        t = rgce[i]
        base = t & 0x1F if t >= 0x20 else t
        if t in (0x3B, 0x5B, 0x7B, 0x3D, 0x5D, 0x7D) and i + 11 <= len(rgce):
            _, r0, r1, c0, c1 = struct.unpack_from('<HHHHH', rgce, i + 1)
            out.append((r0, r1, c0 & 0xFF, c1 & 0xFF))
            i += 11
        elif t in (0x3A, 0x5A, 0x7A, 0x3C, 0x5C, 0x7C) and i + 7 <= len(rgce):
            _, r, c = struct.unpack_from('<HHH', rgce, i + 1)
            out.append((r, r, c & 0xFF, c & 0xFF))
            i += 7
        elif t in (0x25, 0x45, 0x65) and i + 9 <= len(rgce):
            r0, r1, c0, c1 = struct.unpack_from('<HHHH', rgce, i + 1)
            out.append((r0, r1, c0 & 0xFF, c1 & 0xFF))
            i += 9
        elif t in (0x24, 0x44, 0x64) and i + 5 <= len(rgce):
            r, c = struct.unpack_from('<HH', rgce, i + 1)
            out.append((r, r, c & 0xFF, c & 0xFF))
            i += 5
        elif t in (0x29, 0x49, 0x69):
            i += 3
        elif t in (0x10, 0x15):
            i += 1
        else:
            del base
            break
    return out


def ref8_list(data, pos, count):
    out = []
    for _ in range(count):
        if pos + 8 > len(data):
            break
        r0, r1, c0, c1 = struct.unpack_from('<HHHH', data, pos)
        out.append((r0, r1, c0, c1))
        pos += 8
    return out, pos


def art_records(data, start=0, end=None):
    """The OfficeArt records from `start` to `end`: (type, instance, body start, body end)."""
    end = len(data) if end is None else end
    pos = start
    while pos + 8 <= end:
        vi, rtype, size = struct.unpack_from('<HHI', data, pos)
        if pos + 8 + size > end:
            return
        yield rtype, vi >> 4, pos + 8, pos + 8 + size
        pos += 8 + size


def hf_blips(group):
    """The MD5 of each picture of a drawing group's blip store, in order
    (None for an entry without its picture)."""
    out = []
    for rtype, _, start, end in art_records(group):
        if rtype != 0xF000:
            continue
        for t, _, s, e in art_records(group, start, end):
            if t != 0xF001:
                continue
            for bse, _, bs, be in art_records(group, s, e):
                blip = next(art_records(group, bs + 36, be), None) if bse == 0xF007 else None
                if blip is None or blip[0] not in (0xF01D, 0xF01E):
                    out.append(None)
                    continue
                skip = 17 if blip[1] in (0x46A, 0x6E0) else 33  # one MD4 or two, and a tag
                out.append(hashlib.md5(group[blip[2] + skip:blip[3]]).hexdigest())
    return out


def hf_shapes(drawing):
    """Each picture shape of a drawing: its name, the index of its blip."""
    out = {}

    def walk(start, end):
        for rtype, instance, s, e in art_records(drawing, start, end):
            if rtype in (0xF002, 0xF003):
                walk(s, e)
            elif rtype == 0xF004:
                options = next((r for r in art_records(drawing, s, e) if r[0] == 0xF00B), None)
                if options is None:
                    continue
                _, count, os_, oe = options
                name, pib, extra = None, 0, os_ + 6 * count
                for i in range(count):
                    opid, value = struct.unpack_from('<HI', drawing, os_ + 6 * i)
                    if opid & 0x8000:
                        if opid & 0x3FFF == 0x0380:
                            name = drawing[extra:extra + value].decode('utf-16-le', 'replace').rstrip('\x00')
                        extra += value
                    elif opid & 0x3FFF == 0x0104:
                        pib = value
                if name:
                    out[name] = pib

    walk(0, len(drawing))
    return out


def picture_sections(text):
    """The sections ("L", "C", "R") of a header's text that show a picture (&G)."""
    out, section, i = set(), 'C', 0
    while i < len(text or ''):
        if text[i] == '&' and i + 1 < len(text):
            code = text[i + 1]
            if code in 'LCR':
                section = code
            elif code == 'G':
                out.add(section)
            i += 2
            continue
        i += 1
    return out


class XlsSheet:
    def __init__(self, name, state, kind):
        self.name, self.state, self.kind = name, state, kind
        self.window2 = None   # (grbit, rwTop, colLeft)
        self.pane = None      # (x, y, rwTop, colLeft)
        self.zoom = None
        self.plv = False
        self.refmode = None   # REFMODE: 1 A1, 0 R1C1
        self.setup = None     # SETUP: (paper size, flags)
        self.selections = {}  # SELECTION: pane -> (active row, active column, [(r1, r2, c1, c2)])
        self.autofilter_info = None
        self.autofilters = {}  # AUTOFILTER: column -> criterion, in filter_criterion's terms
        self.protect = False
        self.password = 0
        self.condfmts = []    # [areas, [(record, ct, cce1)]]
        self.validations = [] # (type, areas)
        self.header = self.footer = None
        self.other_pages = {}  # evenHeader, evenFooter, firstHeader, firstFooter of a HEADERFOOTER record
        self.hf_picture = False
        self.hf_drawing = b''  # the OfficeArt drawing of its HFPICTURE records
        self.margins = {}
        self.charts = 0       # chart substreams inside the sheet's
        self.chart_stream = False  # the sheet's own substream is a chart's (BOF of a chart)
        self.chart_records = 0     # CHART records in the sheet's own substream
        self.records = 0


class Biff:
    """The records of the workbook stream that the comparison needs."""

    def __init__(self, path):
        ole = olefile.OleFileIO(path)
        try:
            stream = 'Workbook' if ole.exists('Workbook') else 'Book'
            self.data = ole.openstream(stream).read()
            self.properties = self._properties(ole)
        finally:
            ole.close()
        self.sheets = []
        self.names = []       # (name or built-in code, builtin, itab, areas)
        self.externsheets = []
        self.protect = self.window_protect = False
        self.password = 0
        self.hf_group = b''   # the OfficeArt drawing group of the globals' HFPICTURE records
        self._walk()
        blips = hf_blips(self.hf_group)
        for sheet in self.sheets:
            sheet.hf_pictures = {name: blips[pib - 1] if 0 < pib <= len(blips) else None
                                 for name, pib in hf_shapes(sheet.hf_drawing).items()}

    def _properties(self, ole):
        out = {}
        try:
            meta = ole.get_metadata()
        except Exception:
            return out
        codepage = (meta.codepage or 1252) & 0xFFFF  # a signed 16-bit number in the stream
        encoding = {65001: 'utf-8', 1200: 'utf-16-le'}.get(codepage, 'cp%d' % codepage)
        for key in ('title', 'subject', 'author', 'keywords', 'comments', 'category', 'company', 'manager'):
            v = getattr(meta, key, None)
            if isinstance(v, bytes):
                try:
                    v = v.decode(encoding, 'replace')
                except LookupError:
                    v = v.decode('latin-1')
            if v:
                out[key] = v.rstrip('\x00').strip()
        return out

    def records(self):
        data, pos, n = self.data, 0, len(self.data)
        pending = None
        while pos + 4 <= n:
            rid, size = struct.unpack_from('<HH', data, pos)
            body = data[pos + 4:pos + 4 + size]
            offset = pos
            pos += 4 + size
            if rid == 0x003C and pending is not None:
                pending = (pending[0], pending[1] + body, pending[2])
                continue
            if pending is not None:
                yield pending
            pending = (rid, body, offset)
        if pending is not None:
            yield pending

    def _walk(self):
        bounds = []  # (offset, name, state, kind)
        by_offset = {}
        current = None
        depth = 0
        for rid, body, offset in self.records():
            if rid == 0x0809:  # BOF
                depth += 1
                dt = struct.unpack_from('<H', body, 2)[0] if len(body) >= 4 else 0
                if depth == 1:
                    current = by_offset.get(offset)
                    if current is not None:
                        current.chart_stream = dt == 0x0020
                elif current is not None and dt == 0x0020:
                    current.charts += 1
                continue
            if rid == 0x000A:  # EOF
                depth -= 1
                if depth <= 0:
                    depth = 0
                    current = None
                continue
            if depth != 1:
                continue
            if current is None:
                self._global(rid, body, bounds, by_offset)
            else:
                if rid == 0x1002:  # CHART
                    current.chart_records += 1
                self._sheet(current, rid, body)

    def _global(self, rid, body, bounds, by_offset):
        if rid == 0x0866:
            self.hf_group += body[14:]
        elif rid == 0x0085 and len(body) >= 8:
            pos, state, kind = struct.unpack_from('<IBB', body, 0)
            name, _ = xl_string(body, 6, 1)
            s = XlsSheet(name, state & 3, kind)
            self.sheets.append(s)
            by_offset[pos] = s
        elif rid == 0x0018 and len(body) >= 15:
            grbit, _, cch, cce, _, itab = struct.unpack_from('<HBBHHH', body, 0)
            flags = body[14]
            pos = 15
            if flags & 1:
                name = body[pos:pos + 2 * cch].decode('utf-16-le', 'replace')
                pos += 2 * cch
            else:
                name = body[pos:pos + cch].decode('latin-1')
                pos += cch
            builtin = bool(grbit & 0x20)
            rgce = body[pos:pos + cce]
            self.names.append((ord(name[0]) if builtin and name else name, builtin, itab, ptg_areas(rgce), rgce))
        elif rid == 0x0017 and len(body) >= 2:
            count = struct.unpack_from('<H', body, 0)[0]
            for i in range(count):
                if 2 + 6 * i + 6 <= len(body):
                    self.externsheets.append(struct.unpack_from('<HHH', body, 2 + 6 * i))
        elif rid == 0x0012 and len(body) >= 2:
            self.protect = struct.unpack_from('<H', body)[0] != 0
        elif rid == 0x0019 and len(body) >= 2:
            self.window_protect = struct.unpack_from('<H', body)[0] != 0
        elif rid == 0x0013 and len(body) >= 2:
            self.password = struct.unpack_from('<H', body)[0]

    def _sheet(self, s, rid, body):
        s.records += 1
        if rid == 0x023E and len(body) >= 6:
            s.window2 = struct.unpack_from('<HHH', body, 0)
        elif rid == 0x0041 and len(body) >= 8:
            s.pane = struct.unpack_from('<HHHH', body, 0)
        elif rid == 0x00A0 and len(body) >= 4:
            num, den = struct.unpack_from('<HH', body, 0)
            s.zoom = round(100.0 * num / den) if den else None
        elif rid == 0x000F and len(body) >= 2:
            s.refmode = struct.unpack_from('<H', body)[0]
        elif rid == 0x001D and len(body) >= 9:
            pane, row, col, _, count = struct.unpack_from('<BHHHH', body, 0)
            refs = [struct.unpack_from('<HHBB', body, 9 + 6 * i) for i in range(count) if 9 + 6 * i + 6 <= len(body)]
            s.selections[pane] = (row, col, refs)
        elif rid == 0x088B and len(body) >= 16:
            s.plv = bool(body[14] & 1)
        elif rid == 0x009D and len(body) >= 2:
            s.autofilter_info = struct.unpack_from('<H', body)[0]
        elif rid == 0x009E and len(body) >= 24:
            column, criterion = autofilter_record(body)
            s.autofilters[column] = criterion
        elif rid == 0x0012 and len(body) >= 2:
            s.protect = struct.unpack_from('<H', body)[0] != 0
        elif rid == 0x0013 and len(body) >= 2:
            s.password = struct.unpack_from('<H', body)[0]
        elif rid == 0x01B0 and len(body) >= 14:
            count = struct.unpack_from('<H', body, 12)[0]
            areas, _ = ref8_list(body, 14, count)
            s.condfmts.append([areas, []])
        elif rid == 0x0879 and len(body) >= 26:  # CONDFMT12: a header of 12 bytes, then as CONDFMT
            count = struct.unpack_from('<H', body, 24)[0]
            areas, _ = ref8_list(body, 26, count)
            s.condfmts.append([areas, []])
        elif rid == 0x01B1 and s.condfmts:
            if len(body) >= 6:
                ct, _, cce1 = struct.unpack_from('<BBH', body, 0)
            else:
                ct, cce1 = 0, 0
            s.condfmts[-1][1].append(('CF', ct, cce1, len(body)))
        elif rid == 0x087A and s.condfmts:
            if len(body) >= 18:
                ct, _, cce1 = struct.unpack_from('<BBH', body, 12)
            else:
                ct, cce1 = 0, 0
            s.condfmts[-1][1].append(('CF12', ct, cce1, len(body)))
        elif rid == 0x01BE and len(body) >= 4:
            flags = struct.unpack_from('<I', body)[0]
            pos = 4
            for _ in range(4):
                _, pos = xl_string(body, pos)
            areas, literal = [], None
            try:
                for n in range(2):
                    cce = struct.unpack_from('<H', body, pos)[0]
                    rgce = body[pos + 4:pos + 4 + cce]
                    if n == 0 and rgce[:1] == b'\x17' and len(rgce) >= 3:  # PtgStr: a list written out
                        literal = xl_string(rgce, 1, 1)[0]
                    pos += 4 + cce
                count = struct.unpack_from('<H', body, pos)[0]
                areas, _ = ref8_list(body, pos + 2, count)
            except struct.error:
                pass
            s.validations.append((flags & 0xF, areas, literal))
        elif rid == 0x0014:
            s.header = xl_string(body, 0)[0] if body else ''
        elif rid == 0x0015:
            s.footer = xl_string(body, 0)[0] if body else ''
        elif rid == 0x089C and len(body) >= 38:
            flags = struct.unpack_from('<H', body, 28)[0]
            counts = struct.unpack_from('<4H', body, 30)
            pos = 38
            for key, count, shown in zip(('evenHeader', 'evenFooter', 'firstHeader', 'firstFooter'), counts,
                                         (flags & 1, flags & 1, flags & 2, flags & 2)):
                if not count:
                    continue
                if pos + 3 > len(body):
                    break
                n, wide = struct.unpack_from('<HB', body, pos)
                text = body[pos + 3:pos + 3 + n * (2 if wide & 1 else 1)]
                pos += 3 + len(text)
                if shown and n == count:
                    s.other_pages[key] = text.decode('utf-16-le' if wide & 1 else 'latin-1', 'replace')
        elif rid == 0x0866:
            s.hf_picture = True
            s.hf_drawing += body[14:]
        elif rid in (0x0026, 0x0027, 0x0028, 0x0029) and len(body) >= 8:
            key = {0x26: 'left', 0x27: 'right', 0x28: 'top', 0x29: 'bottom'}[rid]
            s.margins[key] = struct.unpack_from('<d', body)[0]
        elif rid == 0x00A1 and len(body) >= 32:
            s.setup = (struct.unpack_from('<H', body, 0)[0], struct.unpack_from('<H', body, 10)[0])
            s.margins['header'], s.margins['footer'] = struct.unpack_from('<dd', body, 16)

    def sheet(self, name):
        return next((s for s in self.sheets if s.name == name), None)

    def sheet_index(self, name):
        return next((i for i, s in enumerate(self.sheets) if s.name == name), None)


# ----------------------------------------------------------------------------
# The comparison

XLSX_VALIDATION = {'none': 0, 'whole': 1, 'decimal': 2, 'list': 3, 'date': 4, 'time': 5, 'textLength': 6, 'custom': 7}
CLASSIC_CF = {'cellIs', 'expression', 'containsText', 'notContainsText', 'beginsWith', 'endsWith', 'containsBlanks',
              'notContainsBlanks', 'containsErrors', 'notContainsErrors', 'top10', 'aboveAverage', 'duplicateValues',
              'uniqueValues', 'timePeriod'}
XLS_CF12 = {'colorScale': 3, 'dataBar': 4, 'iconSet': 6}


# The short date and date-time formats a writer may spell out in place of
# the built-in ones, which show as the reader's locale has them.
BUILTIN_ALIASES = {14: {'m/d/yyyy', 'm/d/yy', 'mm/dd/yy', 'mm/dd/yyyy', 'mm-dd-yy', 'd/m/yyyy', 'dd/mm/yyyy', 'yyyy-mm-dd'},
                   22: {'m/d/yyyyh:mm', 'm/d/yyh:mm', 'mm/dd/yyyyh:mm', 'd/m/yyyyh:mm', 'yyyy-mm-ddh:mm'}}


# Built-in number formats that Excel shows as the user's settings have them:
# currency and accounting, the short date and the date with a time.
LOCALE_FORMAT_IDS = frozenset(list(range(5, 9)) + [14, 22] + list(range(37, 45)))

EAST_ASIAN = re.compile('[\u1100-\u11ff\u2e80-\u9fff\ua960-\ua97f\uac00-\ud7ff\uf900-\ufaff\uff00-\uffef]')


def norm_format(code):
    code = (code or '').strip()
    code = re.sub(r'\[\$-[0-9A-Fa-f]+\]', '', code)
    code = re.sub(r'\[\$([^-\]]*)-[0-9A-Fa-f]+\]', r'\1', code)
    code = code.replace('\\', '').replace('"', '').replace(' ', '').lower()
    return code or 'general'


FILTER_OPS = {'lessThan': '<', 'equal': '=', 'lessThanOrEqual': '<=', 'greaterThan': '>', 'notEqual': '<>',
              'greaterThanOrEqual': '>='}


def filter_value(text):
    """A comparison's value as an AUTOFILTER record holds it: a number
    where the text is one."""
    try:
        v = float(text.strip())
        if v == v and abs(v) != float('inf'):
            return ('number', v)
    except ValueError:
        pass
    return ('text', text)


def filter_criterion(e):
    """(column, criterion) of a <filterColumn>: ('cannot', what) for one
    an AUTOFILTER record cannot hold, else the terms autofilter_record
    reads a record in; None for no criterion."""
    try:
        column = int(e.get('colId', '0'))
    except ValueError:
        return None, None
    for c in e:
        kind = local(c.tag)
        if kind == 'filters':
            items = list(c)
            if any(local(i.tag) == 'dateGroupItem' for i in items):
                return column, ('cannot', 'dates grouped')
            values = [('=', ('text', i.get('val', ''))) for i in items if local(i.tag) == 'filter']
            if truth(c.get('blank'), False):
                values.append(('=', ('blanks',)))
            if len(values) > 2:
                return column, ('cannot', 'more than two values')
            if not values:
                return column, None
            return column, ('conditions', len(values) == 2, tuple(values))
        if kind == 'customFilters':
            conditions = []
            for f in c:
                if local(f.tag) != 'customFilter':
                    continue
                op = FILTER_OPS.get(f.get('operator', 'equal'))
                if op is None:
                    return column, ('cannot', 'an operator of its own')
                value = f.get('val', '')
                conditions.append((op, ('non-blanks',) if op == '<>' and value == ' ' else filter_value(value)))
            if not conditions:
                return column, None
            return column, ('conditions', len(conditions) == 2 and not truth(c.get('and'), False), tuple(conditions))
        if kind == 'top10':
            try:
                count = float(c.get('val', '10'))
            except ValueError:
                return column, ('cannot', 'a count of its own')
            if count != int(count) or not 1 <= count <= 500:
                return column, ('cannot', 'a count of its own')
            return column, ('top', truth(c.get('top'), True), truth(c.get('percent'), False), int(count))
        if kind in ('colorFilter', 'iconFilter', 'dynamicFilter'):
            return column, ('cannot', kind)
    return column, None


def autofilter_record(body):
    """(column, criterion) of an AUTOFILTER record, in filter_criterion's terms."""
    column, flags = struct.unpack_from('<HH', body, 0)
    if flags & 0x10:
        return column, ('top', bool(flags & 0x20), bool(flags & 0x40), flags >> 7)
    ops = {1: '<', 2: '=', 3: '<=', 4: '>', 5: '<>', 6: '>='}
    conditions, text = [], 24
    for i in range(2):
        vt, op = body[4 + 10 * i], body[5 + 10 * i]
        if vt == 0x04:
            conditions.append((ops.get(op, op), ('number', struct.unpack_from('<d', body, 6 + 10 * i)[0])))
        elif vt == 0x06:
            length = body[10 + 10 * i]
            wide = text < len(body) and body[text] & 1
            raw = body[text + 1:text + 1 + length * (2 if wide else 1)]
            conditions.append((ops.get(op, op), ('text', raw.decode('utf-16-le' if wide else 'latin-1'))))
            text += 1 + len(raw)
        elif vt == 0x0C:
            conditions.append((ops.get(op, op), ('blanks',)))
        elif vt == 0x0E:
            conditions.append((ops.get(op, op), ('non-blanks',)))
        elif vt != 0:
            conditions.append((ops.get(op, op), ('type %d' % vt,)))
    return column, ('conditions', bool(flags & 1) and len(conditions) == 2, tuple(conditions))


def area_cells(areas, most=2000000):
    """The cells of (r0, r1, c0, c1) areas as a set; None for too many to hold."""
    if sum((a[1] - a[0] + 1) * (a[3] - a[2] + 1) for a in areas) > most:
        return None
    return {(r, c) for a in areas for r in range(a[0], a[1] + 1) for c in range(a[2], a[3] + 1)}


def worst(statuses):
    if not statuses:
        return 'kept'
    if all(s == 'lost' for s in statuses):
        return 'lost'
    if all(s == 'kept' for s in statuses):
        return 'kept'
    return 'changed'


class Comparison:
    def __init__(self, source_path, target_path, emit):
        self.out = emit
        self.found = {}  # (class, sheet) -> [statuses, [(where, what)]], in the order found
        self.src = Source(source_path)
        self.book = None
        try:
            self.book = xlrd.open_workbook(target_path, formatting_info=True, on_demand=False)
        except Exception as e:
            emit('refused', '', 'lost', '', 'python3-xlrd refuses the .xls: %s: %s' % (type(e).__name__, str(e)[:150]))
        self.biff = Biff(target_path)

    def emit(self, kind, sheet, status, where, what):
        """One finding per class and sheet: several (two ranges of
        conditional formats, say) make one, kept when all are kept, lost
        when all are lost, else changed, told by its first change."""
        entry = self.found.setdefault((kind, sheet), [[], []])
        entry[0].append(status)
        entry[1].append((status, where, what))

    def flush(self):
        for (kind, sheet), (statuses, items) in self.found.items():
            status = worst(statuses)
            first = next((i for i in items if i[0] != 'kept'), items[0])
            what = first[2]
            if len(items) > 1:
                what += ' (%d of %d kept)' % (statuses.count('kept'), len(items))
            self.out(kind, sheet, status, first[1], what)

    def run(self):
        self.workbook()
        for index, sheet in enumerate(self.src.sheets):
            target = self.biff.sheet(sheet.name)
            if sheet.kind == 'chartsheet':
                self.chart_sheet(sheet, target)
            if sheet.kind in ('xlMacrosheet', 'xlIntlMacrosheet'):
                status = 'lost' if target is None else 'kept' if target.kind == 0x01 else 'changed'
                self.emit('macro sheet', sheet.name, status, '', 'a sheet of kind %r' % (target.kind if target else None))
            if target is None:
                continue
            self.visibility(sheet, target)
            self.view(sheet, target)
            if sheet.kind == 'chartsheet':
                self.page(sheet, target)
                self.protection(sheet, target)
            if sheet.kind != 'worksheet':
                continue
            self.protection(sheet, target)
            self.tables(sheet, target)
            self.autofilter(sheet, target)
            self.filter_criteria(sheet, target)
            self.print_area(sheet, index, target)
            self.page_setup(sheet, target)
            self.selection(sheet, target)
            self.conditional_formats(sheet, target)
            self.validation(sheet, target)
            self.page(sheet, target)
            self.cannot(sheet, target)
            xs = self.xlrd_sheet(sheet.name)
            if xs is not None:
                self.hyperlinks(sheet, xs)
                self.note_fonts(sheet, xs)
                self.note_authors(sheet, xs)
                self.cell_formats(sheet, xs)
                self.row_heights(sheet, xs)

    def xlrd_sheet(self, name):
        if self.book is None:
            return None
        try:
            return self.book.sheet_by_name(name)
        except xlrd.XLRDError:
            return None

    # -- the workbook

    def workbook(self):
        src = self.src
        if src.properties:
            have = self.biff.properties
            lost = [k for k in src.properties if not have.get(k)]
            changed = [k for k in src.properties if have.get(k) and not same_text(have[k], src.properties[k])]
            if not lost and not changed:
                status = 'kept'
            elif len(lost) == len(src.properties):
                status = 'lost'
            else:
                status = 'changed'
            what = '%d properties' % len(src.properties)
            if lost:
                what += '; lost: ' + ', '.join(lost)
            if changed:
                what += '; changed: ' + ', '.join('%s %r became %r' % (k, src.properties[k][:30], have[k][:30]) for k in changed)
            self.emit('properties', '', status, '', what)
        p = src.protection
        if p and (truth(p.get('lockStructure'), False) or truth(p.get('lockWindows'), False)):
            structure, windows = truth(p.get('lockStructure'), False), truth(p.get('lockWindows'), False)
            issues = []
            if structure != self.biff.protect:
                issues.append('structure %s became %s' % (structure, self.biff.protect))
            if windows != self.biff.window_protect:
                issues.append('windows %s became %s' % (windows, self.biff.window_protect))
            password = p.get('workbookPassword')
            if password and int(password, 16) != self.biff.password:
                issues.append('password %s became %04X' % (password, self.biff.password))
            if not issues:
                status = 'kept'
            elif structure and not self.biff.protect and not self.biff.window_protect:
                status = 'lost'
            else:
                status = 'changed'
            self.emit('workbook protection', '', status, '', '; '.join(issues) or 'structure %s, windows %s' % (structure, windows))
        if src.checkbox:
            self.emit('checkbox', '', 'lost', '', 'cell checkboxes (feature property bags)')

    # -- a sheet

    def chart_sheet(self, sheet, target):
        if target is None:
            self.emit('chart sheet', sheet.name, 'lost', '', 'no sheet of that name in the .xls')
        elif target.kind == 0x02 and target.chart_stream and target.chart_records:
            self.emit('chart sheet', sheet.name, 'kept', '', 'a chart sheet')
        elif target.kind == 0x02:
            self.emit('chart sheet', sheet.name, 'lost', '', 'a chart sheet without a chart')
        elif target.charts:
            self.emit('chart sheet', sheet.name, 'changed', '', 'a worksheet holding %d chart(s)' % target.charts)
        else:
            self.emit('chart sheet', sheet.name, 'lost', '', 'a worksheet without a chart')

    def visibility(self, sheet, target):
        if self.src.r1c1 and sheet.kind == 'worksheet':
            self.emit('reference style R1C1', sheet.name, 'kept' if target.refmode == 0 else 'changed', '',
                      'REFMODE %r' % target.refmode)
        if sheet.state == 'veryHidden':
            status = {2: 'kept', 1: 'changed', 0: 'lost'}.get(target.state, 'changed')
            self.emit('very hidden sheet', sheet.name, status, '', 'visibility %s' % ['visible', 'hidden', 'very hidden', '?'][target.state])
        elif sheet.state == 'hidden':
            status = {1: 'kept', 0: 'lost'}.get(target.state, 'changed')
            self.emit('hidden sheet', sheet.name, status, '', 'visibility %s' % ['visible', 'hidden', 'very hidden', '?'][target.state])

    def view(self, sheet, target):
        v, pane = sheet.view, sheet.pane or {}
        grbit, rw_top, col_left = target.window2 or (0x06B6, 0, 0)
        frozen_x = bool(grbit & 0x0008)
        xls_pane = target.pane

        def emit(kind, status, where, what):
            self.emit('view: ' + kind, sheet.name, status, where, what)
        state = pane.get('state', 'split')
        try:
            xs, ys = float(pane.get('xSplit', 0)), float(pane.get('ySplit', 0))
        except ValueError:
            xs = ys = 0
        if pane and state in ('frozen', 'frozenSplit') and (xs or ys):
            where = cell_name(int(ys), int(xs))
            if frozen_x and xls_pane and (xls_pane[0], xls_pane[1]) == (int(xs), int(ys)):
                emit('frozen pane', 'kept', where, 'frozen at %s' % where)
            elif frozen_x and xls_pane:
                emit('frozen pane', 'changed', where, 'frozen at %s became %s' % (where, cell_name(xls_pane[1], xls_pane[0])))
            else:
                emit('frozen pane', 'lost', where, 'frozen at %s' % where)
        elif pane and state == 'split' and (xs or ys):
            if xls_pane and not frozen_x and (xls_pane[0] or xls_pane[1]):
                emit('split pane', 'kept', '', 'split')
            else:
                emit('split pane', 'lost', '', 'split at %g, %g twips' % (xs, ys))
        top_left = v.get('topLeftCell')
        if top_left and top_left.upper() not in ('A1', '$A$1'):
            m = re.match(r'\$?([A-Za-z]+)\$?(\d+)', top_left)
            if m:
                r, c = int(m.group(2)) - 1, col_number(m.group(1))
                if r < XLS_ROWS and c < XLS_COLUMNS:
                    if (rw_top, col_left) == (r, c):
                        emit('top-left cell', 'kept', top_left, 'top-left cell %s' % top_left)
                    elif (rw_top, col_left) == (0, 0):
                        emit('top-left cell', 'lost', top_left, 'top-left cell %s became A1' % top_left)
                    else:
                        emit('top-left cell', 'changed', top_left, 'top-left cell %s became %s' % (top_left, cell_name(rw_top, col_left)))
        view_kind = v.get('view', 'normal')
        try:
            zoom = int(float(v.get('zoomScale', '100') or 100)) or 100
        except ValueError:
            zoom = 100
        if view_kind == 'normal' and zoom != 100:
            have = target.zoom or 100
            emit('zoom', 'kept' if have == zoom else ('lost' if have == 100 else 'changed'), '',
                 'zoom %d%% became %d%%' % (zoom, have) if have != zoom else 'zoom %d%%' % zoom)
        if not truth(v.get('showGridLines'), True):
            emit('gridlines hidden', 'lost' if grbit & 0x0002 else 'kept', '', 'gridlines hidden')
        if view_kind == 'pageBreakPreview':
            emit('page-break preview', 'kept' if grbit & 0x0800 else 'lost', '', 'page-break preview')
        if not truth(v.get('showZeros'), True):
            emit('zeros hidden', 'lost' if grbit & 0x0010 else 'kept', '', 'zero values hidden')
        if not truth(v.get('showRowColHeaders'), True):
            emit('headers hidden', 'lost' if grbit & 0x0004 else 'kept', '', 'row and column headers hidden')
        if view_kind == 'pageLayout':
            self.emit('page layout view', sheet.name, 'kept' if target.plv else 'lost', '', 'page layout view')

    def protection(self, sheet, target):
        p = sheet.protection
        if not p or not truth(p.get('sheet'), False):
            return
        algorithm = p.get('algorithmName')
        if algorithm and p.get('hashValue'):
            if target.protect and target.password:
                what = 'protected with a password of its own'
            elif target.protect:
                what = 'protected with NO password'
            else:
                what = 'unprotected'
            self.emit('SHA-512 sheet password' if algorithm.upper() == 'SHA-512' else 'SHA-512 sheet password', sheet.name,
                      'lost', '', '%s password: the .xls sheet is %s' % (algorithm, what))
            return
        password = p.get('password')
        if not target.protect:
            self.emit('sheet protection', sheet.name, 'lost', '', 'unprotected')
        elif password and int(password, 16) != target.password:
            self.emit('sheet protection', sheet.name, 'changed', '', 'password %s became %04X' % (password, target.password))
        else:
            self.emit('sheet protection', sheet.name, 'kept', '', 'protected' + (' with its password' if password else ''))

    def filter_database(self, index):
        return next((n for n in self.biff.names if n[1] and n[0] == 0x0D and n[2] == index + 1), None)

    def tables(self, sheet, target):
        index = self.biff.sheet_index(sheet.name)
        for name, area, has_filter, style, header_rows in sheet.tables:
            if area is None:
                continue
            where = area_name(area)
            self.emit('table (as such)', sheet.name, 'lost', where, 'table "%s"' % name)
            clipped = clip(area)
            if has_filter and clipped is not None:
                fdb = self.filter_database(index)
                if target.autofilter_info is None:
                    self.emit('table: autofilter', sheet.name, 'lost', where, 'table "%s": no autofilter' % name)
                elif fdb is None or clip(has_filter) not in fdb[3]:
                    self.emit('table: autofilter', sheet.name, 'changed', where, 'table "%s": autofilter over %s' % (
                        name, ', '.join(area_name(a) for a in (fdb[3] if fdb else [])) or 'no range'))
                else:
                    self.emit('table: autofilter', sheet.name, 'kept', where, 'table "%s"' % name)
            user = next((n for n in self.biff.names if not n[1] and n[0].lower() == name.lower()), None)
            if user is None:
                self.emit('table: name', sheet.name, 'lost', where, 'no defined name "%s"' % name)
            elif clipped not in user[3]:
                self.emit('table: name', sheet.name, 'changed', where, 'defined name "%s" over %s' % (
                    name, ', '.join(area_name(a) for a in user[3]) or 'no range'))
            else:
                self.emit('table: name', sheet.name, 'kept', where, 'defined name "%s"' % name)
            if style and style != 'TableStyleNone' and clipped is not None and self.book is not None:
                self.table_look(sheet, name, clipped, style, header_rows)

    def table_look(self, sheet, name, area, style, header_rows):
        """A table's look is kept when its cells carry more of it in the
        .xls (fills, bold fonts, borders) than their own formats give."""
        xs = self.xlrd_sheet(sheet.name)
        if xs is None:
            return
        r0, r1, c0, c1 = area
        own = there = 0
        for r in range(r0, min(r1, r0 + 200) + 1):
            for c in range(c0, min(c1, c0 + 50) + 1):
                s = sheet.cells.get((r, c), 0)
                own += (self.src.styles.fill(s) != 'none') + self.src.styles.font(s)[1]
                if r < xs.nrows and c < xs.ncols:
                    xf = self.book.xf_list[xs.cell_xf_index(r, c)]
                    font = self.book.font_list[xf.font_index]
                    there += (xf.background.fill_pattern != 0) + (font.weight >= 700)
        status = 'kept' if there > own else 'lost'
        self.emit('table: look', sheet.name, status, area_name(area), 'table "%s" (%s): %d fills or bold fonts in the .xls, %d of the cells\' own' % (
            name, style, there, own))

    def autofilter(self, sheet, target):
        if not sheet.autofilter or not sheet.autofilter[0]:
            return
        area = parse_area(sheet.autofilter[0])
        if area is None or clip(area) is None:
            return
        where = area_name(area)
        fdb = self.filter_database(self.biff.sheet_index(sheet.name))
        if target.autofilter_info is None:
            self.emit('autofilter', sheet.name, 'lost', where, 'no autofilter')
        elif fdb is None or clip(area) not in fdb[3]:
            self.emit('autofilter', sheet.name, 'changed', where, 'autofilter over %s' % (
                ', '.join(area_name(a) for a in (fdb[3] if fdb else [])) or 'no range'))
        else:
            self.emit('autofilter', sheet.name, 'kept', where, 'autofilter over %s' % where)

    def filter_criteria(self, sheet, target):
        """Each filtered column's criterion against its AUTOFILTER record:
        one the record holds must be there as the workbook has it; one it
        cannot hold must be absent (another in its place changes what the
        filter shows)."""
        if not sheet.autofilter or not sheet.autofilter[0] or target.autofilter_info is None:
            return
        area = parse_area(sheet.autofilter[0])
        if area is None or clip(area) is None:
            return
        for column, want in getattr(sheet, 'filter_columns', []):
            if column is None or want is None:
                continue
            where = cell_name(area[0], area[2] + column)
            have = target.autofilters.get(column)
            if want[0] == 'cannot':
                self.emit('autofilter criterion the .xls cannot hold', sheet.name,
                          'lost' if have is None else 'changed', where,
                          '%s%s' % (want[1], '' if have is None else ' written as %r' % (have,)))
            elif have == want:
                self.emit('autofilter criterion', sheet.name, 'kept', where, repr(want))
            elif have is None:
                self.emit('autofilter criterion', sheet.name, 'lost', where, repr(want))
            else:
                self.emit('autofilter criterion', sheet.name, 'changed', where, '%r written as %r' % (want, have))

    def print_area(self, sheet, index, target):
        text = next((t for n, local_id, t in self.src.names
                     if n.lower() == '_xlnm.print_area' and local_id is not None and local_id.isdigit() and int(local_id) == index), None)
        if not text:
            return
        want = clipped_set(reference_areas(text))
        if not want:
            return
        where = ','.join(area_name(a) for a in sorted(want))
        xi = self.biff.sheet_index(sheet.name)
        have = next((n for n in self.biff.names if n[1] and n[0] == 0x06 and n[2] == xi + 1), None)
        if have is None:
            self.emit('print area', sheet.name, 'lost', where, 'print area %s' % text[:60])
        elif set(have[3]) == want:
            self.emit('print area', sheet.name, 'kept', where, 'print area %s' % where)
        else:
            self.emit('print area', sheet.name, 'changed', where, 'print area %s became %s' % (
                where, ','.join(area_name(a) for a in have[3]) or 'no range'))

    def conditional_formats(self, sheet, target):
        statuses, first, details = [], None, []
        for areas, rules in sheet.cf:
            want = clipped_set(areas)
            if not want:
                continue
            where = area_name(min(want))
            classic = [r for r in rules if r[0] in CLASSIC_CF and r[0] != 'timePeriod']  # that kind is a class of its own
            matched = [fmt for fmt in target.condfmts if set(fmt[0]) == want]
            overlapping = [fmt for fmt in target.condfmts if any(overlaps(a, b) for a in fmt[0] for b in want)]
            xls_rules = [r for fmt in (matched or overlapping) for r in fmt[1]]
            for kind, has_format, period in rules:
                if has_format:
                    self.emit('number format in conditional format', sheet.name, 'lost', where, '%s rule with a number format' % kind)
                if kind == 'timePeriod':
                    good = [r for r in xls_rules if r[0] == 'CF' and r[1] == 2 and r[2] > 0 or r[0] == 'CF12' and r[2] > 0]
                    empty = [r for r in xls_rules if r[2] == 0 and r[1] in (0, 2)]
                    if empty:
                        self.emit('conditional format: time period', sheet.name, 'changed', where,
                                  '"%s" written as a rule with an empty formula' % period)
                    elif good:
                        self.emit('conditional format: time period', sheet.name, 'kept', where, '"%s"' % period)
                    else:
                        self.emit('conditional format: time period', sheet.name, 'lost', where, '"%s"' % period)
            if not classic:
                continue
            count = len([r for r in xls_rules if r[0] == 'CF' or r[1] in (1, 2, 5)])
            if matched and count >= len(classic):
                statuses.append('kept')
            elif not overlapping or count == 0:
                statuses.append('lost')
                details.append('%d rule(s) at %s lost' % (len(classic), where))
            else:
                statuses.append('changed')
                details.append('%d rule(s) at %s became %d%s' % (len(classic), where, count, '' if matched else ' over other cells'))
            first = first or where
        if statuses:
            self.emit('conditional format', sheet.name, worst(statuses), first or '',
                      '; '.join(details[:3]) or '%d range(s) kept' % len(statuses))
        # data bars, colour scales, icon sets: in the main part or only in the extension
        seen = {}
        for areas, rules in sheet.cf:
            for kind, _, _ in rules:
                if kind in XLS_CF12:
                    seen.setdefault(kind, clipped_set(areas))
        for areas, kind in sheet.cf_ext:
            if kind in XLS_CF12:
                seen.setdefault(kind, clipped_set(areas))
        for kind, want in seen.items():
            label = {'dataBar': 'data bar', 'colorScale': 'colour scale', 'iconSet': 'icon set'}[kind]
            kept = any(r[0] == 'CF12' and r[1] == XLS_CF12[kind] for fmt in target.condfmts for r in fmt[1])
            self.emit(label, sheet.name, 'kept' if kept else 'lost', area_name(min(want)) if want else '', label + ' rules')

    def validation(self, sheet, target):
        statuses, first, details = [], None, []
        for areas, kind, formula in sheet.validations:
            want = clipped_set(areas)
            if not want:
                continue
            where = area_name(min(want))
            if kind == 'list' and formula.startswith('"') and len(formula) - 2 > 255:
                self.emit('validation list over 255 characters', sheet.name, 'lost', where, 'a list of %d characters' % (len(formula) - 2))
            code = XLSX_VALIDATION.get(kind, 0)
            same_kind = [v for v in target.validations if v[0] == code]
            if len(want) > 8192:
                # More areas than an .xls rule holds: no rule is right, any is another.
                there = [v for v in same_kind if any(overlaps(a, b) for a in v[1] for b in want)]
                self.emit('validation of more than 8,192 areas', sheet.name, 'changed' if there else 'lost', where,
                          '%s over %d areas%s' % (kind, len(want), ' written over %d' % sum(len(v[1]) for v in there) if there else ''))
                continue
            exact = [v for v in same_kind if set(v[1]) == want]
            if not exact:
                # The same cells in other ranges, or in several records of one rule.
                touching = [v for v in same_kind if any(overlaps(a, b) for a in v[1] for b in want)]
                cells = area_cells(want)
                if cells is not None and touching and area_cells({a for v in touching for a in v[1]}) == cells \
                        and len({(v[2] or '') for v in touching}) == 1:
                    exact = touching[:1]
            listed = formula.strip()
            if exact and kind == 'list' and listed.startswith('"') and listed.endswith('"'):
                items = [i.strip() for i in listed[1:-1].split(',')]
                got = [i.strip() for i in (exact[0][2] or '').split('\0')]
                if items != got:
                    statuses.append('changed')
                    details.append('list at %s: %d items became %d' % (where, len(items), len([g for g in got if g])))
                    first = first or where
                    continue
            if exact:
                statuses.append('kept')
            elif any(overlaps(a, b) for v in same_kind for a in v[1] for b in want):
                statuses.append('changed')
                v = next(v for v in same_kind if any(overlaps(a, b) for a in v[1] for b in want))
                details.append('%s at %s became %s' % (kind, ','.join(area_name(a) for a in sorted(want))[:60],
                                                       ','.join(area_name(a) for a in v[1])[:60]))
            else:
                statuses.append('lost')
                details.append('%s at %s lost' % (kind, where))
            first = first or where
        if statuses:
            self.emit('validation', sheet.name, worst(statuses), first or '', '; '.join(details[:3]) or '%d kept' % len(statuses))
        for areas, kind in sheet.validations_ext:
            want = clipped_set(areas)
            code = XLSX_VALIDATION.get(kind, 0)
            kept = any(v[0] == code and set(v[1]) == want for v in target.validations)
            self.emit('validation in extensions', sheet.name, 'kept' if kept else 'lost',
                      area_name(min(want)) if want else '', '%s validation in the x14 extension' % kind)
            break

    def page_setup(self, sheet, target):
        """The paper size: the workbook's, or none where it sets none (the
        printer's own, as Excel writes it)."""
        paper, flags = target.setup if target.setup else (0, 0x0004)
        got = None if paper == 0 or flags & 0x0004 else str(paper)
        want = sheet.paper if sheet.paper not in (None, '', '0') else None  # 0: the printer's own
        if got == want:
            self.emit('paper size', sheet.name, 'kept', '', 'paper size %s' % (want or 'none'))
        else:
            self.emit('paper size', sheet.name, 'changed', '', 'paper size %s written as %s' % (want or 'none', got or 'none'))

    def selection(self, sheet, target):
        """The active cell and the selected ranges of the active pane."""
        if sheet.selection is None:
            return
        active, sqref_text = sheet.selection
        pane = {'bottomRight': 0, 'topRight': 1, 'bottomLeft': 2, 'topLeft': 3}.get(
            (sheet.pane or {}).get('activePane', 'topLeft'), 3)
        if sheet.pane is None:
            pane = 3
        got = target.selections.get(pane)
        if got is None:
            self.emit('active cell and selection', sheet.name, 'lost' if active != 'A1' else 'kept', active,
                      'no selection record' if active != 'A1' else 'A1')
            return
        want_cell = parse_area(active)
        want_refs = sorted(clip(a) for a in sqref(sqref_text) if clip(a) is not None)
        got_refs = sorted((r1, r2, c1, c2) for r1, r2, c1, c2 in got[2])
        if want_cell and (got[0], got[1]) == (want_cell[0], want_cell[2]) and (not want_refs or got_refs == want_refs):
            self.emit('active cell and selection', sheet.name, 'kept', active, active)
        else:
            self.emit('active cell and selection', sheet.name, 'changed', active,
                      'active cell %s written as %s' % (active, cell_name(got[0], got[1])))

    def page(self, sheet, target):
        if sheet.header_picture:
            want, have = sheet.hf_pictures, target.hf_pictures
            shown = {'H': picture_sections(target.header), 'F': picture_sections(target.footer)}
            wrong = sorted(place for place, image in want.items()
                           if have.get(place) != image or image is None
                           or len(place) != 2 or place[0] not in shown[place[1]])
            if not have:
                status, detail = 'lost', 'header/footer picture; top margin %s' % fmt_margin(target.margins.get('top'))
            elif wrong or set(have) - set(want):
                status, detail = 'changed', 'header/footer pictures: %s not as in the workbook' % ', '.join(wrong or sorted(set(have) - set(want)))
            else:
                status, detail = 'kept', 'header/footer pictures ' + ', '.join(sorted(want))
            self.emit('header picture', sheet.name, status, '', detail)
        if sheet.margins:
            defaults = {'left': 0.75, 'right': 0.75, 'top': 1.0, 'bottom': 1.0, 'header': 0.5, 'footer': 0.5}
            diffs = []
            for k, want in sheet.margins.items():
                if k in ('header', 'footer') and not any(key.lower().endswith(k) for key in sheet.header_footer):
                    continue  # where no header (footer) is shown, its margin shows nowhere
                have = target.margins.get(k, defaults[k])
                if abs(have - want) > 0.006:
                    diffs.append('%s %.2f became %.2f' % (k, want, have))
            self.emit('margins', sheet.name, 'kept' if not diffs else 'changed', '', '; '.join(diffs) or 'margins')
        if sheet.header_footer:
            statuses, details = [], []
            pages = [('oddHeader', target.header), ('oddFooter', target.footer)]
            if truth(sheet.hf_flags.get('differentOddEven'), False):
                pages += [(k, target.other_pages.get(k)) for k in ('evenHeader', 'evenFooter')]
            if truth(sheet.hf_flags.get('differentFirst'), False):
                pages += [(k, target.other_pages.get(k)) for k in ('firstHeader', 'firstFooter')]
            for key, xls_text in pages:
                want = sheet.header_footer.get(key)
                if not want or not hf_text(want):
                    continue
                if xls_text is None or not xls_text.strip():
                    statuses.append('lost')
                    details.append('%s lost' % key)
                elif norm_hf(xls_text) == norm_hf(want):
                    statuses.append('kept')
                else:
                    statuses.append('changed')
                    details.append('%s %r became %r' % (key, want[:30], xls_text[:30]))
            if statuses:
                self.emit('header/footer text', sheet.name, worst(statuses), '', '; '.join(details) or 'kept')

    def cannot(self, sheet, target):
        if sheet.rich:
            r, c = min(sheet.rich)
            self.emit('rich value', sheet.name, 'lost', cell_name(r, c), '%d cell(s) with a rich value (vm)' % len(sheet.rich))
        if sheet.sparklines is not None:
            self.emit('sparkline', sheet.name, 'lost', sheet.sparklines.split()[0], 'sparklines')
        gradient = sorted(rc for rc, s in sheet.cells.items() if self.src.styles.fill(s) == 'gradient')
        if gradient:
            self.emit('gradient fill', sheet.name, 'lost', cell_name(*gradient[0]), '%d cell(s) with a gradient fill' % len(gradient))

    def hyperlinks(self, sheet, xs):
        if not sheet.hyperlinks:
            return
        have = {}
        for h in getattr(xs, 'hyperlink_list', []):
            have.setdefault((h.frowx, h.fcolx), h)
        statuses, first, details = [], None, []
        tips, tip_details = [], []
        for area, target, location, tooltip in sheet.hyperlinks:
            if area is None or clip(area) is None:
                continue
            where = cell_name(area[0], area[2])
            first = first or where
            h = have.get((area[0], area[2]))
            if tooltip:
                got_tip = (getattr(h, 'quicktip', '') or '').rstrip('\x00') if h is not None else ''
                tips.append('kept' if got_tip == tooltip[:255] else 'lost' if not got_tip else 'changed')
                if tips[-1] != 'kept':
                    tip_details.append('%s: tooltip %r became %r' % (where, tooltip[:40], got_tip[:40]))
            if h is None:
                statuses.append('lost')
                details.append('%s lost' % where)
                continue
            want_url = (target or '').strip()
            got_url = (h.url_or_path or '').rstrip('\x00').strip() if h.type in ('url', 'unc', 'local file') else ''
            want_mark = (location or '').strip()
            got_mark = (h.textmark or '').rstrip('\x00').strip()
            if want_url and not same_url(want_url, got_url, h.type in ('unc', 'local file')):
                statuses.append('changed')
                if len(got_url) < len(want_url) and want_url.startswith(got_url):
                    details.append('%s: a link of %d characters cut to %d' % (where, len(want_url), len(got_url)))
                else:
                    details.append('%s: %r became %r' % (where, want_url[:60], got_url[:60]))
            elif want_mark and not same_location(want_mark, got_mark):
                statuses.append('changed')
                details.append('%s: #%r became #%r' % (where, want_mark[:60], got_mark[:60]))
            else:
                statuses.append('kept')
        if statuses:
            self.emit('hyperlink', sheet.name, worst(statuses), first or '', '; '.join(details[:3]) or '%d kept' % len(statuses))
        if tips:
            self.emit('hyperlink tooltip', sheet.name, worst(tips), first or '', '; '.join(tip_details[:3]) or '%d kept' % len(tips))

    def note_fonts(self, sheet, xs):
        """The look of each run of a note's text that the workbook states:
        the font, size, bold and italic of the .xls note's run there."""
        statuses, first = [], None
        for (r, c), runs in sorted(sheet.notes.items()):
            if not any(run[1] or run[2] for run in runs):
                continue
            note = xs.cell_note_map.get((r, c))
            if note is None:
                continue  # the note itself: a class of its own
            at, status = 0, 'kept'
            for text, font, size, bold, italic in runs:
                text = text.replace('\r', '')
                # a line break holds no look of its own in the .xls: it is the line's end
                start, at = at + len(text) - len(text.lstrip('\n')), at + len(text)
                if not text.strip('\n') or not (font or size):
                    continue
                index = next((fi for offset, fi in reversed(note.rich_text_runlist or [(0, 0)]) if offset <= start), 0)
                got = self.book.font_list[index] if index < len(self.book.font_list) else None
                want = (font.lower() if font else None, size, bold, italic)
                have = (got.name.lower(), got.height / 20.0, got.weight >= 700, bool(got.italic)) if got else None
                if have is None or any(w is not None and w != h for w, h in zip(want, have)):
                    status = 'changed'
                    if first is None:
                        first = ((r, c), '%s became %s' % (want, have))
            statuses.append(status)
        if statuses:
            where, what = (cell_name(*first[0]), first[1]) if first else ('', '%d notes' % len(statuses))
            self.emit('note font', sheet.name, worst(statuses), where, what)

    def note_authors(self, sheet, xs):
        """Each note's author in the .xls note (Excel holds 54 characters of it)."""
        statuses, first = [], None
        for (r, c), author in sorted(getattr(sheet, 'note_authors', {}).items()):
            note = xs.cell_note_map.get((r, c))
            if note is None:
                continue  # the note itself: a class of its own
            kept = (note.author or '').strip() == author[:54].strip()
            statuses.append('kept' if kept else 'changed')
            if len(author) > 54:
                self.emit('note author over 54 characters', sheet.name, 'lost' if kept else 'changed', cell_name(r, c),
                          'an author of %d characters' % len(author))
            if not kept and first is None:
                first = ((r, c), '%r became %r' % (author, note.author))
        if statuses:
            where, what = (cell_name(*first[0]), first[1]) if first else ('', '%d notes' % len(statuses))
            self.emit('note author', sheet.name, worst(statuses), where, what)

    def cell_formats(self, sheet, xs):
        styles, book = self.src.styles, self.book
        found = {}

        def note(kind, status, r, c, what):
            entry = found.setdefault(kind, {'kept': 0, 'changed': 0, 'lost': 0, 'first': None})
            entry[status] += 1
            if status != 'kept' and (entry['first'] is None or (r, c) < entry['first'][0]):
                entry['first'] = ((r, c), what)
        cells = dict.fromkeys(sheet.valued, 0)
        cells.update(sheet.cells)
        for (r, c), s in sorted(cells.items())[:200000]:
            if r >= XLS_ROWS or c >= XLS_COLUMNS:
                continue
            try:
                xfi = xs.cell_xf_index(r, c)
            except IndexError:
                # no record for the cell: it shows in its row's or column's
                # format, or the default one (XF 15)
                row = xs.rowinfo_map.get(r)
                column = xs.colinfo_map.get(c)
                if row is not None and getattr(row, 'has_default_xf_index', 0):
                    xfi = row.xf_index
                elif column is not None:
                    xfi = column.xf_index
                else:
                    xfi = 15
            xf = book.xf_list[xfi] if xfi is not None and xfi < len(book.xf_list) else None
            code = styles.number_format(s)
            if (r, c) in sheet.valued and norm_format(code) != 'general':
                got = book.format_map[xf.format_key].format_str if xf is not None and xf.format_key in book.format_map else 'General'
                builtin = styles.xf(s)[0]
                # a built-in format shows as the reader's locale has it, whatever text a writer put beside its number
                if norm_format(got) == norm_format(code) or (builtin < 164 and xf is not None and xf.format_key == builtin) \
                        or norm_format(got) in BUILTIN_ALIASES.get(builtin, ()):
                    note('number format', 'kept', r, c, '')
                elif norm_format(got) == 'general':
                    note('number format', 'lost', r, c, '%r became General' % code)
                else:
                    note('number format', 'changed', r, c, '%r became %r' % (code, got))
                # the built-ins Excel shows in the user's own way (date order, currency) keep their id
                if builtin in LOCALE_FORMAT_IDS and builtin not in styles.defined:
                    if xf is not None and xf.format_key == builtin:
                        note('built-in format id', 'kept', r, c, '')
                    else:
                        note('built-in format id', 'changed', r, c,
                             'built-in %d written as %r' % (builtin, xf.format_key if xf is not None else None))
            fill = styles.fill(s)
            if fill not in ('none', 'solid', 'gradient'):
                want = PATTERNS.index(fill) if fill in PATTERNS else -1
                got = xf.background.fill_pattern if xf is not None else 0
                colours = [xs_colour(book, xf.background.pattern_colour_index), xs_colour(book, xf.background.background_colour_index)] \
                    if xf is not None else [None, None]
                wanted = list(styles.fill_colour(s))
                if got == want and all(near(a, b) for a, b in zip(colours, wanted)):
                    note('fill pattern', 'kept', r, c, '')
                elif got == want:
                    note('fill pattern', 'changed', r, c, '%s in %s became %s' % (fill, show_colours(wanted), show_colours(colours)))
                elif got == 0:
                    note('fill pattern', 'lost', r, c, '%s became none' % fill)
                else:
                    note('fill pattern', 'changed', r, c, '%s became %s' % (fill, PATTERNS[got] if got < len(PATTERNS) else got))
            if styles.alignment(s) == 'centerContinuous':
                got = xf.alignment.hor_align if xf is not None else 0
                if got == 6:
                    note('centre across selection', 'kept', r, c, '')
                else:
                    note('centre across selection', 'lost' if got in (0, 1) else 'changed', r, c,
                         'horizontal alignment %d' % got)
            font = styles.font(s)[0]
            if font:
                got = book.font_list[xf.font_index].name if xf is not None and xf.font_index < len(book.font_list) else None
                # a text in an East Asian script is told apart: the office
                # writes the font it showed that script in
                kind = 'font'
                if r < xs.nrows and c < xs.ncols and xs.cell_type(r, c) == xlrd.XL_CELL_TEXT \
                        and EAST_ASIAN.search(xs.cell_value(r, c)):
                    kind = 'font of East Asian text'
                if got is not None and got.strip().lower() == font.strip().lower():
                    note(kind, 'kept', r, c, '')
                else:
                    note(kind, 'changed', r, c, '%s became %s' % (font, got))
        for kind, e in found.items():
            total = e['kept'] + e['changed'] + e['lost']
            status = 'kept' if total == e['kept'] else ('lost' if e['lost'] == total else 'changed')
            where, what = (cell_name(*e['first'][0]), e['first'][1]) if e['first'] else ('', '')
            self.emit(kind, sheet.name, status, where, '%d of %d cells kept%s' % (e['kept'], total, ('; first: ' + what) if what else ''))

    def row_heights(self, sheet, xs):
        if not sheet.rows:
            return
        statuses, first = [], None
        for r, ht in sorted(sheet.rows.items()):
            if r >= XLS_ROWS:
                continue
            info = xs.rowinfo_map.get(r)
            got = info.height / 20.0 if info is not None else None
            if got is None and xs.default_row_height is not None:
                got = xs.default_row_height / 20.0  # no row record: the sheet's default height
            if got is not None and abs(got - ht) <= 0.75:
                statuses.append('kept')
            else:
                statuses.append('changed' if got is not None else 'lost')
                if first is None:
                    first = (r, '%g pt became %s' % (ht, '%g pt' % got if got is not None else 'the default'))
        if statuses:
            self.emit('row height', sheet.name, worst(statuses), 'row %d' % (first[0] + 1) if first else '',
                      '%d of %d custom row heights kept%s' % (statuses.count('kept'), len(statuses), ('; first: ' + first[1]) if first else ''))


def overlaps(a, b):
    return a[0] <= b[1] and b[0] <= a[1] and a[2] <= b[3] and b[2] <= a[3]


def fmt_margin(v):
    return '%.2f' % v if v is not None else 'default'


def hf_text(text):
    """What a header shows as text: its codes (&L, &"Arial,Bold", &12, &G a picture) left out."""
    text = re.sub(r'&"[^"]*"', '', text or '')
    text = re.sub(r'&\d+', '', text)
    text = re.sub(r'&[LCRGBIUESXY]', '', text, flags=re.I)
    return text.strip()


def norm_hf(text):
    """A header as it shows: its sections and fields (&P, &A, &D, &G...)
    and text, without fonts, sizes, colours and styles, which a writer may
    spell otherwise ("Normal" or "Regular"; a colour it adds)."""
    text = text or ''
    if not re.match(r'&[LCR]', text):
        text = '&C' + text  # text before any section code is centred
    text = re.sub(r'&"[^"]*"', '', text)
    text = re.sub(r'&K[0-9A-Fa-f]{6}|&K\d\d[+-]\d{3}', '', text)
    text = re.sub(r'&\d+', '', text)
    text = re.sub(r'&[BIUESXYG]', '', text)  # styles; &G, a picture, is a class of its own
    text = re.sub(r'&[LCR](?=&[LCR]|$)', '', text)  # an empty section
    return re.sub(r'\s+', '', text)


def link_path(url, file_path=False):
    """A link as the place it leads to: percent escapes decoded, a file
    URL as its path, backslashes as slashes, the part after # left out.
    A file's path as the .xls holds it is no URL: a '#' there is part of
    the file's name, and nothing is decoded."""
    url = url.strip() if file_path else urllib.parse.unquote(url.strip()).split('#')[0]
    low = url.lower()
    if low.startswith('file:///'):
        url = url[8:]
    elif low.startswith('file://'):
        url = url[7:]
    url = url.replace('\\', '/').rstrip('/')
    return url


def same_url(a, b, b_is_file=False):
    a, b = link_path(a), link_path(b, b_is_file)
    if a == b or a.lower() == b.lower():
        return True
    # a relative link (to a file beside the workbook) written relative to
    # where the .xls went, as the path back to the same file
    tail = re.sub(r'^(\.\./)+', '', a)
    return '://' not in a and bool(tail) and (b.endswith('/' + tail) or b == tail)


def same_location(a, b):
    def norm(s):
        s = s.lstrip('#')
        if '!' in s:
            sheet, ref = s.rsplit('!', 1)
            s = sheet.strip("'") + '!' + ref.replace('$', '').upper()
        return s
    return norm(a) == norm(b)


# ----------------------------------------------------------------------------

def lines_for(path, source, cache):
    """The list lines of a pair that name its workbook, the workbook's name
    (with its folder) taken out, so that a word in it names nothing."""
    if not path:
        return []
    if path not in cache:
        try:
            with open(path, encoding='utf-8', errors='replace') as f:
                cache[path] = [l.rstrip('\n') for l in f if l.strip()]
        except OSError:
            cache[path] = []
    base = os.path.basename(source)
    pattern = re.compile(r'(^|[^\w.-])' + re.escape(base) + r'($|[^\w])')
    token = re.compile(r'\S*' + re.escape(base))
    return [token.sub(' ', l) for l in cache[path] if pattern.search(l)]


SHEET_NAMED = re.compile(r'sheet "((?:[^"]|"")*)"', re.I)


def is_named(kind, sheet, lines):
    """A line names a finding when it names the sheet (for a finding of a
    sheet) and holds a word of the finding's class outside the sheet's name."""
    words = CLASSES.get(kind, ('keep', ()))[1]
    if not words:
        return False
    for line in lines:
        if sheet and not any(m.group(1).lower() == sheet.lower() for m in SHEET_NAMED.finditer(line)):
            continue
        low = SHEET_NAMED.sub(' ', line).lower()
        if any(all(x in low for x in w) if isinstance(w, tuple) else w in low for w in words):
            return True
    return False


def main():
    sys.stdout.reconfigure(errors='backslashreplace')
    args = sys.argv[1:]
    all_lines = None
    if '--lines' in args:
        i = args.index('--lines')
        all_lines = args[i + 1]
        del args[i:i + 2]
    pairs = [line.rstrip('\n').split('\t') for line in open(args[0], encoding='utf-8') if '\t' in line]
    for kind, (which, _) in CLASSES.items():
        print('CLASS\t%s\t%s' % (kind, which))
    cache = {}
    for i, pair in enumerate(pairs):
        xlsx, xls = pair[0], pair[1]
        lines = lines_for(pair[2] if len(pair) > 2 and pair[2] else all_lines, xlsx, cache)
        out = []

        def emit(kind, sheet, status, where, what):
            named = is_named(kind, sheet, lines) if status != 'kept' else False
            out.append('F\t%s\t%s\t%s\t%d\t%s\t%s' % (kind, sheet, status, named, where,
                                                    what.replace('\t', ' ').replace('\n', '\\n')))
        try:
            c = Comparison(xlsx, xls, emit)
            c.run()
            c.flush()
            print('FILE\t%d\t%s' % (i, 'xlrd+records' if c.book is not None else 'records'))
            for line in out:
                print(line)
        except Exception as e:
            print('FILE\t%d\t-' % i)
            for line in out:
                if line.startswith('F\trefused\t'):
                    print(line)
            print('X\t%s: %s' % (type(e).__name__, str(e).replace('\n', ' ')[:200]))
        sys.stdout.flush()


if __name__ == '__main__':
    main()
