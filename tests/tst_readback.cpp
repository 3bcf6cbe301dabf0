// The written .xls read back: our reader and python3-xlrd agree on every
// cell of what the real office writes, every value of the workbook is
// found in the .xls or named, and a written file damaged before it is read
// back is named, mended or fails the store. The damage is done by the
// tests' own store: the store pipeline's read-back is handed the function
// that stores again, as the office's worker hands it, so these tests drive
// the pipeline on a document the office loaded.
#include "xlsx/SheetValues.h"
#include "fidelity/UnoConversions.h"
#include "fidelity/WrittenXlsCheck.h"
#include "fidelity/XlsStorePipeline.h"
#include "xlsx/LoneSurrogateFinds.h"
#include "xlsx/XlsxPackage.h"
#include "office/OfficeBackend.h"
#include "office/OfficeCore.h"
#include "xls/XlsWorkbook.h"
#include "OfficeTesting.h"

#include <com/sun/star/frame/XStorable.hpp>

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

using OfficeTesting::convert;
using OfficeTesting::fixture;

class TestReadBack : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void everyValueReadBack_data();
    void everyValueReadBack();
    void classesThroughTheProgram();
    void randomDamageOfWrittenFile();
    void changedCellNamed();
    void changedOnceMended();
    void cutRecordFailsWorkbook();

private:
    OfficeTesting::PrivateRuntimeFolder m_runtime;
    std::unique_ptr<OfficeBackend> m_backend;
    std::unique_ptr<OfficeCore> m_core; // the store pipeline driven directly
    QTemporaryDir m_dir;
};

namespace {

QString bitsOf(double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    return QString::number(bits);
}

QString hexOf(const QString& text)
{
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2).toHex());
}

// Every cell with a value, sheet by sheet, as our reader reads it.
QStringList ourDump(const XlsWorkbook& book)
{
    QStringList out;
    for (const XlsSheet& sheet : book.sheets)
        for (const XlsCell& c : sheet.cells) {
            QString value;
            switch (c.kind) {
            case XlsCell::Kind::Number:
                value = (book.isDate(c) ? QStringLiteral("date:") : QStringLiteral("number:")) + bitsOf(c.number);
                break;
            case XlsCell::Kind::Text: value = QStringLiteral("text:") + hexOf(c.text); break;
            case XlsCell::Kind::EmptyText: value = QStringLiteral("text:"); break;
            case XlsCell::Kind::Boolean: value = QStringLiteral("bool:%1").arg(int(c.number)); break;
            case XlsCell::Kind::Error: value = QStringLiteral("error:%1").arg(int(c.number)); break;
            }
            out << QStringLiteral("%1\t%2\t%3\t%4").arg(sheet.name).arg(c.row).arg(c.column).arg(value);
        }
    return out;
}

// The same as python3-xlrd reads it, through the benchmarks' dump (whose
// lines begin with the file's path).
QStringList xlrdDump(const QString& xls)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {qEnvironmentVariable("PELORIN_SOURCE_DIR") + QStringLiteral("/bench/xlrd_dump.py"), xls});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {QStringLiteral("(xlrd could not read it)")};
    QStringList lines;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString rest = line.section(QLatin1Char('\t'), 1);
        if (rest.startsWith(QLatin1String("(unreadable")))
            return {QStringLiteral("(xlrd could not read it)")};
        lines << rest;
    }
    return lines;
}

QByteArray doubleBytes(double v)
{
    char b[8];
    std::memcpy(b, &v, 8); // little-endian machines only, as the format
    return QByteArray(b, 8);
}

// Rewrites the file through `change`, which answers whether it changed it.
void damage(const QString& path, const std::function<bool(QByteArray&)>& change)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray data = f.readAll();
    QVERIFY(change(data));
    f.seek(0);
    f.write(data);
}

// `source` loaded by the office and stored as `target` the way the
// office's worker stores it (OfficeWorker::store): the pipeline readies
// the document, each store is patched, and the written file is read back
// with the pipeline's own store as the one that stores again. `written` is
// called with the file after each store, before it is patched and read
// back: to damage it as an office's export might.
QList<ContentLoss> storeThroughPipeline(OfficeCore& core, const QString& source, const QString& target,
                                        const std::function<void(const QString& xls)>& written)
{
    using namespace com::sun::star;
    return core.call(120000, QStringLiteral("storing"), [&](OfficeWorker& w) {
        const uno::Reference<lang::XComponent> doc = w.load(source, false);
        QList<ContentLoss> losses;
        try {
            const XlsxPackage package(source);
            XlsStorePipeline pipeline(doc, source, target, FindLoneSurrogates(package),
                                      ReadPackageValues(package, nullptr, true), true, &package);
            losses = pipeline.readyForStore();
            uno::Reference<frame::XStorable> storable(doc, uno::UNO_QUERY_THROW);
            auto storeOnce = [&] {
                storable->storeToURL(fileUrl(target),
                                     props({prop("FilterName", uno::Any(rtl::OUString("MS Excel 97"))),
                                            prop("Overwrite", uno::Any(true))}));
                written(target); // as if the office had written it so
                losses += pipeline.patchWrittenFile().losses;
            };
            storeOnce();
            losses += pipeline.checkWrittenFile(storeOnce);
            losses += pipeline.sheetFeatureLosses();
        } catch (...) {
            w.close(doc);
            throw;
        }
        w.close(doc);
        return losses;
    });
}

} // namespace

void TestReadBack::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_backend = std::make_unique<OfficeBackend>();
    m_core = std::make_unique<OfficeCore>(OfficeOptions());
    QVERIFY(WrittenXlsCheck::enabled());
}

void TestReadBack::cleanupTestCase()
{
    m_core.reset();
    m_backend.reset();
}

void TestReadBack::everyValueReadBack_data()
{
    QTest::addColumn<QString>("name");
    const QStringList names =
        QDir(fixture(QString())).entryList({QStringLiteral("*.xlsx")}, QDir::Files, QDir::Name);
    for (const QString& name : names)
        // encrypted.xlsx is opened only with its password, and a package
        // holding a part twice never (both in tst_convertcommand).
        if (name != QLatin1String("encrypted.xlsx") && name != QLatin1String("twice-held-part.xlsx"))
            QTest::newRow(qPrintable(name)) << name;
}

// Each fixture converted by the real office: our reader and xlrd read the
// same from the .xls, and every value the package holds is in it, or the
// losses name its sheet.
void TestReadBack::everyValueReadBack()
{
    QFETCH(QString, name);
    const QString target = m_dir.filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".xls"));
    QList<ContentLoss> losses;
    const QString failure = OfficeTesting::failureOf([&] { losses = convert(*m_backend, fixture(name), target); });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    const XlsWorkbook book = XlsWorkbook::read(target);
    QVERIFY2(book.ok(), qPrintable(book.error()));
    const QStringList ours = ourDump(book), theirs = xlrdDump(target);
    QVERIFY(!ours.isEmpty());
    for (qsizetype i = 0; i < qMax(ours.size(), theirs.size()); ++i)
        QCOMPARE(ours.value(i), theirs.value(i));

    const XlsxPackage package(fixture(name));
    const PackageValues values = ReadPackageValues(package, nullptr, true);
    QVERIFY(values.read);
    WrittenXlsCheck check;
    check.compare(book, values, package.sheets());
    for (const WrittenXlsCheck::Difference& d : check.differences()) {
        const QString sheet = package.sheets().at(d.sheet).name;
        const bool named = std::any_of(losses.begin(), losses.end(), [&](const ContentLoss& l) { return l.sheet == sheet; });
        QVERIFY2(named, qPrintable(QStringLiteral("%1!%2 differs unnamed").arg(sheet, CellName(d.place.first, d.place.second))));
    }
}

// The workbooks of each class of value that the office has been seen to
// lose, converted by the program as a user runs it (--convert): every value
// is in the .xls, or the program named its sheet; our reader and xlrd read
// the same.
void TestReadBack::classesThroughTheProgram()
{
    QTemporaryDir folder, runtime;
    const QStringList names{"text-results", "boolean-results", "inline-strings", "durations-strict", "written-values"};
    QStringList sources;
    for (const QString& name : names) {
        sources << folder.filePath(name + QStringLiteral(".xlsx"));
        QVERIFY(QFile::copy(fixture(name + QStringLiteral(".xlsx")), sources.last()));
    }
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("PELORIN_NO_VERIFY"));
    program.setProcessEnvironment(env);
    program.start(qEnvironmentVariable("PELORIN_BIN_DIR") + QStringLiteral("/pelorin-downgrade"),
                  QStringList{QStringLiteral("--convert"), QStringLiteral("--beside")} + sources);
    QVERIFY(program.waitForFinished(300000));
    const QString said = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(program.exitCode() == 0 || program.exitCode() == 1, qPrintable(said));
    for (const QString& source : std::as_const(sources)) {
        const QString xls = source.chopped(1);
        const XlsWorkbook book = XlsWorkbook::read(xls);
        QVERIFY2(book.ok(), qPrintable(xls + QStringLiteral(": ") + book.error()));
        QCOMPARE(ourDump(book), xlrdDump(xls));
        const XlsxPackage package(source);
        const PackageValues values = ReadPackageValues(package, nullptr, true);
        WrittenXlsCheck check;
        check.compare(book, values, package.sheets());
        for (const WrittenXlsCheck::Difference& d : check.differences()) {
            const QString sheet = package.sheets().at(d.sheet).name;
            QVERIFY2(said.contains(QStringLiteral("%1, sheet \"%2\"").arg(source, sheet)),
                     qPrintable(QStringLiteral("%1 %2!%3 differs unnamed")
                                    .arg(source, sheet, CellName(d.place.first, d.place.second))));
        }
    }
}

// What the office writes (shared strings, formulas with their strings,
// formats, merged ranges...), damaged at random and seeded: the reader
// never crashes, and a failed read holds no sheets.
void TestReadBack::randomDamageOfWrittenFile()
{
    const QString target = m_dir.filePath(QStringLiteral("fuzzed.xls"));
    const QString failure = OfficeTesting::failureOf(
        [&] { convert(*m_backend, fixture(QStringLiteral("text-results.xlsx")), target); });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    QVERIFY(XlsWorkbook::fromBytes(good).ok());
    QRandomGenerator random(28);
    int failed = 0;
    for (int i = 0; i < 3000; ++i) {
        QByteArray copy = good;
        for (int d = 1 + int(random.bounded(4)); d > 0; --d) {
            const qsizetype at = random.bounded(int(copy.size()));
            if (random.bounded(8) == 0)
                copy.truncate(at + 1);
            else
                copy[at] = char(random.bounded(256));
        }
        const XlsWorkbook book = XlsWorkbook::fromBytes(copy);
        if (!book.ok()) {
            ++failed;
            QVERIFY(book.sheets.isEmpty());
        }
    }
    QVERIFY(failed > 0);
}

// A cell's value changed in the written file before it is read back (and
// again after the store that mends it): the difference is named, at that
// cell.
void TestReadBack::changedCellNamed()
{
    int damaged = 0;
    const auto changeA1 = [&](const QString& xls) {
        damage(xls, [](QByteArray& data) {
            const qsizetype at = data.indexOf(doubleBytes(3.141592653589793));
            if (at < 0)
                return false;
            data.replace(at, 8, doubleBytes(2.718281828459045));
            return true;
        });
        ++damaged;
    };
    const QString target = m_dir.filePath(QStringLiteral("changed.xls"));
    QList<ContentLoss> losses;
    const QString failure = OfficeTesting::failureOf([&] {
        losses = storeThroughPipeline(*m_core, fixture(QStringLiteral("written-values.xlsx")), target, changeA1);
    });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(damaged, 2); // read back, mended, stored again, read back
    const auto named = std::find_if(losses.begin(), losses.end(), [](const ContentLoss& l) {
        return l.what.toString().contains(QLatin1String("holds otherwise than the workbook"));
    });
    QVERIFY2(named != losses.end(), qPrintable(LossLines(losses).join(QLatin1Char('\n'))));
    QCOMPARE(named->sheet, QStringLiteral("Values"));
    QCOMPARE(named->cell, QStringLiteral("A1"));
    QVERIFY(named->what.toString().startsWith(QLatin1String("1 value(s)")));
}

// A value changed in the written file only the first time: the workbook's
// value is put in its place, the workbook stored once more, and the .xls
// then holds it. A formula's result the office wrote otherwise (A2) is
// given the workbook's in the file, after each store: it stays a formula,
// and nothing is said.
void TestReadBack::changedOnceMended()
{
    int readBacks = 0;
    const auto changeOnce = [&](const QString& xls) {
        if (readBacks++ == 0)
            damage(xls, [](QByteArray& data) {
                const qsizetype a1 = data.indexOf(doubleBytes(3.141592653589793));
                const qsizetype a2 = data.indexOf(doubleBytes(6.283185307179586));
                if (a1 < 0 || a2 < 0)
                    return false;
                data.replace(a1, 8, doubleBytes(2.5));
                data.replace(a2, 8, doubleBytes(1.5));
                return true;
            });
        else
            damage(xls, [](QByteArray& data) {
                const qsizetype a2 = data.indexOf(doubleBytes(6.283185307179586));
                if (a2 < 0)
                    return false;
                data.replace(a2, 8, doubleBytes(1.5));
                return true;
            });
    };
    const QString target = m_dir.filePath(QStringLiteral("mended.xls"));
    QList<ContentLoss> losses;
    const QString failure = OfficeTesting::failureOf([&] {
        losses = storeThroughPipeline(*m_core, fixture(QStringLiteral("written-values.xlsx")), target, changeOnce);
    });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(readBacks, 2);
    // Nothing of the values is said lost; the fixture's rich text has a
    // phonetic reading, which the export does not write.
    QCOMPARE(losses.size(), 1);
    QCOMPARE(losses.first().kind, LossKind::PhoneticDropped);
    const XlsWorkbook book = XlsWorkbook::read(target);
    QVERIFY2(book.ok(), qPrintable(book.error()));
    const XlsCell* a1 = book.sheets.first().cell(0, 0);
    const XlsCell* a2 = book.sheets.first().cell(0, 1);
    QVERIFY(a1 && a2);
    QCOMPARE(a1->number, 3.141592653589793);
    QCOMPARE(a2->number, 6.283185307179586);
    QVERIFY(a2->formula);
}

// A record of the written file cut short: the store fails, naming the
// written file and why it cannot be read back (the conversion then keeps
// the old target and removes what was written, as for any failed save).
void TestReadBack::cutRecordFailsWorkbook()
{
    int cut = 0;
    const auto cutA1 = [&](const QString& xls) {
        damage(xls, [](QByteArray& data) {
            // The NUMBER record of A1: type 0x0203, 14 bytes, row 0, column 0.
            const qsizetype at = data.indexOf(QByteArray("\x03\x02\x0E\x00\x00\x00\x00\x00", 8));
            if (at < 0)
                return false;
            data[at + 2] = 6;
            return true;
        });
        ++cut;
    };
    const QString target = m_dir.filePath(QStringLiteral("cut.xls"));
    QList<ContentLoss> losses;
    const QString failure = OfficeTesting::failureOf([&] {
        losses = storeThroughPipeline(*m_core, fixture(QStringLiteral("written-values.xlsx")), target, cutA1);
    });
    QCOMPARE(cut, 1);
    QVERIFY2(failure.startsWith(QStringLiteral("\"%1\" was written, but cannot be read back as a .xls file (").arg(target)),
             qPrintable(failure));
    QVERIFY2(failure.endsWith(QLatin1String("it was not put in place.")), qPrintable(failure));
    QVERIFY(losses.isEmpty());
}

QTEST_MAIN(TestReadBack)
#include "tst_readback.moc"
