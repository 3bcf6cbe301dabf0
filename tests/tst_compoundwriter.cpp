// The compound file written anew: hand-made containers of regular and
// small streams, streams in storages, a stream moving between the two
// kinds of sectors, and one large enough that the allocation table needs
// its own index sectors; each read back by our reader and by python3's
// olefile and xlrd. And the document summary stream rewritten with its
// built-in category, manager and company.
#include "xls/CompoundFile.h"
#include "xls/CompoundFileWriter.h"
#include "xls/DocumentSummary.h"
#include "xls/XlsFile.h"
#include "XlsBytes.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace XlsBytes;

Q_DECLARE_METATYPE(QList<XlsBytes::Part>)

class TestCompoundWriter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void largeContainerNeedsDifat();
    void damagedSourceIsRefused();
    void randomDamageNeverCrashes();
    void summaryRewrite_data();
    void summaryRewrite();
    void damagedSummaryNeverCrashes();

private:
    QTemporaryDir m_dir;
};

namespace {

const QString Summary = QStringLiteral("\005DocumentSummaryInformation");

// A valid workbook stream of one sheet with that many numbers.
QByteArray workbookOf(int cells)
{
    // Each cell's row is its index and its value is 1.5 times that, so workbookOf(3) holds 0, 1.5
    // and 3 in rows 0 to 2, and xlrd's row count equals `cells`.
    QByteArray records;
    for (int i = 0; i < cells; ++i)
        records += number(i, 0, i * 1.5);
    // The cells' format (XF 15) and the formats before it, each with the
    // first font.
    QByteArray globals = record(0x0031, u16(200) + u16(0) + u16(0x7FFF) + u16(400) + u16(0) + u8(0) + u8(0) + u8(0)
                                            + u8(0) + u8(5) + u8(0) + QByteArray("Arial", 5));
    // Sixteen format records, so the index 15 that the cells use exists; only the last one
    // differs, in its third field.
    for (int i = 0; i < 16; ++i)
        globals += record(0x00E0, u16(0) + u16(0) + u16(i < 15 ? 0xFFF5 : 0x0001) + QByteArray(14, '\0'));
    // The single sheet is named "Data", which is the name that expectedReading and the summary
    // test look for in xlrd's output.
    return workbook(globals, {{QStringLiteral("Data"), records}});
}

// Deterministic filler, so every stream of a given size and seed has a known checksum without
// being stored.
QByteArray pattern(qsizetype size, int seed)
{
    QByteArray out(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char((i * 31 + seed * 7 + i / 251) & 0xFF);
    return out;
}

QString md5(const QByteArray& data)
{
    // Lowercase hex, the same text hashlib's hexdigest prints, so Python's lines can be compared
    // with ours as strings.
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

// Each stream's path and checksum as olefile and as xlrd's compdoc read
// it ("path<TAB>olefile<TAB>xlrd"), and the sheet names xlrd opens when
// there is a workbook; one line "(refused ...)" when either refuses it.
QStringList pythonReading(const QString& path)
{
    static const char script[] = R"(
import sys, hashlib, olefile, xlrd
from xlrd import compdoc
path = sys.argv[1]
data = open(path, 'rb').read()
try:
    o = olefile.OleFileIO(path)
    cd = compdoc.CompDoc(data, logfile=open('/dev/null', 'w'))
    for parts in sorted(o.listdir(streams=True, storages=False)):
        name = '/'.join(parts)
        a = o.openstream(parts).read()
        b = cd.get_named_stream(name)
        print('%s\t%s\t%s' % (name, hashlib.md5(a).hexdigest(), hashlib.md5(b).hexdigest() if b is not None else 'none'))
    if o.exists('Workbook'):
        book = xlrd.open_workbook(file_contents=data, logfile=open('/dev/null', 'w'))
        print('sheets\t%s\t%d' % (','.join(book.sheet_names()), book.sheet_by_index(0).nrows))
except Exception as e:
    print('(refused %r)' % e)
)";
    QProcess p;
    // The script runs through `python3 -c`, with the container's path as sys.argv[1]. If olefile
    // or xlrd cannot be imported, the traceback goes to stderr and stdout stays empty, so the
    // comparison fails instead of skipping.
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    // A two-minute limit, which is enough for the 8 MiB container to be hashed twice and opened by
    // xlrd.
    if (!p.waitForFinished(120000))
        return {QStringLiteral("(python did not finish)")};
    // SkipEmptyParts drops the empty piece after the final newline, so the list holds only the
    // printed lines.
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// What those readers should read: each stream with its checksum twice.
QStringList expectedReading(const QList<Part>& parts, int sheetRows)
{
    // A stream inside a storage is named "storage/name", matching the script's '/'.join of
    // olefile's path parts.
    QStringList lines;
    for (const Part& p : parts) {
        const QString name = p.storage.isEmpty() ? p.name : p.storage + QLatin1Char('/') + p.name;
        // The checksum appears twice because olefile and xlrd's compdoc are both expected to read
        // the same bytes.
        lines << QStringLiteral("%1\t%2\t%2").arg(name, md5(p.content));
    }
    // Only the stream lines are sorted; the sheets line must come last, as the script prints it
    // after its loop.
    lines.sort();
    // A negative row count leaves out the sheets line, but every caller here passes a count of 3
    // or more.
    if (sheetRows >= 0)
        lines << QStringLiteral("sheets\tData\t%1").arg(sheetRows);
    return lines;
}

// Every stream as our reader reads it, by name, and each storage's CLSID.
QMap<QString, QByteArray> ourReading(const QByteArray& file, QString* error)
{
    // On any failure, `error` receives the reader's message and the map returned is empty, so
    // callers check the error before comparing maps.
    CompoundFile container;
    QMap<QString, QByteArray> out;
    if (!container.open(file)) {
        *error = container.error();
        return out;
    }
    const std::optional<QList<quint32>> reachable = container.reachableEntries();
    if (!reachable) {
        *error = container.error();
        return out;
    }
    // Only the indices that reachableEntries returns are visited.
    for (quint32 i : *reachable) {
        const CompoundFile::DirectoryEntry& e = container.entries().at(i);
        // A storage contributes the 16 bytes at offset 80 of its raw directory entry under a
        // "clsid:" key. This keeps them apart from stream names and makes the before and after
        // maps compare CLSIDs too.
        if (e.type == 1)
            out.insert(QStringLiteral("clsid:") + e.name, e.raw.mid(80, 16));
        // Types other than storage (1) and stream (2) are skipped.
        if (e.type != 2)
            continue;
        const std::optional<QByteArray> content = container.streamAt(i);
        // A single unreadable stream discards everything read so far, so a partly read container
        // never compares equal.
        if (!content) {
            *error = container.error();
            return {};
        }
        // Streams are keyed by their bare name, without their storage.
        out.insert(e.name, *content);
    }
    return out;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // An unopenable file reads as empty, which then fails any later comparison.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    // A short write counts as failure, as well as a failed open.
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

} // namespace

void TestCompoundWriter::roundTrip_data()
{
    // Each row gives the source's streams, the name of the root-level stream to replace, its new
    // content, and the sheet row count xlrd should report.
    QTest::addColumn<QList<Part>>("parts");
    QTest::addColumn<QString>("replaced"); // empty: nothing replaced
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("rows");

    const QByteArray small = workbookOf(3), large = workbookOf(400);
    // The two workbooks must straddle 4096 bytes, the limit between small and regular streams that
    // the rows below cross in both directions.
    QVERIFY(small.size() < 4096 && large.size() > 4096);
    QTest::newRow("small streams, one grows past 4096 bytes")
        << QList<Part>{{QStringLiteral("Workbook"), small}, {Summary, pattern(120, 1)}} << Summary
        << pattern(5000, 2) << 3;
    QTest::newRow("regular streams, one shrinks below 4096 bytes")
        << QList<Part>{{QStringLiteral("Workbook"), large}, {Summary, pattern(6000, 3)}} << Summary
        << pattern(200, 4) << 400;
    // A 4095-byte stream becomes exactly 4096 bytes, checking that the limit itself already counts
    // as a regular stream.
    QTest::newRow("exactly 4096 bytes is a regular stream")
        << QList<Part>{{QStringLiteral("Workbook"), small}, {Summary, pattern(4095, 5)}} << Summary
        << pattern(4096, 6) << 3;
    // Here the workbook is replaced instead of the summary, so xlrd must see the 400-row workbook,
    // and the storages' CLSIDs appear in the before and after maps.
    QTest::newRow("streams in storages kept with their CLSID")
        << QList<Part>{{QStringLiteral("Workbook"), small},
                       {QStringLiteral("\001Ole"), pattern(20, 7), QStringLiteral("ObjectPool")},
                       {QStringLiteral("Contents"), pattern(9000, 8), QStringLiteral("ObjectPool")},
                       {QStringLiteral("dir"), pattern(700, 9), QStringLiteral("VBA")},
                       {Summary, pattern(300, 10)}}
        << QStringLiteral("Workbook") << large << 400;
    // Replacing with empty content must still leave a stream that both Python readers find, with
    // the checksum of no bytes.
    QTest::newRow("a stream replaced by nothing")
        << QList<Part>{{QStringLiteral("Workbook"), large}, {Summary, pattern(300, 11)}} << Summary << QByteArray() << 400;
    QTest::newRow("nothing replaced")
        << QList<Part>{{QStringLiteral("Workbook"), large},
                       {QStringLiteral("\005SummaryInformation"), pattern(250, 12)},
                       {QStringLiteral("\001CompObj"), pattern(90, 13)},
                       {Summary, pattern(4500, 14)}}
        << QString() << QByteArray() << 400;
}

void TestCompoundWriter::roundTrip()
{
    QFETCH(QList<Part>, parts);
    QFETCH(QString, replaced);
    QFETCH(QByteArray, content);
    QFETCH(int, rows);

    // The baseline is what our own reader sees in the untouched source, so only the replaced
    // stream may differ afterwards.
    const QByteArray source = container(parts);
    QString error;
    const QMap<QString, QByteArray> before = ourReading(source, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    CompoundFile read;
    QVERIFY(read.open(source));
    CompoundFileWriter writer(read);
    // Without a name, the writer copies every stream as it stands.
    if (!replaced.isEmpty()) {
        const std::optional<quint32> index = read.indexOf(replaced);
        QVERIFY(index);
        writer.replace(*index, content);
        // Only a root-level part of that name gets the new content, as indexOf is called with a
        // bare name.
        for (Part& p : parts)
            if (p.name == replaced && p.storage.isEmpty())
                p.content = content;
    }
    const QString path = m_dir.filePath(QStringLiteral("written.bin"));
    // The source is already on disk, so write() has to replace an existing file at the same path.
    QVERIFY(writeFile(path, source));
    QVERIFY2(writer.write(path), qPrintable(writer.error()));
    const QByteArray written = readFile(path);
    // The written file must consist of whole 512-byte sectors.
    QCOMPARE(written.size() % 512, 0);

    QMap<QString, QByteArray> expected = before;
    if (!replaced.isEmpty())
        expected[replaced] = content;
    const QMap<QString, QByteArray> after = ourReading(written, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(after, expected);
    QCOMPARE(pythonReading(path), expectedReading(parts, rows));

    // Written again from what it wrote, nothing replaced: the same bytes.
    CompoundFile again;
    QVERIFY(again.open(written));
    // Writing from the writer's own output, with nothing replaced, must reproduce it byte for
    // byte, so its layout stays the same from one rewrite to the next.
    const std::optional<QByteArray> copy = CompoundFileWriter(again).bytes();
    QVERIFY(copy);
    QVERIFY(*copy == written);
}

void TestCompoundWriter::largeContainerNeedsDifat()
{
    // 4 << 20 is 4 MiB and 8 << 20 below is 8 MiB. With 512-byte sectors and 128 table entries per
    // sector, the 8 MiB stream alone takes 16384 sectors and therefore 128 table sectors.
    const QList<Part> parts{{QStringLiteral("Workbook"), workbookOf(3)}, {QStringLiteral("Big"), pattern(4 << 20, 20)}};
    CompoundFile read;
    QVERIFY(read.open(container(parts)));
    CompoundFileWriter writer(read);
    const QByteArray big = pattern(8 << 20, 21);
    writer.replace(*read.indexOf(QStringLiteral("Big")), big);
    const std::optional<QByteArray> written = writer.bytes();
    QVERIFY2(written, qPrintable(writer.error()));
    // More than 109 allocation table sectors, so their index goes on in
    // sectors of its own.
    QVERIFY(qFromLittleEndian<quint32>(written->constData() + 44) > 109);
    // Offset 72 counts the extra index sectors, and exactly one must be enough at this size.
    QCOMPARE(qFromLittleEndian<quint32>(written->constData() + 72), 1u);

    const QString path = m_dir.filePath(QStringLiteral("big.bin"));
    QVERIFY(writeFile(path, *written));
    QString error;
    const QMap<QString, QByteArray> after = ourReading(*written, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(after.value(QStringLiteral("Big")) == big);
    QCOMPARE(after.value(QStringLiteral("Workbook")), parts.first().content);
    // Both Python readers must follow the chain past the header's 109 entries and get the new 8
    // MiB content.
    QCOMPARE(pythonReading(path), expectedReading({parts.first(), {QStringLiteral("Big"), big}}, 3));
    CompoundFile again;
    QVERIFY(again.open(*written));
    const std::optional<QByteArray> copy = CompoundFileWriter(again).bytes();
    // Rewriting the large container must also reproduce it byte for byte.
    QVERIFY(copy && *copy == *written);
}

// A damaged source is refused and the file at the path stays as it was,
// with nothing left beside it.
void TestCompoundWriter::damagedSourceIsRefused()
{
    // At 5000 bytes the summary is a regular stream, so its chain lives in the main allocation
    // table and not in the small-stream one.
    QByteArray source = container({{QStringLiteral("Workbook"), workbookOf(3)}, {Summary, pattern(5000, 30)}});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("damaged.xls"));
    // The summary's chain points past the file's end.
    const qsizetype entry = 512 + 2 * 128;
    // Directory entry names are UTF-16, so the first two code units must be 5 and 'D'.
    QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t*>(source.constData() + entry), 2),
             QStringLiteral("\005D"));
    // Offset 116 of a directory entry holds the stream's starting sector, and this sector lies far
    // beyond the file's end.
    qToLittleEndian<quint32>(0x00FFFFFF, source.data() + entry + 116);
    QVERIFY(writeFile(path, source));
    CompoundFile read;
    // The reader still opens the file, so the damage is found only when the writer follows the
    // chain.
    QVERIFY(read.open(source));
    CompoundFileWriter writer(read);
    QVERIFY(!writer.write(path));
    QVERIFY(!writer.error().isEmpty());
    QVERIFY(readFile(path) == source);
    // Hidden files are listed too, so a leftover temporary file would also fail the check.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("damaged.xls")});
    // Read once, given its properties in memory, written once: refused.
    XlsFile file;
    QString error;
    // The chain stops at the first step that fails, so the error may come from
    // WriteDocumentSummary or from the file, and either message is accepted.
    const bool written = file.read(path) && WriteDocumentSummary(file, {QStringLiteral("c"), {}, {}}, &error) >= 0
        && file.write(path);
    QVERIFY(!written);
    QVERIFY(!error.isEmpty() || !file.error().isEmpty());
    QVERIFY(readFile(path) == source);
}

// Randomly damaged containers (seeded) that our reader opens: the writer
// refuses them or writes a container the reader opens again, never
// reading outside the source.
void TestCompoundWriter::randomDamageNeverCrashes()
{
    const QByteArray good = container({{QStringLiteral("Workbook"), workbookOf(300)},
                                       {QStringLiteral("\001Ole"), pattern(20, 50), QStringLiteral("ObjectPool")},
                                       {Summary, pattern(300, 51)}});
    // A fixed seed makes every round reproducible, and the round number appears in any failure.
    QRandomGenerator random(30);
    int written = 0, refused = 0;
    for (int i = 0; i < 2000; ++i) {
        QByteArray copy = good;
        // One to three bytes are overwritten per round.
        for (int d = 1 + int(random.bounded(3)); d > 0; --d) {
            // The header and the directory, where damage reaches the writer.
            const qsizetype at = random.bounded(1024);
            copy[at] = char(random.bounded(256));
        }
        CompoundFile read;
        // Copies that the reader refuses are skipped and not counted.
        if (!read.open(copy))
            continue;
        CompoundFileWriter writer(read);
        const std::optional<QByteArray> out = writer.bytes();
        if (!out) {
            QVERIFY(!writer.error().isEmpty());
            ++refused;
            continue;
        }
        CompoundFile again;
        QVERIFY2(again.open(*out), qPrintable(QStringLiteral("round %1: %2").arg(i).arg(again.error())));
        ++written;
    }
    // Both outcomes must occur at least once, so the 2000 rounds exercise both the refusal path
    // and the writing path.
    QVERIFY(written > 0 && refused > 0);
}

namespace {

// A string value as the office writes it: VT_LPSTR in the code page.
QByteArray lpstr(const QString& value, int codePage)
{
    // The terminator is counted in the length. For example, "Co" gives 3 characters and an 8-byte
    // head, 11 bytes in all, which is padded to 12.
    const QByteArray chars = (codePage == 65001 ? value.toUtf8() : value.toLatin1()) + '\0';
    QByteArray out = u16(0x1E) + u16(0) + u32(quint32(chars.size())) + chars;
    // Each value is padded to a multiple of 4 bytes, so the next property's offset stays aligned.
    while (out.size() % 4)
        out += '\0';
    return out;
}

QByteArray section(const QList<std::pair<quint32, QByteArray>>& properties)
{
    QByteArray table, body;
    // A section head holds its size and its count, then an id and offset pair for each property.
    const quint32 head = 8 + 8 * quint32(properties.size());
    for (const auto& [id, value] : properties) {
        // Offsets are measured from the section's start. With two properties the head is 24 bytes,
        // the first value starts at 24, and the second starts at 24 plus the first value's size.
        table += u32(id) + u32(head + quint32(body.size()));
        body += value;
    }
    // A single code-page property gives a head of 16 bytes plus an 8-byte value, so the section's
    // size field reads 24.
    return u32(head + quint32(body.size())) + u32(quint32(properties.size())) + table + body;
}

// A document summary stream as the office writes it: the built-in section
// with only its code page, and the user-defined properties (when there
// are any) in a second section with their names in its dictionary.
QByteArray summaryStream(int codePage, const QList<std::pair<QString, QString>>& custom)
{
    // Type 2 is a 2-byte integer. Its value is padded to 4 bytes, and the code page is kept as an
    // unsigned 16-bit field.
    const QByteArray codePageValue = u16(2) + u16(0) + u16(codePage) + u16(0);
    const QByteArray builtIn = section({{1, codePageValue}});
    QByteArray dictionary = u32(quint32(custom.size()));
    // Property 0, the dictionary, holds an empty placeholder until every name has been added
    // below. The user section also repeats the code page as property 1.
    QList<std::pair<quint32, QByteArray>> properties{{0, {}}, {1, codePageValue}};
    quint32 id = 2;
    for (const auto& [name, value] : custom) {
        // Names are numbered from 2, and each name's length includes its terminator.
        dictionary += u32(id) + u32(quint32(name.size() + 1)) + name.toLatin1() + '\0';
        properties.append({id++, lpstr(value, codePage)});
    }
    while (dictionary.size() % 4)
        dictionary += '\0';
    properties[0].second = dictionary;
    const QByteArray userDefined = section(properties);
    const int sections = custom.isEmpty() ? 1 : 2;
    // The 28-byte stream header ends with the number of sections.
    QByteArray head = u16(0xFFFE) + u16(0) + u32(0x00020001) + QByteArray(16, '\0') + u32(quint32(sections));
    // Each section adds a 16-byte identifier and a 4-byte offset to the header, so with two
    // sections the first one starts at 68.
    const quint32 first = 28 + 20 * quint32(sections);
    head += QByteArray::fromHex("02D5CDD59C2E1B10939708002B2CF9AE") + u32(first);
    // The second section starts right after the built-in one. With its 24 bytes, that is at 92.
    if (sections == 2)
        head += QByteArray::fromHex("05D5CDD59C2E1B10939708002B2CF9AE") + u32(first + quint32(builtIn.size()));
    return head + builtIn + (sections == 2 ? userDefined : QByteArray());
}

// The built-in category, manager and company as olefile reads them
// (decoded in the section's code page), and the names and values of the
// user-defined properties as read by a parse of the second section.
QStringList summaryReading(const QString& path)
{
    static const char script[] = R"(
import sys, struct, olefile
o = olefile.OleFileIO(sys.argv[1])
m = o.get_metadata()
enc = {65001: 'utf-8', 1252: 'cp1252', -535: 'utf-8'}[m.codepage_doc]
for key in ('category', 'manager', 'company'):
    v = getattr(m, key)
    print('%s=%s' % (key, v.decode(enc) if v is not None else '(none)'))
s = o.openstream('\x05DocumentSummaryInformation').read()
if struct.unpack_from('<I', s, 24)[0] == 2:
    base = struct.unpack_from('<I', s, 28 + 20 + 16)[0]
    size, count = struct.unpack_from('<II', s, base)
    props = {}
    for i in range(count):
        pid, off = struct.unpack_from('<II', s, base + 8 + 8 * i)
        props[pid] = base + off
    at = props[0]
    n = struct.unpack_from('<I', s, at)[0]
    at += 4
    for i in range(n):
        pid, length = struct.unpack_from('<II', s, at)
        name = s[at + 8:at + 8 + length - 1].decode('latin-1')
        at += 8 + length
        vt, vsize = struct.unpack_from('<HxxI', s, props[pid])
        value = s[props[pid] + 8:props[pid] + 8 + vsize - 1].decode(enc)
        print('custom %s=%s' % (name, value))
)";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    // Unlike pythonReading, a nonzero exit also counts as failure, and stderr is returned so that
    // the comparison shows the reason.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {QStringLiteral("(olefile could not read it) ") + QString::fromUtf8(p.readAllStandardError())};
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

void TestCompoundWriter::summaryRewrite_data()
{
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QStringList>("custom"); // name=value, as the office wrote them
    QTest::addColumn<QStringList>("package"); // category, manager, company
    // The count that WriteDocumentSummary must return: how many of the three built-in values it
    // wrote.
    QTest::addColumn<int>("moved");
    QTest::addColumn<QStringList>("expected");

    // The office keeps the three values as user-defined properties, with the category under
    // "OOXMLCorePropertyCategory".
    const QStringList officeThree{QStringLiteral("AppVersion=3.0"), QStringLiteral("Company=Co"),
                                  QStringLiteral("Manager=Mgr"), QStringLiteral("OOXMLCorePropertyCategory=Cat")};
    // All three values move into the built-in section and leave the user section, while AppVersion
    // stays there.
    QTest::newRow("all three, UTF-8")
        << 65001 << officeThree << QStringList{QStringLiteral("Cat"), QStringLiteral("Mgr"), QStringLiteral("Co")} << 3
        << QStringList{QStringLiteral("category=Cat"), QStringLiteral("manager=Mgr"), QStringLiteral("company=Co"),
                       QStringLiteral("custom AppVersion=3.0")};
    QTest::newRow("all three, non-ASCII, UTF-8")
        << 65001 << QStringList{QStringLiteral("Company=Co 中"), QStringLiteral("Manager=Mgr €"),
                                QStringLiteral("OOXMLCorePropertyCategory=Cat ä"), QStringLiteral("Project=X")}
        << QStringList{QStringLiteral("Cat ä"), QStringLiteral("Mgr €"), QStringLiteral("Co 中")} << 3
        << QStringList{QStringLiteral("category=Cat ä"), QStringLiteral("manager=Mgr €"),
                       QStringLiteral("company=Co 中"), QStringLiteral("custom Project=X")};
    QTest::newRow("one, Windows-1252")
        << 1252 << QStringList{QStringLiteral("Company=Acme"), QStringLiteral("Other=kept")}
        << QStringList{QString(), QString(), QStringLiteral("Acme")} << 1
        << QStringList{QStringLiteral("category=(none)"), QStringLiteral("manager=(none)"),
                       QStringLiteral("company=Acme"), QStringLiteral("custom Other=kept")};
    // What Windows-1252 cannot spell stays a user-defined property.
    QTest::newRow("non-ASCII, Windows-1252")
        << 1252 << QStringList{QStringLiteral("Manager=Wang"), QStringLiteral("OOXMLCorePropertyCategory=Gr")}
        << QStringList{QStringLiteral("Größe € “x”"), QStringLiteral("王"), QString()} << 1
        << QStringList{QStringLiteral("category=Größe € “x”"), QStringLiteral("manager=(none)"),
                       QStringLiteral("company=(none)"), QStringLiteral("custom Manager=Wang")};
    QTest::newRow("no user-defined section")
        << 1252 << QStringList{} << QStringList{QStringLiteral("Cat"), QString(), QString()} << 1
        << QStringList{QStringLiteral("category=Cat"), QStringLiteral("manager=(none)"),
                       QStringLiteral("company=(none)")};
    // With nothing to move, the count is 0 and the file on disk must stay byte for byte the same.
    QTest::newRow("none")
        << 65001 << QStringList{QStringLiteral("AppVersion=3.0")} << QStringList{QString(), QString(), QString()} << 0
        << QStringList{QStringLiteral("category=(none)"), QStringLiteral("manager=(none)"),
                       QStringLiteral("company=(none)"), QStringLiteral("custom AppVersion=3.0")};
}

void TestCompoundWriter::summaryRewrite()
{
    QFETCH(int, codePage);
    QFETCH(QStringList, custom);
    QFETCH(QStringList, package);
    QFETCH(int, moved);
    QFETCH(QStringList, expected);

    QList<std::pair<QString, QString>> properties;
    for (const QString& c : std::as_const(custom))
        properties.append({c.section(QLatin1Char('='), 0, 0), c.section(QLatin1Char('='), 1)});
    const QByteArray workbookStream = workbookOf(3);
    const QByteArray source = container({{QStringLiteral("Workbook"), workbookStream},
                                         {QStringLiteral("\005SummaryInformation"), pattern(200, 40)},
                                         {Summary, summaryStream(codePage, properties)}});
    const QString path = m_dir.filePath(QStringLiteral("summary.xls"));
    QVERIFY(writeFile(path, source));
    XlsFile file;
    QVERIFY2(file.read(path), qPrintable(file.error()));
    QString error;
    // The package list is read in the order category, manager, company.
    QCOMPARE(WriteDocumentSummary(file, {package.at(0), package.at(1), package.at(2)}, &error), moved);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(file.write(path), qPrintable(file.error()));
    const QByteArray written = readFile(path);
    // A rewrite that moves nothing must leave the file untouched.
    if (moved == 0)
        QVERIFY(written == source);
    QCOMPARE(summaryReading(path), expected);
    // The other streams as they were; xlrd opens the workbook.
    const QStringList python = pythonReading(path);
    // The workbook stream's checksum must be unchanged in both readers after the summary stream is
    // rewritten.
    QVERIFY2(python.contains(QStringLiteral("Workbook\t%1\t%1").arg(md5(workbookStream))), qPrintable(python.join('\n')));
    QVERIFY(python.contains(QStringLiteral("sheets\tData\t3")));
}

// Randomly damaged summary streams (seeded): the rewrite never reads past
// the stream, and what it gives is a property set it reads again.
void TestCompoundWriter::damagedSummaryNeverCrashes()
{
    const QByteArray good = summaryStream(65001, {{QStringLiteral("AppVersion"), QStringLiteral("3.0")},
                                                  {QStringLiteral("Company"), QStringLiteral("Co")},
                                                  {QStringLiteral("Manager"), QStringLiteral("Mgr")}});
    const DocumentSummary summary{QStringLiteral("Cat"), QStringLiteral("Mgr"), QStringLiteral("Co")};
    // The undamaged stream must be accepted first, so every refusal below comes from damage.
    QVERIFY(WithBuiltInSummary(good, summary));
    QRandomGenerator random(29);
    int refused = 0;
    for (int i = 0; i < 5000; ++i) {
        QByteArray copy = good;
        // In one change out of ten, the stream is cut at the chosen position. The isEmpty check
        // stops the loop once a cut at 0 has emptied it, as bounded needs a positive limit.
        for (int d = 1 + int(random.bounded(3)); d > 0 && !copy.isEmpty(); --d) {
            const qsizetype at = random.bounded(int(copy.size()));
            if (random.bounded(10) == 0)
                copy.truncate(at);
            else
                copy[at] = char(random.bounded(256));
        }
        QString error;
        // On refusal, the error text must say why.
        const std::optional<QByteArray> out = WithBuiltInSummary(copy, summary, &error);
        if (!out) {
            QVERIFY(!error.isEmpty());
            ++refused;
            continue;
        }
        // Whatever the rewrite gives back must itself be accepted as a source.
        QVERIFY2(WithBuiltInSummary(*out, summary), qPrintable(QStringLiteral("round %1").arg(i)));
    }
    // At least one of the 5000 seeded rounds must be refused, so that the refusal path is
    // exercised.
    QVERIFY(refused > 0);
}

QTEST_GUILESS_MAIN(TestCompoundWriter)
#include "tst_compoundwriter.moc"
