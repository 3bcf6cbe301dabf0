#pragma once

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>
#include <QStringList>

// The values a .xls file carries for its cells, formula results as cached
// in the file: what a program that does not calculate reads. The office
// cannot tell them (it calculates formulas again when it loads a .xls), so
// Debian's python3-xlrd reads them. Answers "A1" -> "text:Foo",
// "number:6", "bool:1" or "error:7", for the first sheet; empty on failure.
// In text, a backslash, CR, LF and tab are written \\, \r, \n and \t.
namespace XlsCachedValues {

// What a Python script printed, run with those arguments; nothing when it
// failed.
inline std::optional<QString> runScript(const char* script, const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), QString::fromLatin1(script)} + arguments);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QMap<QString, QString> read(const QString& xls)
{
    static const char* script = R"(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
sheet = book.sheet_by_index(0)
kinds = {1: 'text', 2: 'number', 3: 'number', 4: 'bool', 5: 'error'}
for r in range(sheet.nrows):
    for c in range(sheet.ncols):
        cell = sheet.cell(r, c)
        if cell.ctype in kinds:
            value = cell.value
            if cell.ctype in (2, 3) and float(value).is_integer():
                value = int(value)
            if cell.ctype == 1:
                value = value.replace('\\', '\\\\').replace('\r', '\\r').replace('\n', '\\n').replace('\t', '\\t')
            print('%s\t%s:%s' % (xlrd.formula.cellname(r, c), kinds[cell.ctype], value))
)";
    QMap<QString, QString> values;
    const std::optional<QString> out = runScript(script, {xls});
    if (!out)
        return values;
    for (const QString& line : out->split(QLatin1Char('\n')))
        if (line.contains(QLatin1Char('\t')))
            values.insert(line.section(QLatin1Char('\t'), 0, 0), line.section(QLatin1Char('\t'), 1));
    return values;
}

// The text of the note at `cell` ("A1") on the sheet of that index (the
// first by default); empty when there is none or the file cannot be read.
inline QString note(const QString& xls, const QString& cell, int sheetIndex = 0)
{
    static const char* script = R"(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
sheet = book.sheet_by_index(int(sys.argv[3]))
for (r, c), n in sheet.cell_note_map.items():
    if xlrd.formula.cellname(r, c) == sys.argv[2]:
        sys.stdout.write(n.text)
)";
    return runScript(script, {xls, cell, QString::number(sheetIndex)}).value_or(QString());
}

// The parts of the text at `cell` ("A1") on the first sheet that are set
// in bold, joined by "|"; empty when none is or the file cannot be read.
inline QString boldRuns(const QString& xls, const QString& cell)
{
    static const char* script = R"(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
sheet = book.sheet_by_index(0)
for r in range(sheet.nrows):
    for c in range(sheet.ncols):
        if xlrd.formula.cellname(r, c) != sys.argv[2]:
            continue
        text = sheet.cell_value(r, c)
        runs = sheet.rich_text_runlist_map.get((r, c), [])
        ends = [start for start, _ in runs[1:]] + [len(text)]
        bold = [text[start:end] for (start, font), end in zip(runs, ends) if book.font_list[font].weight >= 700]
        sys.stdout.write('|'.join(bold))
)";
    return runScript(script, {xls, cell}).value_or(QString());
}

// The cells that hold a formula (FORMULA records), in row order; for a
// workbook of one sheet.
inline QStringList formulaCells(const QString& xls)
{
    static const char* script = R"(
import sys, struct, xlrd.compdoc, xlrd.formula
doc = xlrd.compdoc.CompDoc(open(sys.argv[1], 'rb').read())
stream = doc.get_named_stream('Workbook') or doc.get_named_stream('Book')
cells, pos = [], 0
while pos + 4 <= len(stream):
    kind, size = struct.unpack('<HH', stream[pos:pos + 4])
    if kind == 0x0006:
        row, column = struct.unpack('<HH', stream[pos + 4:pos + 8])
        cells.append((row, column))
    pos += 4 + size
print(' '.join(xlrd.formula.cellname(r, c) for r, c in sorted(cells)))
)";
    const std::optional<QString> out = runScript(script, {xls});
    if (!out)
        return {QStringLiteral("(unreadable)")};
    return out->simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The calculation mode a .xls file asks for: its CALCMODE records (0 is
// manual, 1 automatic); "absent" when it has none, which means automatic.
inline QString calculationMode(const QString& xls)
{
    static const char* script = R"(
import sys, struct, xlrd.compdoc
doc = xlrd.compdoc.CompDoc(open(sys.argv[1], 'rb').read())
stream = doc.get_named_stream('Workbook') or doc.get_named_stream('Book')
modes, pos = set(), 0
while pos + 4 <= len(stream):
    kind, size = struct.unpack('<HH', stream[pos:pos + 4])
    if kind == 0x000D:
        modes.add(struct.unpack('<h', stream[pos + 4:pos + 6])[0])
    pos += 4 + size
print(','.join(str(m) for m in sorted(modes)) or 'absent')
)";
    return runScript(script, {xls}).value_or(QString()).trimmed();
}

// The merged ranges the first sheet of a .xls file holds, as "B1:C2", in
// the file's order; empty when there are none or the file cannot be read.
inline QStringList mergedRanges(const QString& xls)
{
    static const char* script = R"(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
for r1, r2, c1, c2 in book.sheet_by_index(0).merged_cells:
    print('%s:%s' % (xlrd.formula.cellname(r1, c1), xlrd.formula.cellname(r2 - 1, c2 - 1)))
)";
    return runScript(script, {xls}).value_or(QString()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// How many pivot tables the .xls file holds (its SXVIEW records); -1 when
// it cannot be read.
inline int pivotTables(const QString& xls)
{
    static const char* script = R"(
import sys, struct, xlrd.compdoc
doc = xlrd.compdoc.CompDoc(open(sys.argv[1], 'rb').read())
stream = doc.get_named_stream('Workbook') or doc.get_named_stream('Book')
count, pos = 0, 0
while pos + 4 <= len(stream):
    kind, size = struct.unpack('<HH', stream[pos:pos + 4])
    count += kind == 0x00B0
    pos += 4 + size
print(count)
)";
    const std::optional<QString> out = runScript(script, {xls});
    bool ok = false;
    const int count = out ? out->trimmed().toInt(&ok) : -1;
    return ok ? count : -1;
}

} // namespace XlsCachedValues
