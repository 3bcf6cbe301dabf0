#include "xls/XlsGlobalsPatch.h"

#include "xls/BiffRecords.h"
#include "xls/CompoundFile.h"

#include <QFile>
#include <QList>

#include <vector>

namespace {

constexpr quint16 RecBof = 0x0809, RecEof = 0x000A, RecBoundSheet = 0x0085, RecFilePass = 0x002F;

struct ByteEdit {
    qsizetype at = 0; // in the stream
    char value = 0;
};

} // namespace

bool XlsGlobalsPatch::apply(const QString& path)
{
    m_error.clear();
    if (isEmpty())
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) {
        m_error = file.errorString();
        return false;
    }
    const QByteArray data = file.readAll();
    CompoundFile container;
    if (!container.open(data)) {
        m_error = container.error();
        return false;
    }
    const std::optional<QByteArray> stream = container.stream(QStringLiteral("Workbook"));
    const std::optional<CompoundFile::Places> places = container.places(QStringLiteral("Workbook"));
    if (!stream || !places) {
        m_error = QStringLiteral("it holds no workbook stream");
        return false;
    }
    std::vector<ByteEdit> edits;
    try {
        BiffRecords records(*stream, 0);
        BiffRecord r;
        if (!records.next(r) || r.type != RecBof)
            throw BiffError("its workbook stream does not begin as a workbook");
        int sheet = 0;
        bool ended = false;
        while (!ended && records.next(r)) {
            const qsizetype data = r.offset + 4;
            switch (r.type) {
            case RecEof:
                ended = true;
                break;
            case RecFilePass:
                throw BiffError("it is encrypted");
            case RecBoundSheet:
                if (r.size < 6)
                    throw BiffError("a sheet's record is too short");
                if (const auto state = m_states.constFind(sheet); state != m_states.constEnd())
                    edits.push_back({data + 4, char((quint8(r.data[4]) & ~0x03) | *state)});
                ++sheet;
                break;
            default:
                break;
            }
        }
        if (!ended)
            throw BiffError("its workbook records end before their end record");
        if (!m_states.isEmpty() && m_states.lastKey() >= sheet)
            throw BiffError("it has fewer sheets than the workbook");
    } catch (const BiffError& e) {
        m_error = QString::fromUtf8(e.what());
        return false;
    }
    for (const ByteEdit& edit : edits) {
        const qsizetype at = places->offset(edit.at);
        if (at < 0 || at >= data.size() || !file.seek(at) || file.write(&edit.value, 1) != 1) {
            m_error = file.errorString();
            return false;
        }
    }
    if (!file.flush()) {
        m_error = file.errorString();
        return false;
    }
    return true;
}
