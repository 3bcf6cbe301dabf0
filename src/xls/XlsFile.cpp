#include "xls/XlsFile.h"

#include "core/WholeFile.h"
#include "xls/CompoundFileWriter.h"

#include <QFile>

namespace {

const QString WorkbookStream = QStringLiteral("Workbook");
const QString SummaryStream = QStringLiteral("\005DocumentSummaryInformation");

} // namespace

bool XlsFile::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = file.errorString();
        return false;
    }
    return open(file.readAll());
}

bool XlsFile::open(const QByteArray& bytes)
{
    m_error.clear();
    m_onDisk = bytes;
    if (!m_container.open(bytes)) {
        m_error = m_container.error();
        return false;
    }
    const std::optional<quint32> index = m_container.indexOf(WorkbookStream);
    const std::optional<QByteArray> stream = index ? m_container.streamAt(*index) : std::nullopt;
    if (!stream) {
        m_error = m_container.error().isEmpty() ? QStringLiteral("it holds no workbook stream") : m_container.error();
        return false;
    }
    m_workbookIndex = *index;
    m_workbook = m_workbookRead = *stream;
    m_summaryIndex = m_container.indexOf(SummaryStream);
    m_summary = m_summaryIndex ? m_container.streamAt(*m_summaryIndex) : std::nullopt;
    if (!m_summary)
        m_summaryIndex.reset();
    m_summaryRead = m_summary;
    return true;
}

bool XlsFile::changed() const
{
    return m_workbook != m_workbookRead || m_summary != m_summaryRead;
}

std::optional<QByteArray> XlsFile::bytes()
{
    CompoundFileWriter writer(m_container);
    writer.replace(m_workbookIndex, m_workbook);
    if (m_summaryIndex && m_summary)
        writer.replace(*m_summaryIndex, *m_summary);
    std::optional<QByteArray> out = writer.bytes();
    if (!out)
        m_error = writer.error();
    return out;
}

bool XlsFile::write(const QString& path)
{
    if (!changed())
        return true;
    const std::optional<QByteArray> data = bytes();
    // Written into the program's temporary folder: it reaches the disk when
    // it takes the place of the user's file.
    if (!data || !WholeFile::write(path, *data, &m_error, false))
        return false;
    m_onDisk = *data;
    m_workbookRead = m_workbook;
    m_summaryRead = m_summary;
    return true;
}
