#include "xlsx/XlsxPackage.h"

#include "xlsx/CellRanges.h"
#include "xlsx/WorkbookPart.h"

#include <QFile>
#include <QSet>
#include <QXmlStreamReader>

#include <zip.h>

namespace {

// One entry of the zip, read front to back.
class ZipEntryDevice : public QIODevice {
public:
    explicit ZipEntryDevice(zip_file_t* file) : m_file(file) { open(QIODevice::ReadOnly); }
    ~ZipEntryDevice() override
    {
        if (m_file)
            zip_fclose(m_file);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (!m_file || maxSize <= 0)
            return 0;
        if (m_atEnd)
            return 0;
        const zip_int64_t n = zip_fread(m_file, data, zip_uint64_t(maxSize));
        if (n < 0) {
            // Damaged data is where the part ends: a reader asking again
            // would get the same failure for ever.
            setErrorString(QString::fromUtf8(zip_error_strerror(zip_file_get_error(m_file))));
            m_atEnd = true;
            return 0;
        }
        if (n == 0)
            m_atEnd = true;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }
    bool atEnd() const override { return m_atEnd && QIODevice::atEnd(); }

private:
    zip_file_t* m_file = nullptr;
    bool m_atEnd = false;
};

// "xl/worksheets/../x.xml" -> "xl/x.xml"; a leading '/' means the package root.
QString resolvePart(const QString& base, const QString& target)
{
    QString path = target.startsWith(QLatin1Char('/')) ? target.mid(1) : base + target;
    QStringList parts;
    for (const QString& piece : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (piece == QLatin1String("."))
            continue;
        if (piece == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts << piece;
    }
    return parts.join(QLatin1Char('/'));
}

QString relsPartOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

} // namespace

XlsxPackage::XlsxPackage(const QString& path)
{
    int code = 0;
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!m_zip) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        m_error = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
    }
}

XlsxPackage::~XlsxPackage()
{
    if (m_zip)
        zip_discard(m_zip); // read only: nothing to write back
}

QString XlsxPackage::twiceHeldPart() const
{
    if (!m_zip)
        return QString();
    QSet<QString> seen;
    const zip_int64_t entries = zip_get_num_entries(m_zip, 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        const char* name = zip_get_name(m_zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!name)
            continue;
        const QString part = QString::fromUtf8(name);
        if (part.endsWith(QLatin1Char('/')))
            continue; // a folder's entry
        const QString key = part.toLower();
        if (seen.contains(key))
            return part;
        seen.insert(key);
    }
    return QString();
}

bool XlsxPackage::hasPart(const QString& name) const
{
    return m_zip && zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
}

std::unique_ptr<QIODevice> XlsxPackage::openPart(const QString& name) const
{
    if (!m_zip)
        return nullptr;
    const zip_int64_t index = zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE);
    if (index < 0)
        return nullptr;
    zip_file_t* file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file)
        return nullptr;
    return std::make_unique<ZipEntryDevice>(file);
}

QList<XlsxPackage::Relationship> XlsxPackage::relationships(const QString& part) const
{
    auto known = m_relationships.constFind(part);
    if (known == m_relationships.cend())
        known = m_relationships.insert(part, readRelationships(part));
    return *known;
}

QList<XlsxPackage::Relationship> XlsxPackage::readRelationships(const QString& part) const
{
    QList<Relationship> out;
    std::unique_ptr<QIODevice> device = openPart(relsPartOf(part));
    if (!device)
        return out;
    const QString base = part.left(part.lastIndexOf(QLatin1Char('/')) + 1);
    QXmlStreamReader xml(device.get());
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QLatin1String("Relationship"))
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        Relationship r;
        r.id = a.value(QLatin1String("Id")).toString();
        const QStringView type = a.value(QLatin1String("Type"));
        r.type = type.mid(type.lastIndexOf(QLatin1Char('/')) + 1).toString();
        r.typeUri = type.toString();
        if (a.value(QLatin1String("TargetMode")) != QLatin1String("External"))
            r.target = resolvePart(base, a.value(QLatin1String("Target")).toString());
        else
            r.external = a.value(QLatin1String("Target")).toString();
        out << r;
    }
    return out;
}

XlsxPackage::Relationship XlsxPackage::relationship(const QString& part, const QString& type) const
{
    for (const Relationship& r : relationships(part))
        if (r.type == type)
            return r;
    return {};
}

QString XlsxPackage::workbookPart() const
{
    return relationship(QString(), QStringLiteral("officeDocument")).target;
}

const WorkbookPart& XlsxPackage::workbook() const
{
    if (!m_workbook)
        m_workbook = std::make_unique<WorkbookPart>(ReadWorkbookPart(*this));
    return *m_workbook;
}

QList<XlsxPackage::Sheet> XlsxPackage::sheets() const
{
    return workbook().sheets;
}

bool IsSpreadsheetNamespace(QStringView uri)
{
    return uri == QLatin1String("http://schemas.openxmlformats.org/spreadsheetml/2006/main")
        || uri == QLatin1String("http://purl.oclc.org/ooxml/spreadsheetml/main");
}

bool IsSpreadsheetElement(const QXmlStreamReader& xml, const char* name)
{
    return xml.name() == QLatin1String(name) && IsSpreadsheetNamespace(xml.namespaceUri());
}

bool IsXmlTrue(QStringView value)
{
    return value == QLatin1String("1") || value == QLatin1String("true");
}

QString DecodeXlsxString(const QString& text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('_') && i + 6 < text.size() && text.at(i + 1) == QLatin1Char('x')
            && text.at(i + 6) == QLatin1Char('_')) {
            bool ok = false;
            const ushort unit = QStringView(text).mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                out += QChar(unit);
                i += 6;
                continue;
            }
        }
        out += text.at(i);
    }
    return out;
}

void ForEachStringItem(QIODevice* part, const std::function<bool(int index, QXmlStreamReader& xml)>& item)
{
    if (!part)
        return;
    QXmlStreamReader xml(part);
    int index = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || !IsSpreadsheetElement(xml, "si"))
            continue;
        if (!item(index++, xml))
            return;
    }
}

QString StringItemText(QXmlStreamReader& xml, bool* escaped, bool* readings)
{
    QString text;
    int phonetic = 0;
    if (readings)
        *readings = false;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            if (IsSpreadsheetElement(xml, "rPh")) {
                ++phonetic;
                if (readings)
                    *readings = true;
            } else if (IsSpreadsheetElement(xml, "t") && phonetic == 0) {
                text += xml.readElementText(); // ends on </t>
                --depth;
            }
        } else if (xml.isEndElement()) {
            --depth;
            if (IsSpreadsheetElement(xml, "rPh"))
                --phonetic;
        }
    }
    if (escaped)
        *escaped = text.contains(QLatin1String("_x"));
    return DecodeXlsxString(text);
}

bool CellPosition::step(const QXmlStreamReader& xml)
{
    if (IsSpreadsheetElement(xml, "row")) {
        const int r = xml.attributes().value(QLatin1String("r")).toInt();
        m_row = r > 0 ? r - 1 : m_row + 1;
        m_column = -1;
        return false;
    }
    if (!IsSpreadsheetElement(xml, "c"))
        return false;
    const QXmlStreamAttributes a = xml.attributes();
    int c = 0, r = 0;
    if (ParseCellReference(a.value(QLatin1String("r")), c, r)) {
        m_column = c;
        m_row = r;
    } else {
        ++m_column;
    }
    m_type = a.value(QLatin1String("t")).toString();
    bool ok = false;
    m_style = a.value(QLatin1String("s")).toInt(&ok);
    if (!ok)
        m_style = -1;
    m_richValue = a.hasAttribute(QLatin1String("vm"));
    return true;
}
