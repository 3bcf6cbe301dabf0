// Does every value survive? Converts workbooks through DoItByFile and then
// compares, through the office itself, every sheet name and every cell's
// value (its kind and content, formula results included) of each source
// with its .xls. Prints the files compared, the files equal, the files
// whose differences were all reported by the conversion, and one line per
// other difference.
//
//   bench_fidelity <folder of .xlsx | list file>
#include "convert/WorkbookConversion.h"
#include "office/OfficeBackend.h"
#include "office/OfficeCore.h"
#include "office/UnoText.h"
#include "ScriptedDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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

QStringList workbooks(const QString& where)
{
    QStringList files;
    const QFileInfo info(where);
    if (info.isDir()) {
        for (const QString& n : QDir(where).entryList({QStringLiteral("*.xlsx"), QStringLiteral("*.xlsm")}, QDir::Files))
            files << QDir(where).absoluteFilePath(n);
        return files;
    }
    QFile list(where);
    if (list.open(QIODevice::ReadOnly))
        for (const QByteArray& line : list.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                files << info.absoluteDir().absoluteFilePath(QString::fromUtf8(line.trimmed()));
    return files;
}

// Capture the reports of one conversion.
class CapturingDialogs : public ScriptedDialogs {
public:
    QStringList texts;

protected:
    void showMessage(const QString& text, const QString&, MessageIcon) override { texts << text; }
};

QString cellName(sal_Int32 column, sal_Int32 row)
{
    QString letters;
    for (sal_Int32 c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row + 1);
}

QString describe(const uno::Any& v)
{
    double d = 0;
    rtl::OUString s;
    if (v >>= d)
        return QString::number(d, 'g', 15);
    if (v >>= s)
        return QStringLiteral("\"%1\"").arg(toQ(s).left(40));
    return v.hasValue() ? QStringLiteral("(%1)").arg(toQ(v.getValueTypeName())) : QStringLiteral("(empty)");
}

bool same(const uno::Any& a, const uno::Any& b)
{
    double x = 0, y = 0;
    rtl::OUString s, t;
    if ((a >>= x) && (b >>= y))
        return x == y || std::fabs(x - y) <= 1e-9 * std::max(1.0, std::fabs(x));
    if ((a >>= s) && (b >>= t))
        return s == t;
    return a == b;
}

struct Difference {
    QString sheet;
    QString text;
};

// The differences between two loaded workbooks, within what .xls holds.
QList<Difference> compare(const Reference<lang::XComponent>& source, const Reference<lang::XComponent>& result)
{
    QList<Difference> out;
    Reference<container::XIndexAccess> a(Reference<sheet::XSpreadsheetDocument>(source, UNO_QUERY_THROW)->getSheets(), UNO_QUERY_THROW);
    Reference<container::XIndexAccess> b(Reference<sheet::XSpreadsheetDocument>(result, UNO_QUERY_THROW)->getSheets(), UNO_QUERY_THROW);
    if (a->getCount() != b->getCount())
        out.append({QString(), QStringLiteral("%1 sheets became %2").arg(a->getCount()).arg(b->getCount())});
    for (sal_Int32 i = 0; i < std::min(a->getCount(), b->getCount()); ++i) {
        Reference<sheet::XSpreadsheet> sa(a->getByIndex(i), UNO_QUERY_THROW);
        Reference<sheet::XSpreadsheet> sb(b->getByIndex(i), UNO_QUERY_THROW);
        const QString name = toQ(Reference<container::XNamed>(sa, UNO_QUERY_THROW)->getName());
        const QString nameB = toQ(Reference<container::XNamed>(sb, UNO_QUERY_THROW)->getName());
        if (name != nameB)
            out.append({name, QStringLiteral("sheet name became \"%1\"").arg(nameB)});
        Reference<sheet::XSheetCellCursor> cursor = sa->createCursor();
        Reference<sheet::XUsedAreaCursor>(cursor, UNO_QUERY_THROW)->gotoEndOfUsedArea(false);
        const table::CellRangeAddress end = Reference<sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
        const sal_Int32 lastRow = std::min<sal_Int32>(end.EndRow, 65535);
        const sal_Int32 lastCol = std::min<sal_Int32>(end.EndColumn, 255);
        int reportedHere = 0;
        for (sal_Int32 top = 0; top <= lastRow && reportedHere < 20; top += 4096) {
            const sal_Int32 bottom = std::min(lastRow, top + 4095);
            const auto va = Reference<sheet::XCellRangeData>(sa->getCellRangeByPosition(0, top, lastCol, bottom), UNO_QUERY_THROW)->getDataArray();
            const auto vb = Reference<sheet::XCellRangeData>(sb->getCellRangeByPosition(0, top, lastCol, bottom), UNO_QUERY_THROW)->getDataArray();
            for (sal_Int32 r = 0; r < va.getLength(); ++r)
                for (sal_Int32 c = 0; c < va[r].getLength(); ++c)
                    if (!same(va[r][c], vb[r][c]) && reportedHere++ < 20)
                        out.append({name, QStringLiteral("%1: %2 became %3")
                                              .arg(cellName(c, top + r), describe(va[r][c]), describe(vb[r][c]))});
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
    const QStringList files = workbooks(QString::fromLocal8Bit(argv[1]));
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
            differences = reader.call(600000, QStringLiteral("comparing"), [source, target](OfficeWorker& w) {
                auto a = w.load(source, false);
                auto b = w.load(target, false);
                QList<Difference> d = compare(a, b);
                w.close(a);
                w.close(b);
                w.supervisor.documentReleased();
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
