// Prints every cell with a value of .xls files as our reader reads them,
// one line per cell: file, sheet, row, column, kind:value (numbers as the
// bits of their double, texts as UTF-16LE hex), so that another reader's
// output can be compared line for line. A file that cannot be read prints
// one line "file\t(unreadable: why)". Run by hand:
//   build/bin/bench_xlsdump a.xls b.xls ...
// With --check, each .xls is held against its .xlsx as the program does
// after the store, and each difference printed:
//   build/bin/bench_xlsdump --check a.xlsx a.xls [b.xlsx b.xls ...]
// With --structure, the faults of each .xls's workbook stream as the
// program's check finds them, one line each ("file\tok" for a sound one),
// before and after the program's mends:
//   build/bin/bench_xlsdump --structure a.xls b.xls ...
// With --time, the cost of each part of the read-back for one pair: the
// package's values read without and with the plain cells, the .xls read,
// and the comparison.
//   build/bin/bench_xlsdump --time a.xlsx a.xls
#include "core/ContentLoss.h"
#include "xlsx/SheetValues.h"
#include "fidelity/WrittenXlsCheck.h"
#include "xlsx/XlsxPackage.h"
#include "xls/XlsFile.h"
#include "xls/XlsStructure.h"
#include "xls/XlsWorkbook.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <cstring>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--structure")) {
        int unsound = 0;
        for (const QString& path : args.mid(1)) {
            XlsFile file;
            if (!file.read(path)) {
                out << path << "\t(unreadable: " << file.error() << ")\n";
                ++unsound;
                continue;
            }
            const QList<XlsStructure::Fault> before = XlsStructure::faults(file.workbook());
            const std::optional<QByteArray> mended = XlsStructure::mended(file.workbook());
            const QList<XlsStructure::Fault> after = mended ? XlsStructure::faults(*mended) : before;
            for (const XlsStructure::Fault& f : before)
                out << path << "\tas written\t" << f.offset << "\t" << f.what << "\n";
            for (const XlsStructure::Fault& f : after)
                out << path << "\tafter mending\t" << f.offset << "\t" << f.what << "\n";
            if (before.isEmpty())
                out << path << "\tok\n";
            unsound += after.isEmpty() ? 0 : 1;
        }
        out.flush();
        return unsound == 0 ? 0 : 1;
    }
    if (args.value(0) == QLatin1String("--time") && args.size() == 3) {
        const XlsxPackage package(args.at(1));
        QElapsedTimer t;
        t.start();
        const PackageValues some = ReadPackageValues(package, nullptr, false);
        const qint64 someMs = t.restart();
        const PackageValues all = ReadPackageValues(package, nullptr, true);
        const qint64 allMs = t.restart();
        const XlsWorkbook book = XlsWorkbook::read(args.at(2));
        const qint64 readMs = t.restart();
        WrittenXlsCheck check;
        check.compare(book, all, package.sheets());
        const qint64 compareMs = t.restart();
        qsizetype cells = 0;
        for (const SheetValues& v : all.sheets)
            cells += v.cells.size() + v.plain.size();
        out << "package values: " << someMs << " ms; with plain cells (" << cells << "): " << allMs
            << " ms; .xls read: " << readMs << " ms; compared: " << compareMs << " ms; "
            << check.differences().size() << " differences\n";
        return 0;
    }
    if (args.value(0) == QLatin1String("--check")) {
        for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
            const XlsxPackage package(args.at(i));
            const PackageValues values = ReadPackageValues(package, nullptr, true);
            WrittenXlsCheck check;
            if (!check.run(args.at(i + 1), values, package.sheets())) {
                out << args.at(i + 1) << "\t(unreadable: " << check.error() << ")\n";
                continue;
            }
            for (const WrittenXlsCheck::Difference& d : check.differences()) {
                const XlsWorkbook book = XlsWorkbook::read(args.at(i + 1));
                const XlsCell* cell = d.sheet < book.sheets.size()
                    ? book.sheets.at(d.sheet).cell(d.place.first, d.place.second)
                    : nullptr;
                out << args.at(i) << '\t' << package.sheets().at(d.sheet).name << '\t'
                    << CellName(d.place.first, d.place.second) << "\texpected " << int(d.expected.kind) << ':'
                    << QString::number(d.expected.number, 'g', 17) << ':' << d.expected.text.left(80) << "\tfound "
                    << (cell ? QStringLiteral("%1:%2:%3").arg(int(cell->kind)).arg(cell->number, 0, 'g', 17).arg(cell->text.left(80))
                             : QStringLiteral("nothing"))
                    << (d.formula ? "\tformula" : "") << '\n';
            }
        }
        return 0;
    }
    for (const QString& path : args) {
        const XlsWorkbook book = XlsWorkbook::read(path);
        if (!book.ok()) {
            out << path << "\t(unreadable: " << book.error() << ")\n";
            continue;
        }
        for (const XlsSheet& sheet : book.sheets)
            for (const XlsCell& c : sheet.cells) {
                QString value;
                quint64 bits;
                std::memcpy(&bits, &c.number, sizeof bits);
                switch (c.kind) {
                case XlsCell::Kind::Number:
                    value = (book.isDate(c) ? QStringLiteral("date:") : QStringLiteral("number:")) + QString::number(bits);
                    break;
                case XlsCell::Kind::Text:
                    value = QStringLiteral("text:")
                        + QString::fromLatin1(
                              QByteArray(reinterpret_cast<const char*>(c.text.utf16()), c.text.size() * 2).toHex());
                    break;
                case XlsCell::Kind::EmptyText: value = QStringLiteral("text:"); break;
                case XlsCell::Kind::Boolean: value = QStringLiteral("bool:%1").arg(int(c.number)); break;
                case XlsCell::Kind::Error: value = QStringLiteral("error:%1").arg(int(c.number)); break;
                }
                out << path << '\t' << sheet.name << '\t' << c.row << '\t' << c.column << '\t' << value << '\n';
            }
    }
    return 0;
}
