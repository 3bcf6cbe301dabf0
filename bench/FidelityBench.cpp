// Does every value survive? Converts workbooks through DoItByFile and then
// compares every sheet name and every cell's value (its kind and content,
// formula results included) of each source with its .xls. The source is
// read through the office, which keeps the results cached in an .xlsx; the
// .xls is read with Debian's python3-xlrd, as cached in the file, because
// the office calculates every formula again when it loads a .xls and would
// hide exactly the losses looked for. Prints the files compared, the files
// equal, the files whose differences were all reported by the conversion,
// and one line per other difference.
//
//   bench_fidelity <folder of .xlsx | list file>
#include "convert/WorkbookConversion.h"
#include "office/OfficeBackend.h"
#include "office/OfficeCore.h"
#include "office/UnoText.h"
#include "BenchFiles.h"
#include "ScriptedDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>

#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>

using namespace com::sun::star;
using uno::Reference;
using uno::UNO_QUERY;
using uno::UNO_QUERY_THROW;

namespace {

// Capture the reports of one conversion.
class CapturingDialogs : public ScriptedDialogs {
public:
    QStringList texts;

protected:
    void showMessage(const QString& text, const QString&, MessageIcon) override { texts << text; }
};

struct Difference {
    QString sheet;
    QString text;
};

// Every sheet of a .xls as cached in the file: sheet name -> cell -> value.
using CachedBook = QList<QPair<QString, QMap<QString, QString>>>;

CachedBook readCached(const QString& xls)
{
    static const char* script = R"(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
for sheet in book.sheets():
    print('SHEET\t' + sheet.name)
    for r in range(min(sheet.nrows, 65536)):
        for c in range(min(sheet.ncols, 256)):
            cell = sheet.cell(r, c)
            if cell.ctype in (1, 2, 3, 4):
                v = cell.value
                kind = 'text' if cell.ctype == 1 else 'number'
                print('%s\t%s:%s' % (xlrd.formula.cellname(r, c), kind, repr(float(v)) if kind == 'number' else v.replace('\n', '\\n')))
            elif cell.ctype == 5:
                print('%s\terror' % xlrd.formula.cellname(r, c))
)";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), xls});
    p.waitForFinished(-1);
    CachedBook book;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("SHEET\t")))
            book.append({line.mid(6), {}});
        else if (!book.isEmpty() && line.contains(QLatin1Char('\t')))
            book.back().second.insert(line.section(QLatin1Char('\t'), 0, 0), line.section(QLatin1Char('\t'), 1));
    }
    return book;
}

// A source value in the form readCached() gives; empty for an empty cell
// (or an error, which the office hands out as nothing).
QString asCached(const uno::Any& v)
{
    double d = 0;
    rtl::OUString s;
    if (v >>= d)
        return QStringLiteral("number:") + QString::number(d, 'g', 17);
    if (v >>= s)
        return s.isEmpty() ? QString() : QStringLiteral("text:") + toQ(s).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return QString();
}

bool sameValue(const QString& source, const QString& cached)
{
    if (source == cached)
        return true;
    if (source.isEmpty())
        return cached == QLatin1String("error") || cached == QLatin1String("text:");
    if (source.startsWith(QLatin1String("number:")) && cached.startsWith(QLatin1String("number:"))) {
        const double x = source.mid(7).toDouble();
        const double y = cached.mid(7).toDouble();
        return x == y || std::fabs(x - y) <= 1e-9 * std::max(1.0, std::fabs(x));
    }
    return false;
}

// The differences between a loaded source and the cached values of its .xls.
QList<Difference> compare(const Reference<lang::XComponent>& source, const CachedBook& result)
{
    QList<Difference> out;
    Reference<container::XIndexAccess> a(Reference<sheet::XSpreadsheetDocument>(source, UNO_QUERY_THROW)->getSheets(), UNO_QUERY_THROW);
    if (a->getCount() != result.size())
        out.append({QString(), QStringLiteral("%1 sheets became %2").arg(a->getCount()).arg(result.size())});
    for (sal_Int32 i = 0; i < std::min<sal_Int32>(a->getCount(), result.size()); ++i) {
        Reference<sheet::XSpreadsheet> sa(a->getByIndex(i), UNO_QUERY_THROW);
        const QString name = toQ(Reference<container::XNamed>(sa, UNO_QUERY_THROW)->getName());
        if (name != result.at(i).first)
            out.append({name, QStringLiteral("sheet name became \"%1\"").arg(result.at(i).first)});
        const QMap<QString, QString>& cached = result.at(i).second;
        Reference<sheet::XSheetCellCursor> cursor = sa->createCursor();
        Reference<sheet::XUsedAreaCursor>(cursor, UNO_QUERY_THROW)->gotoEndOfUsedArea(false);
        const table::CellRangeAddress end = Reference<sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
        const sal_Int32 lastRow = std::min<sal_Int32>(end.EndRow, 65535);
        const sal_Int32 lastCol = std::min<sal_Int32>(end.EndColumn, 255);
        int differences = 0;
        for (sal_Int32 top = 0; top <= lastRow && differences < 20; top += 4096) {
            const sal_Int32 bottom = std::min(lastRow, top + 4095);
            const auto values = Reference<sheet::XCellRangeData>(sa->getCellRangeByPosition(0, top, lastCol, bottom), UNO_QUERY_THROW)->getDataArray();
            for (sal_Int32 r = 0; r < values.getLength(); ++r)
                for (sal_Int32 c = 0; c < values[r].getLength(); ++c) {
                    const QString cell = cellName(c, top + r);
                    const QString mine = asCached(values[r][c]);
                    const QString theirs = cached.value(cell);
                    if (!sameValue(mine, theirs) && differences++ < 20)
                        out.append({name, QStringLiteral("%1: %2 became %3")
                                              .arg(cell, mine.isEmpty() ? QStringLiteral("(empty)") : mine.left(60),
                                                   theirs.isEmpty() ? QStringLiteral("(empty)") : theirs.left(60))});
                }
        }
    }
    return out;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder of .xlsx | list file>\n", argv[0]);
        return 2;
    }
    const QStringList files = BenchWorkbooks(QString::fromLocal8Bit(argv[1]));
    QTemporaryDir scratch(QDir::currentPath() + QStringLiteral("/bench-fidelity-XXXXXX"));
    QDir().mkpath(scratch.filePath(QStringLiteral("runtime")));
    QFile::setPermissions(scratch.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(scratch.filePath(QStringLiteral("runtime"))));
    const QString out = scratch.filePath(QStringLiteral("out"));
    QDir().mkpath(out);

    OfficeOptions options;
    options.offices = 1;
    OfficeBackend office(options);
    OfficeCore reader(options);
    CapturingDialogs dialogs;
    ConversionContext context{dialogs, office, [&] { return OutputChoice{true, out, false}; }};
    int compared = 0, equal = 0, allReported = 0, failed = 0;
    for (const QString& source : files) {
        dialogs.texts.clear();
        DoItByFile(source, context);
        const QString target = PlaceInFolder(out, TargetStem(source));
        const QString reports = dialogs.texts.join(QLatin1Char('\n'));
        if (!QFile::exists(target)) {
            ++failed;
            std::printf("%s: not converted: %s\n", qPrintable(QFileInfo(source).fileName()),
                        qPrintable(dialogs.texts.value(0).section(QLatin1Char('\r'), 0, 0)));
            continue;
        }
        QList<Difference> differences;
        try {
            const CachedBook cached = readCached(target);
            differences = reader.call(600000, QStringLiteral("comparing"), [source, cached](OfficeWorker& w) {
                auto a = w.load(source, false);
                QList<Difference> d = compare(a, cached);
                w.close(a);
                w.supervisor.documentReleased();
                return d;
            });
        } catch (const std::exception& e) {
            std::printf("%s: could not be compared: %s\n", qPrintable(QFileInfo(source).fileName()), e.what());
            continue;
        }
        ++compared;
        if (differences.isEmpty()) {
            ++equal;
            continue;
        }
        bool reported = !reports.isEmpty();
        for (const Difference& d : differences)
            reported = reported && (d.sheet.isEmpty() || reports.contains(QStringLiteral("\"%1\"").arg(d.sheet)));
        if (reported) {
            ++allReported;
            continue;
        }
        for (const Difference& d : differences)
            std::printf("%s [%s] %s\n", qPrintable(QFileInfo(source).fileName()), qPrintable(d.sheet), qPrintable(d.text));
        std::fflush(stdout);
        QFile::remove(target);
    }
    std::printf("%d files: %d compared, %d equal, %d with every difference reported, %d with other differences, "
                "%d not converted\n",
                int(files.size()), compared, equal, allReported, compared - equal - allReported, failed);
    office.shutdown();
    return 0;
}
