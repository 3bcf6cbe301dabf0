#!/usr/bin/python3
# Prints every cell with a value of .xls files as python3-xlrd reads them,
# in the lines of bench_xlsdump, so that the two can be compared:
#   diff <(build/bin/bench_xlsdump *.xls) <(bench/xlrd_dump.py *.xls)
import struct, sys, xlrd
for path in sys.argv[1:]:
    try:
        book = xlrd.open_workbook(path)
    except Exception as e:
        print('%s\t(unreadable: %s)' % (path, e))
        continue
    for sheet in book.sheets():
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                t, v = cell.ctype, cell.value
                if t == 1:
                    value = 'text:' + v.encode('utf-16-le', 'surrogatepass').hex()
                elif t in (2, 3):
                    value = ('number:' if t == 2 else 'date:') + str(struct.unpack('<Q', struct.pack('<d', v))[0])
                elif t == 4:
                    value = 'bool:%d' % v
                elif t == 5:
                    value = 'error:%d' % v
                else:
                    continue
                print('%s\t%s\t%d\t%d\t%s' % (path, sheet.name, r, c, value))
