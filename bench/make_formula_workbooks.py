#!/usr/bin/python3
"""Writes small .xlsx workbooks whose formulas an office other than Excel may
evaluate otherwise, each formula stored with the result Excel itself keeps
in the file, so that a converted .xls can be checked for the results it
kept, recalculated or lost:

    bench/make_formula_workbooks.py OUTDIR

One workbook a theme (locale-bound TEXT formats, date functions, volatile
functions, financial functions, text in cells formatted as Text, array
formulas with text results, booleans and errors, functions Excel 97-2003
lacks, the limits of the .xls format on arguments, nesting, formula length,
rows and columns, empty cells and criteria with wildcards). Every sheet
holds its inputs, the formulas and, to the right of each formula, what it
is there for. Results are as Excel in en-US stores them: volatile
functions as last calculated on 2024-03-15 at 12:00, CELL("filename") for
a workbook saved under C:\\Users\\bench\\Documents.

Needs python3-xlsxwriter. The output is the same on every run: the
document properties carry a fixed date, and XlsxWriter dates the files inside
the package itself. The package is touched up afterwards to read as Excel
saves it (see as_excel_saves).
"""
import datetime
import io
import math
import os
import re
import sys
import zipfile

import xlsxwriter
from xlsxwriter.utility import xl_cell_to_rowcol, xl_rowcol_to_cell

CREATED = datetime.datetime(2024, 3, 15, 12, 0, 0)
# When the volatile functions were last calculated.
NOW = datetime.datetime(2024, 3, 15, 12, 0, 0)
SAVED_IN = 'C:\\Users\\bench\\Documents\\'


# ---------------------------------------------------------------- helpers

def serial(day):
    """Excel's serial number of a date or datetime (1900 system, after
    1900-02-28, where Excel and the calendar agree)."""
    if isinstance(day, datetime.datetime):
        delta = day - datetime.datetime(1899, 12, 30)
        return delta.days + delta.seconds / 86400.0
    return (day - datetime.date(1899, 12, 30)).days


def d(y, m, dd):
    return datetime.date(y, m, dd)


def end_of_month(day, months):
    y, m = divmod(day.month - 1 + months, 12)
    first_next = datetime.date(day.year + y + (m + 1) // 12, (m + 1) % 12 + 1, 1)
    return first_next - datetime.timedelta(days=1)


def add_months(day, months):
    last = end_of_month(day, months)
    return last.replace(day=min(day.day, last.day))


def is_workday(day, holidays=()):
    return day.weekday() < 5 and day not in holidays


def networkdays(start, end, holidays=()):
    n = 0
    day = start
    while day <= end:
        n += is_workday(day, holidays)
        day += datetime.timedelta(days=1)
    return n


def workday(start, days, holidays=()):
    step = datetime.timedelta(days=1 if days > 0 else -1)
    day = start
    left = abs(days)
    while left:
        day += step
        if is_workday(day, holidays):
            left -= 1
    return day


def weeknum(day, first_weekday):
    """WEEKNUM with week 1 the week of 1 January; first_weekday as in
    datetime.weekday() (Monday 0, Sunday 6)."""
    jan1 = datetime.date(day.year, 1, 1)
    offset = (jan1.weekday() - first_weekday) % 7
    return ((day - jan1).days + offset) // 7 + 1


def solve(f, lo, hi):
    """A root of f in [lo, hi] (f changes sign there), to the last bit."""
    flo = f(lo)
    for _ in range(200):
        mid = (lo + hi) / 2
        fm = f(mid)
        if fm == 0 or mid in (lo, hi):
            return mid
        if (fm < 0) == (flo < 0):
            lo, flo = mid, fm
        else:
            hi = mid
    return (lo + hi) / 2


def pmt(rate, nper, pv, fv=0.0, when=0):
    g = (1 + rate) ** nper
    return -(pv * g + fv) * rate / ((g - 1) * (1 + rate * when))


def ipmt(rate, per, nper, pv):
    # Interest on the balance left after per-1 payments (payments at the end).
    payment = pmt(rate, nper, pv)
    g = (1 + rate) ** (per - 1)
    balance = pv * g + payment * (g - 1) / rate
    return -balance * rate


def fv(rate, nper, payment, pv, when=0):
    g = (1 + rate) ** nper
    return -(pv * g + payment * (1 + rate * when) * (g - 1) / rate)


def pv(rate, nper, payment, future=0.0, when=0):
    g = (1 + rate) ** nper
    return -(future + payment * (1 + rate * when) * (g - 1) / rate) / g


def npv(rate, values):
    return sum(v / (1 + rate) ** (i + 1) for i, v in enumerate(values))


def xnpv(rate, values, dates):
    return sum(v / (1 + rate) ** ((t - dates[0]).days / 365.0) for v, t in zip(values, dates))


def bond_price(periods, dsc_over_e, a_over_e, rate, yld, redemption, freq):
    """PRICE as Excel documents it, for a bond with more than one coupon
    left: periods coupons, DSC/E and A/E of the settlement's period."""
    c = 100.0 * rate / freq
    base = 1 + yld / freq
    price = redemption / base ** (periods - 1 + dsc_over_e)
    price += sum(c / base ** (k - 1 + dsc_over_e) for k in range(1, periods + 1))
    return price - c * a_over_e


def macaulay(periods, dsc_over_e, rate, yld, freq):
    c = 100.0 * rate / freq
    base = 1 + yld / freq
    flows = [(k - 1 + dsc_over_e, c + (100.0 if k == periods else 0.0)) for k in range(1, periods + 1)]
    worth = sum(cf / base ** t for t, cf in flows)
    return sum(t * cf / base ** t for t, cf in flows) / worth / freq


# ---------------------------------------------------------------- workbooks

class Book:
    """One workbook of one sheet: inputs, formulas with the results Excel
    stores for them, and a note beside each formula."""

    def __init__(self, outdir, name, future_functions=False):
        self.path = os.path.join(outdir, name)
        self.wb = xlsxwriter.Workbook(self.path, {'use_future_functions': future_functions})
        self.wb.set_properties({'title': name, 'author': 'bench', 'created': CREATED})
        self.ws = self.wb.add_worksheet('Sheet1')
        self.ws.set_column('A:A', 14)
        self.ws.set_column('C:C', 24)
        self.formulas = 0
        self.date = self.wb.add_format({'num_format': 'yyyy-mm-dd'})
        self.datetime = self.wb.add_format({'num_format': 'yyyy-mm-dd hh:mm'})
        self.time = self.wb.add_format({'num_format': 'hh:mm'})
        self.text = self.wb.add_format({'num_format': '@'})
        self.percent = self.wb.add_format({'num_format': '0.00%'})

    def put(self, ref, value, fmt=None):
        if isinstance(value, (datetime.date, datetime.datetime)):
            self.ws.write_number(ref, serial(value), fmt or self.date)
        elif isinstance(value, str):
            self.ws.write_string(ref, value, fmt)
        else:
            self.ws.write(ref, value, fmt)

    def note(self, ref, text, col_offset=1):
        row, col = xl_cell_to_rowcol(ref)
        self.ws.write_string(row, col + col_offset, text)

    def f(self, ref, formula, result, fmt=None, note=None):
        """A formula and the result Excel stores with it (a number, a
        string, True/False, an error such as '#N/A', or '' for an empty
        string)."""
        if isinstance(result, (datetime.date, datetime.datetime)):
            result = serial(result)
            fmt = fmt or self.date
        self.ws.write_formula(ref, formula, fmt, result)
        self.formulas += 1
        if note:
            self.note(ref, note)

    def array(self, area, formula, results, fmt=None, note=None):
        """An array formula over area; results row by row (a list of rows,
        or one value for a single cell)."""
        if not isinstance(results, list):
            results = [[results]]
        corners = area.split(':')
        r0, c0 = xl_cell_to_rowcol(corners[0])
        r1, c1 = xl_cell_to_rowcol(corners[-1])
        assert len(results) == r1 - r0 + 1 and all(len(r) == c1 - c0 + 1 for r in results), area
        self.ws.write_array_formula(r0, c0, r1, c1, formula, fmt, results[0][0])
        # The other cells of the area hold only their results.
        for i, row in enumerate(results):
            for j, value in enumerate(row):
                if i or j:
                    if isinstance(value, str):
                        self.ws.write_string(r0 + i, c0 + j, value, fmt)
                    else:
                        self.ws.write_number(r0 + i, c0 + j, value, fmt)
        self.formulas += 1
        if note:
            self.note(xl_rowcol_to_cell(r0, c1), note)

    def close(self):
        self.wb.close()
        as_excel_saves(self.path)
        return self.formulas


def as_excel_saves(path):
    """Two touches to what XlsxWriter writes, so that the package reads as
    one Excel saved with its results: a formula's empty-string result is
    stored as <v></v> without a type, which reads as no result at all
    (Excel types it t="str"), and the workbook asks for a full
    recalculation on load (fullCalcOnLoad), which Excel does not."""
    with zipfile.ZipFile(path) as z:
        members = [(info, z.read(info.filename)) for info in z.infolist()]

    def typed(m):
        attrs = m.group(1)
        if ' t="' not in attrs:
            attrs += ' t="str"'
        return '<c%s><f>%s</f><v></v></c>' % (attrs, m.group(2))

    out = io.BytesIO()
    with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
        for info, data in members:
            if info.filename.startswith('xl/worksheets/sheet'):
                text = data.decode('utf-8')
                text = re.sub(r'<c((?: [a-z]+="[^"]*")*)><f>([^<]*)</f><v></v></c>', typed, text)
                data = text.encode('utf-8')
            elif info.filename == 'xl/workbook.xml':
                data = data.replace(b' fullCalcOnLoad="1"', b'')
            z.writestr(info, data)
    with open(path, 'wb') as fh:
        fh.write(out.getvalue())


def text_formats(b):
    day = d(2024, 3, 15)                     # a Friday
    b.put('A1', day)
    b.put('A2', 1234.5)
    b.put('A3', 0.75, b.time)
    b.put('A4', -5)
    b.put('A5', 0.5)
    rows = [
        ('=TEXT(A1,"dddd")', 'Friday'),
        ('=TEXT(A1,"mmmm")', 'March'),
        ('=TEXT(A1,"ddd, mmm d, yyyy")', 'Fri, Mar 15, 2024'),
        ('=TEXT(A1,"[$-409]mmmm d, yyyy")', 'March 15, 2024'),
        ('=TEXT(A1,"[$-419]mmmm")', 'Март'),
        ('=TEXT(A1,"[$-419]dddd")', 'пятница'),
        ('=TEXT(A1,"[$-419]dd.mm.yyyy")', '15.03.2024'),
        ('=TEXT(A1,"[$-407]mmmm")', 'März'),
        ('=TEXT(A1,"[$-407]dddd")', 'Freitag'),
        ('=TEXT(A1,"[$-407]dddd, d. mmmm yyyy")', 'Freitag, 15. März 2024'),
        ('=TEXT(A1,"[$-40C]mmmm")', 'mars'),
        ('=TEXT(A1,"yyyy-mm-dd")', '2024-03-15'),
        ('=TEXT(A1,"mmm")&" "&TEXT(A1,"yy")', 'Mar 24'),
        ('=TEXT(A2,"#,##0.00")', '1,234.50'),
        ('=TEXT(1234.5,"#,##0.00")', '1,234.50'),
        # The locale of a format picks names of days and months; the
        # separators stay those of the system (en-US).
        ('=TEXT(A2,"[$-407]#,##0.00")', '1,234.50'),
        ('=TEXT(A2,"[$-419]#,##0.00")', '1,234.50'),
        ('=TEXT(A2,"[$\u20bd-419]#,##0.00")', '\u20bd1,234.50'),
        ('=TEXT(A2,"#,##0.00 [$\u20ac-407]")', '1,234.50 \u20ac'),
        ('=TEXT(A2,"$#,##0.00")', '$1,234.50'),
        ('=TEXT(A2,"0.00")', '1234.50'),
        ('=TEXT(A2,"0.0E+00")', '1.2E+03'),
        ('=TEXT(A3,"h:mm AM/PM")', '6:00 PM'),
        ('=TEXT(A3,"hh:mm:ss")', '18:00:00'),
        ('=TEXT(A4,"0;(0)")', '(5)'),
        ('=TEXT(A5,"0%")', '50%'),
        ('=DOLLAR(A2,2)', '$1,234.50'),
        ('=FIXED(A2,1)', '1,234.5'),
    ]
    for i, (formula, result) in enumerate(rows, start=1):
        b.f('C%d' % i, formula, result, note=formula[1:])


def dates(b):
    start, end = d(2023, 1, 15), d(2024, 3, 10)          # a Sunday, a Sunday
    month_end, year_end = d(2024, 1, 31), d(2023, 12, 31)
    holidays = (d(2024, 1, 1), d(2024, 2, 19))            # both Mondays
    b.put('A1', start)
    b.put('A2', end)
    b.put('A3', month_end)
    b.put('A4', year_end)
    b.put('A5', holidays[0])
    b.put('A6', holidays[1])
    days = (end - start).days
    days360 = (end.year - start.year) * 360 + (end.month - start.month) * 30 + (end.day - start.day)
    rows = [
        ('=DATEDIF(A1,A2,"y")', 1),
        ('=DATEDIF(A1,A2,"m")', 13),
        ('=DATEDIF(A1,A2,"d")', days),
        ('=DATEDIF(A1,A2,"ym")', 1),
        ('=A2-A1', days),
        ('=NETWORKDAYS(A1,A2)', networkdays(start, end)),
        ('=NETWORKDAYS(A1,A2,A5:A6)', networkdays(start, end, holidays)),
        ('=WORKDAY(A1,10)', workday(start, 10)),
        ('=WORKDAY(A3,5,A5:A6)', workday(month_end, 5, holidays)),
        ('=WORKDAY(A2,-3)', workday(end, -3)),
        ('=EOMONTH(A1,1)', end_of_month(start, 1)),
        ('=EOMONTH(A1,-1)', end_of_month(start, -1)),
        ('=EOMONTH(A3,1)', end_of_month(month_end, 1)),
        ('=EDATE(A3,1)', add_months(month_end, 1)),
        ('=EDATE(A3,-2)', add_months(month_end, -2)),
        ('=WEEKNUM(A2)', weeknum(end, 6)),
        ('=WEEKNUM(A2,2)', weeknum(end, 0)),
        ('=WEEKNUM(A2,21)', end.isocalendar()[1]),
        ('=WEEKNUM(A4)', weeknum(year_end, 6)),
        ('=WEEKNUM(A4,2)', weeknum(year_end, 0)),
        ('=WEEKNUM(A4,21)', year_end.isocalendar()[1]),
        ('=WEEKDAY(A2)', end.isoweekday() % 7 + 1),
        ('=WEEKDAY(A3,2)', month_end.isoweekday()),
        ('=YEARFRAC(A1,A2)', days360 / 360.0),
        # More than a year between them: the mean length of the years 2023 and 2024.
        ('=YEARFRAC(A1,A2,1)', days / ((365 + 366) / 2.0)),
        ('=YEARFRAC(A1,A2,2)', days / 360.0),
        ('=YEARFRAC(A1,A2,3)', days / 365.0),
        ('=YEARFRAC(A1,A2,4)', days360 / 360.0),
        ('=DAYS360(A1,A2)', days360),
        ('=DAYS360(A3,DATE(2024,3,31))', 60),
        ('=DAYS360(A3,DATE(2024,3,31),TRUE)', 60),
        # Excel's calendar has a 29 February 1900, and a Sunday 1 January 1900.
        ('=DATE(1900,2,29)', 60),
        ('=WEEKDAY(DATE(1900,1,1))', 1),
    ]
    for i, (formula, result) in enumerate(rows, start=1):
        fmt = b.date if isinstance(result, datetime.date) or formula.startswith('=DATE(') else None
        b.f('C%d' % i, formula, result, fmt, note=formula[1:])


def volatile(b):
    today = NOW.date()
    rand = 0.421875
    randbetween = 7
    filename = SAVED_IN + '[volatile.xlsx]Sheet1'
    b.put('A1', 10)
    b.put('A2', 20)
    b.put('A3', 30)
    b.put('A4', d(2024, 1, 1))
    b.put('A5', 'A2')
    rows = [
        ('=NOW()', NOW, b.datetime),
        ('=TODAY()', today, b.date),
        ('=RAND()', rand, None),
        ('=RANDBETWEEN(1,10)', randbetween, None),
        ('=OFFSET(A1,1,0)', 20, None),
        ('=SUM(OFFSET(A1,0,0,3,1))', 60, None),
        ('=INDIRECT("A3")', 30, None),
        ('=INDIRECT(A5)', 20, None),
        ('=CELL("filename")', filename, None),
        ('=INFO("osversion")', 'Windows (64-bit) NT 10.00', None),
        ('=INFO("system")', 'pcdos', None),
        # Formulas on the volatile ones above.
        ('=YEAR(TODAY())', 2024, None),
        ('=TODAY()-A4', (today - d(2024, 1, 1)).days, None),
        ('=DATEDIF(A4,TODAY(),"d")', (today - d(2024, 1, 1)).days, None),
        ('=C2+1', serial(today) + 1, b.date),
        ('=INT(NOW())', serial(today), None),
        ('=NOW()-TODAY()', 0.5, b.time),
        ('=TEXT(C1,"yyyy-mm-dd hh:mm")', '2024-03-15 12:00', None),
        ('=ROUND(C3*100,0)', 42, None),
        ('=IF(C4>5,"high","low")', 'high', None),
        ('=OFFSET(A1,2,0)*2', 60, None),
        ('=MID(CELL("filename"),FIND("]",CELL("filename"))+1,31)', 'Sheet1', None),
        ('=RAND()>2', False, None),
        ('=IF(RAND()<2,"always","never")', 'always', None),
    ]
    for i, (formula, result, fmt) in enumerate(rows, start=1):
        b.f('C%d' % i, formula, result, fmt, note=formula[1:])


def financial(b):
    rate, nper, principal = 0.05, 360, 200000
    b.put('A1', rate)
    b.put('A2', nper)
    b.put('A3', principal)
    # Cash flows and their dates.
    flows = [-10000, 2750, 4250, 3250, 2750]
    when = [d(2008, 1, 1), d(2008, 3, 1), d(2008, 10, 30), d(2009, 2, 15), d(2009, 4, 1)]
    for i, (v, t) in enumerate(zip(flows, when), start=1):
        b.put('A%d' % (i + 4), t)
        b.put('B%d' % (i + 4), v)
    r = rate / 12
    xirr = solve(lambda x: xnpv(x, flows, when), 0.0, 1.0)
    # Settlement 2008-02-15 falls 90 (30/360) days into a 180-day period
    # (coupons on 15 May and 15 November): 20 coupons up to 2017, 18 up to 2016.
    price = bond_price(20, 0.5, 0.5, 0.0575, 0.065, 100, 2)
    yld = solve(lambda y: bond_price(18, 0.5, 0.5, 0.0575, y, 100, 2) - 95.04287, 0.0, 1.0)
    # Settlements on a coupon date: the next coupon a whole period away.
    duration = macaulay(59, 1.0, 0.08, 0.09, 2)
    mduration = macaulay(16, 1.0, 0.08, 0.09, 2) / (1 + 0.09 / 2)
    rate48 = solve(lambda x: pv(x, 48, -200) - 8000, 1e-6, 0.1)
    monthly = 0.12 / 12
    nper_example = math.log((-100 * (1 + monthly) - 10000 * monthly) /
                            (-100 * (1 + monthly) - 1000 * monthly)) / math.log(1 + monthly)
    rows = [
        ('=PMT(A1/12,A2,A3)', pmt(r, nper, principal)),
        ('=IPMT(A1/12,1,A2,A3)', ipmt(r, 1, nper, principal)),
        ('=IPMT(A1/12,12,A2,A3)', ipmt(r, 12, nper, principal)),
        ('=PPMT(A1/12,1,A2,A3)', pmt(r, nper, principal) - ipmt(r, 1, nper, principal)),
        ('=FV(0.06/12,10,-200,-500,1)', fv(0.005, 10, -200, -500, 1)),
        ('=PV(0.08/12,12*20,500)', pv(0.08 / 12, 240, 500)),
        ('=NPV(0.1,-10000,3000,4200,6800)', npv(0.1, [-10000, 3000, 4200, 6800])),
        ('=RATE(48,-200,8000)', rate48),
        ('=NPER(0.12/12,-100,-1000,10000,1)', nper_example),
        ('=XNPV(0.09,B5:B9,A5:A9)', xnpv(0.09, flows, when)),
        ('=XIRR(B5:B9,A5:A9)', xirr),
        ('=PRICE(DATE(2008,2,15),DATE(2017,11,15),0.0575,0.065,100,2,0)', price),
        ('=YIELD(DATE(2008,2,15),DATE(2016,11,15),0.0575,95.04287,100,2,0)', yld),
        ('=ACCRINT(DATE(2008,3,1),DATE(2008,8,31),DATE(2008,5,1),0.1,1000,2,0)', 1000 * 0.1 / 2 * 60 / 180),
        ('=COUPDAYS(DATE(2011,1,25),DATE(2011,11,15),2,1)', 181),
        ('=COUPDAYBS(DATE(2011,1,25),DATE(2011,11,15),2,1)', 71),
        ('=COUPNCD(DATE(2011,1,25),DATE(2011,11,15),2,1)', d(2011, 5, 15)),
        ('=COUPPCD(DATE(2011,1,25),DATE(2011,11,15),2,1)', d(2010, 11, 15)),
        ('=COUPNUM(DATE(2011,1,25),DATE(2011,11,15),2,1)', 2),
        ('=DURATION(DATE(2018,7,1),DATE(2048,1,1),0.08,0.09,2,1)', duration),
        ('=MDURATION(DATE(2008,1,1),DATE(2016,1,1),0.08,0.09,2,1)', mduration),
        ('=SLN(30000,7500,10)', 2250),
    ]
    for i, (formula, result) in enumerate(rows, start=1):
        b.f('D%d' % i, formula, result, note=formula[1:])


def text_cells(b):
    t = b.text
    b.put('A1', 5)
    b.put('A2', 'hello')
    b.put('A3', '007', t)
    b.put('A4', 2.5)
    rows = [
        ('=A1&"x"', '5x'),
        ('=UPPER(A2)', 'HELLO'),
        ('=A2&" world"', 'hello world'),
        ('=IF(A1>10,"big","")', ''),
        ('=""', ''),
        ('=T(A1)', ''),
        ('=T(A2)', 'hello'),
        ('=A3&""', '007'),
        ('=A3+1', 8),
        ('=A1*2', 10),
        ('=A1=5', True),
        ('=LEFT(A2,3)', 'hel'),
        ('=REPT("ab",3)', 'ababab'),
        ('=TRIM("  a  b  ")', 'a b'),
        ('=LEN(A2)', 5),
        ('=A4&""', '2.5'),
        ('=A1&A4', '52.5'),
        ('=TEXT(A1,"000")', '005'),
        ('=PROPER("hello world")', 'Hello World'),
        ('=SUBSTITUTE(A2,"l","L")', 'heLLo'),
        ('=CONCATENATE(A2," ",A1)', 'hello 5'),
    ]
    for i, (formula, result) in enumerate(rows, start=1):
        b.f('C%d' % i, formula, result, t, note=formula[1:] + ' (cell formatted as Text)')
    # The same empty results in cells of the General format.
    b.f('C%d' % (len(rows) + 1), '=IF(A1>10,"big","")', '', note='IF(A1>10,"big","") (General)')
    b.f('C%d' % (len(rows) + 2), '=""', '', note='"" (General)')


def array_text(b):
    for i, (n, s) in enumerate(zip([1, 2, 3], ['x', 'y', 'z']), start=1):
        b.put('A%d' % i, n)
        b.put('B%d' % i, s)
    b.put('A5', 'abc')
    col = lambda *v: [[x] for x in v]
    b.array('C1:C3', '{=IF(A1:A3>1,"big","small")}', col('small', 'big', 'big'))
    b.array('D1:D3', '{=UPPER(B1:B3)}', col('X', 'Y', 'Z'))
    b.array('E1:E3', '{=B1:B3&A1:A3}', col('x1', 'y2', 'z3'))
    b.array('F1:F3', '{=MID(A5,ROW(A1:A3),1)}', col('a', 'b', 'c'))
    b.array('G1:G3', '{=IF(A1:A3=2,B1:B3,"-")}', col('-', 'y', '-'))
    b.array('H1:H3', '{=CHOOSE({1;2;3},"one","two","three")}', col('one', 'two', 'three'))
    b.array('I1:I3', '{=REPT("*",A1:A3)}', col('*', '**', '***'))
    b.array('J1:J3', '{=LEFT(B1:B3&"abc",2)}', col('xa', 'ya', 'za'))
    b.array('K1:K3', '{=IF(A1:A3>1,A1:A3*10,"none")}', col('none', 20, 30))
    b.array('C5:E5', '{=MID(A5,{1,2,3},1)}', [['a', 'b', 'c']])
    b.array('C6:E6', '{=TRANSPOSE(B1:B3)}', [['x', 'y', 'z']])
    b.array('C8', '{=IF(SUM(A1:A3)>5,"over","under")}', 'over', note='single cell')
    b.array('C9', '{=INDEX(B1:B3,MATCH(MAX(A1:A3),A1:A3,0))}', 'z', note='single cell')
    b.array('C10', '{=SUM(LEN(B1:B3&"ab"))}', 9, note='single cell')
    b.array('C11', '{=INDEX(UPPER(B1:B3),2)}', 'Y', note='single cell')
    b.array('C12', '{=IF(OR(B1:B3="y"),"has y","no y")}', 'has y', note='single cell')


def results_kinds(b):
    b.put('A1', 5)
    b.put('A2', 0)
    b.put('A3', 'abc')
    for i, (k, v) in enumerate([('a', 1), ('b', 2), ('c', 3)], start=1):
        b.put('B%d' % i, k)
        b.put('C%d' % i, v)
    rows = [
        ('=A1>1', True),
        ('=A1<1', False),
        ('=AND(A1>1,A2>1)', False),
        ('=NOT(A2)', True),
        ('=ISNUMBER(A1)', True),
        ('="a"="A"', True),
        ('=EXACT("a","A")', False),
        ('="a">1', True),
        ('=TRUE+1', 2),
        ('=1/0', '#DIV/0!'),
        ('=A1/A2', '#DIV/0!'),
        ('=MOD(5,0)', '#DIV/0!'),
        ('=E10+1', '#DIV/0!'),
        ('=NA()', '#N/A'),
        ('=#N/A', '#N/A'),
        ('=VLOOKUP("zz",B1:C3,2,FALSE)', '#N/A'),
        ('=VLOOKUP(0,C1:C3,1)', '#N/A'),
        ('=MATCH(99,C1:C3,0)', '#N/A'),
        ('=HLOOKUP("q",B1:C1,1,FALSE)', '#N/A'),
        ('=ISNA(VLOOKUP("zz",B1:C3,2,FALSE))', True),
        ('=ISERR(NA())', False),
        ('=SQRT(-1)', '#NUM!'),
        ('=0^0', '#NUM!'),
        ('=FACT(-1)', '#NUM!'),
        ('=LOG(0)', '#NUM!'),
        ('=ASIN(2)', '#NUM!'),
        ('=A1+A3', '#VALUE!'),
        ('=FIND("z",A3)', '#VALUE!'),
        ('=CHOOSE(4,1,2,3)', '#VALUE!'),
        ('=INDEX(C1:C3,5)', '#REF!'),
        ('=SUM(B1:B3 C1:C3)', '#NULL!'),
        ('=ERROR.TYPE(1/0)', 2),
    ]
    for i, (formula, result) in enumerate(rows, start=1):
        b.f('E%d' % i, formula, result, note=formula[1:])


def newer_functions(b):
    numbers = [3, 5, 7, 9, 11]
    colours = ['red', 'blue', 'red', 'green', 'red']
    amounts = [10, 20, 30, 40, 50]
    for i, row in enumerate(zip(numbers, colours, amounts), start=1):
        for c, v in zip('ABC', row):
            b.put('%s%d' % (c, i), v)
    rows = [
        ('=IFERROR(1/0,"none")', 'none'),
        ('=IFERROR(A1*2,"none")', 6),
        ('=IFERROR(VLOOKUP("pink",B1:C5,2,FALSE),0)', 0),
        ('=SUMIFS(C1:C5,B1:B5,"red")', 90),
        ('=SUMIFS(C1:C5,B1:B5,"red",A1:A5,">4")', 80),
        ('=COUNTIFS(B1:B5,"red",C1:C5,">15")', 2),
        ('=AVERAGEIF(B1:B5,"red",C1:C5)', 30),
        ('=AVERAGEIFS(C1:C5,A1:A5,">4",B1:B5,"red")', 40),
        ('=AVERAGEIF(A1:A5,">100")', '#DIV/0!'),
        # Written plainly; XlsxWriter gives them their _xlfn. prefix.
        ('=STDEV.S(A1:A5)', math.sqrt(10)),
        ('=STDEV.P(A1:A5)', math.sqrt(8)),
        ('=NORM.DIST(1,0,1,TRUE)', 0.5 * (1 + math.erf(1 / math.sqrt(2)))),
        ('=NORM.S.DIST(0,TRUE)', 0.5),
        ('=PERCENTILE.INC(A1:A5,0.5)', 7),
        ('=RANK.EQ(A3,A1:A5)', 3),
        ('=CONCAT(B1,"-",B2)', 'red-blue'),
        ('=CONCAT(B1:B3)', 'redbluered'),
        ('=IFS(A1>5,"big",A1>2,"mid",TRUE,"small")', 'mid'),
        ('=TEXTJOIN(", ",TRUE,B1:B3)', 'red, blue, red'),
        ('=MAXIFS(C1:C5,B1:B5,"red")', 50),
        ('=MINIFS(C1:C5,B1:B5,"red")', 10),
        ('=XLOOKUP("green",B1:B5,C1:C5)', 40),
        ('=SWITCH(B2,"red",1,"blue",2,0)', 2),
        ('=XOR(TRUE,FALSE)', True),
        ('=IFNA(NA(),"missing")', 'missing'),
        ('=DAYS(DATE(2024,3,1),DATE(2024,1,1))', 60),
        ('=ISOWEEKNUM(DATE(2024,3,15))', d(2024, 3, 15).isocalendar()[1]),
        ('=CEILING.MATH(-4.5)', -4),
    ]
    for i, (formula, result) in enumerate(rows, start=1):
        b.f('E%d' % i, formula, result, note=formula[1:])


def limits_args(b):
    for i in range(1, 41):
        b.put('A%d' % i, i)
    refs = ['A%d' % i for i in range(1, 41)]
    args = lambda items: ','.join(items)
    many = (refs * 7)[:255]
    rows = [
        ('=SUM(%s)' % args(refs[:30]), 465, '30 arguments'),
        ('=SUM(%s)' % args(refs), 820, '40 arguments'),
        ('=SUM(%s)' % args(str(i) for i in range(1, 41)), 820, '40 constants'),
        ('=SUM(%s)' % args(many), sum(range(1, 41)) * 6 + sum(range(1, 16)), '255 arguments'),
        ('=AVERAGE(%s)' % args(refs), 20.5, '40 arguments'),
        ('=COUNT(%s)' % args(refs), 40, '40 arguments'),
        ('=MAX(%s)' % args(refs[:35]), 35, '35 arguments'),
        ('=MIN(%s)' % args(reversed(refs)), 1, '40 arguments'),
        ('=AND(%s)' % args(r + '>0' for r in refs), True, '40 arguments'),
        ('=CHOOSE(35,%s)' % args(str(i) for i in range(1, 41)), 35, '41 arguments'),
        ('=CONCATENATE(%s)' % args(refs[:31]), ''.join(str(i) for i in range(1, 32)), '31 arguments'),
        ('=IF(SUM(%s)>800,"many","few")' % args(refs), 'many', '40 arguments inside IF'),
    ]
    for i, (formula, result, what) in enumerate(rows, start=1):
        b.f('C%d' % i, formula, result, note=what)


def limits_nesting(b):
    b.put('A1', 5)
    b.put('A2', -3.7)
    b.put('A3', 'Abc')

    def if_chain(levels):
        formula = '0'
        for k in range(1, levels + 1):
            formula = 'IF(A1>%d,%d,%s)' % (k, k, formula)
        return '=' + formula

    def wrap(names, inner):
        for name in names:
            inner = '%s(%s)' % (name, inner)
        return '=' + inner

    words = ['v%d' % k for k in range(1, 21)]
    twenty = '"none"'
    for k in range(20, 0, -1):
        twenty = 'IF(A1=%d,"%s",%s)' % (k, words[k - 1], twenty)
    rows = [
        (if_chain(7), 4, 'IF 7 levels deep'),
        (if_chain(8), 4, 'IF 8 levels deep'),
        (if_chain(9), 4, 'IF 9 levels deep'),
        (if_chain(12), 4, 'IF 12 levels deep'),
        (if_chain(40), 4, 'IF 40 levels deep'),
        ('=' + twenty, 'v5', 'IF 20 levels deep, text results'),
        (wrap(['ABS'] * 9, 'A2'), 3.7, 'ABS 9 levels deep'),
        (wrap(['SUM'] * 10, 'A1'), 5, 'SUM 10 levels deep'),
        (wrap(['LOWER', 'UPPER'] * 5, 'A3'), 'ABC', 'LOWER/UPPER 10 levels deep'),
        ('=' + 'MAX(1,' + 'MAX(2,' + 'MAX(3,' + 'MAX(4,' + 'MAX(5,' + 'MAX(6,' + 'MAX(7,' + 'MAX(8,'
         + 'MAX(9,A1)))))))))', 9, 'MAX 9 levels deep'),
        ('=LEN(TRIM(UPPER(LEFT(RIGHT(MID(CONCATENATE(A3,"xyz"),1,5),4),3))))', 3, '7 functions deep'),
        ('=IF(A1>0,IF(A1>1,IF(A1>2,IF(A1>3,IF(A1>4,IF(A1>5,"a",IF(A1>4,IF(A1>3,IF(A1>2,"five","x"),"x"),"x")),'
         '"x"),"x"),"x"),"x"),"x")', 'five', 'IF 9 levels deep, text result'),
    ]
    for i, (formula, result, what) in enumerate(rows, start=1):
        b.f('C%d' % i, formula, result, note=what)


def limits_length(b):
    for i in range(1, 301):
        b.put('A%d' % i, i)
    plus = lambda n: '+'.join('A%d' % i for i in range(1, n + 1))
    pieces = ['a' * 250, 'b' * 250, 'c' * 250, 'd' * 250, 'e' * 200]
    joined = '&'.join('"%s"' % p for p in pieces)
    text = ''.join(pieces)
    rows = [
        ('=' + plus(150), sum(range(1, 151))),
        ('=' + plus(250), sum(range(1, 251))),
        ('=' + '+'.join('A%d*1' % i for i in range(1, 301)), sum(range(1, 301))),
        ('=IF(A1>0,%s,0)' % plus(240), sum(range(1, 241))),
        ('=' + joined, text),
        ('=LEN(%s)' % joined, len(text)),
        ('=LEFT(%s,3)' % joined, 'aaa'),
        ('=IF(A1=1,%s,"no")' % joined, text),
    ]
    for i, (formula, result) in enumerate(rows, start=1):
        b.f('C%d' % i, formula, result, note='%d characters' % len(formula))


def limits_rows(b):
    b.put('A1', 1)
    b.put('A2', 2)
    b.put('A70000', 3)
    b.put('A70001', 42)
    b.put('B100000', 7)
    rows = [
        ('=SUM(A1:A70000)', 6),
        ('=A70001', 42),
        ('=A70001*2', 84),
        ('=SUM(A:A)', 48),
        ('=COUNT(A:A)', 4),
        ('=ROWS(A1:A70000)', 70000),
        ('=ROW(A100000)', 100000),
        ('=INDEX(A:A,70001)', 42),
        ('=MAX(A65530:A70001)', 42),
        ('=B100000+1', 8),
        ('=COUNTA(A65537:A1048576)', 2),
        ('=VLOOKUP(42,A60000:A70010,1,FALSE)', 42),
        ('=SUMPRODUCT(A1:A70000*1)', 6),
        ('=A1048576', 0),
        ('=ADDRESS(70000,1)', '$A$70000'),
    ]
    for i, (formula, result) in enumerate(rows, start=1):
        b.f('C%d' % i, formula, result, note=formula[1:])
    b.array('C%d' % (len(rows) + 1), '{=SUM(A1:A70000*2)}', 12, note='{=SUM(A1:A70000*2)}')


def limits_columns(b):
    b.put('A1', 1)
    b.put('IW1', 5)           # the first column beyond IV
    b.put('XFD1', 9)          # the last column
    rows = [
        ('=XFD1+1', 10),
        ('=IW1*2', 10),
        ('=IW1+XFD1', 14),
        ('=SUM(A1:XFD1)', 15),
        ('=SUM(A1:IV1)', 1),
        ('=SUM(1:1)', 15),
        ('=COUNT(1:1)', 3),
        ('=COLUMN(XFD1)', 16384),
        ('=COLUMN(IW1)', 257),
        ('=COLUMNS(A1:XFD1)', 16384),
        ('=INDEX(1:1,257)', 5),
        ('=HLOOKUP(9,A1:XFD1,1,FALSE)', 9),
        ('=MAX(IV1:XFD1)', 9),
        ('=XFD1&""', '9'),
        ('=ADDRESS(1,16384)', '$XFD$1'),
    ]
    for i, (formula, result) in enumerate(rows, start=3):
        b.f('C%d' % i, formula, result, note=formula[1:])
    b.array('C%d' % (len(rows) + 3), '{=SUM(A1:XFD1*2)}', 30, note='{=SUM(A1:XFD1*2)}')


def empty_cells(b):
    # A1 stays empty, A2 holds an empty string, A3 a zero, A4 text.
    b.f('A2', '=""', '')
    b.put('A3', 0)
    b.put('A4', 'x')
    rows = [
        ('=A1', 0),
        ('=A1+1', 1),
        ('=A1&""', ''),
        ('=LEN(A1)', 0),
        ('=T(A1)', ''),
        ('=ISBLANK(A1)', True),
        ('=ISBLANK(A2)', False),
        ('=ISTEXT(A2)', True),
        ('=A1=""', True),
        ('=A1=0', True),
        ('=A2=""', True),
        ('=A2=0', False),
        ('=A2+1', '#VALUE!'),
        ('=N(A2)', 0),
        ('=IF(A1,"yes","no")', 'no'),
        ('=COUNTA(A1:A4)', 3),
        ('=COUNTBLANK(A1:A4)', 2),
        ('=COUNT(A1:A4)', 1),
        ('=COUNTIF(A1:A4,"")', 2),
        ('=COUNTIF(A1:A4,"=")', 1),
        ('=SUM(A1:A4)', 0),
        ('=AVERAGE(A1:A4)', 0),
        ('=A1*A4', '#VALUE!'),
    ]
    for i, (formula, result) in enumerate(rows, start=1):
        b.f('C%d' % i, formula, result, note=formula[1:])


def criteria(b):
    names = ['apple', 'apricot', 'banana', 'cherry', 'Apple pie', 'a?c']
    for i, (name, n, amount) in enumerate(zip(names, range(1, 7), range(5, 35, 5)), start=1):
        b.put('A%d' % i, name)
        b.put('B%d' % i, n)
        b.put('C%d' % i, amount)
    rows = [
        ('=COUNTIF(A1:A6,"ap*")', 3),
        ('=COUNTIF(A1:A6,"*an*")', 1),
        ('=COUNTIF(A1:A6,"?????")', 1),
        ('=COUNTIF(A1:A6,"a~?c")', 1),
        ('=COUNTIF(A1:A6,"apple")', 1),
        ('=COUNTIF(A1:A6,"=apple")', 1),
        ('=COUNTIF(A1:A6,"*")', 6),
        ('=COUNTIF(A1:A6,"<b")', 4),
        ('=SUMIF(A1:A6,"a*",B1:B6)', 14),
        ('=COUNTIF(C1:C6,">=15")', 4),
        ('=COUNTIF(C1:C6,"<>10")', 5),
        ('=SUMIF(C1:C6,">"&B3*5,B1:B6)', 15),
        ('=MATCH("b*",A1:A6,0)', 3),
        ('=MATCH("cher*",A1:A6,0)', 4),
        ('=VLOOKUP("ch*",A1:B6,2,FALSE)', 4),
        ('=SEARCH("p?e","apple")', 3),
        ('=SEARCH("*c","a?c")', 1),
    ]
    for i, (formula, result) in enumerate(rows, start=1):
        b.f('E%d' % i, formula, result, note=formula[1:])


THEMES = [
    ('text-formats.xlsx', text_formats, False),
    ('dates.xlsx', dates, False),
    ('volatile.xlsx', volatile, False),
    ('financial.xlsx', financial, False),
    ('text-cells.xlsx', text_cells, False),
    ('array-text.xlsx', array_text, False),
    ('results-kinds.xlsx', results_kinds, False),
    ('newer-functions.xlsx', newer_functions, True),
    ('limits-args.xlsx', limits_args, False),
    ('limits-nesting.xlsx', limits_nesting, False),
    ('limits-length.xlsx', limits_length, False),
    ('limits-rows.xlsx', limits_rows, False),
    ('limits-columns.xlsx', limits_columns, False),
    ('empty-cells.xlsx', empty_cells, False),
    ('criteria.xlsx', criteria, False),
]


def main(argv):
    if len(argv) != 2 or argv[1].startswith('-'):
        sys.stderr.write('usage: %s OUTDIR\n' % argv[0])
        return 64
    outdir = argv[1]
    os.makedirs(outdir, exist_ok=True)
    for name, build, future in THEMES:
        book = Book(outdir, name, future)
        build(book)
        print('%s\t%d formulas' % (name, book.close()))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
