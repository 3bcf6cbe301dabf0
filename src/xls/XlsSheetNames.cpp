#include "xls/XlsSheetNames.h"

#include "xls/BiffIds.h"
#include "xls/BiffRecords.h"
#include "xls/LittleEndian.h"
#include "xls/RecordInsertion.h"

#include <QSet>

namespace {

using Biff::BoundSheet, Biff::BoundSheetLayout::NameAt;

struct Written {
    BiffRecord record;
    QString name;
};

} // namespace

bool XlsSheetNames::Holds(const QString& name)
{
    static const QString forbidden = QStringLiteral(":\\/?*[]");
    if (name.isEmpty() || name.size() > 31 || name.startsWith(QLatin1Char('\'')) || name.endsWith(QLatin1Char('\'')))
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (forbidden.contains(c) || c.unicode() < 0x20)
            return false;
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return false; // a lone one, which no text holds (and the office cannot write)
    }
    return true;
}

std::optional<QByteArray> XlsSheetNames::applyTo(const QByteArray& stream)
{
    m_renamed.clear();
    QList<Written> sheets;
    try {
        SheetRecordWalk records(stream);
        BiffRecord r;
        while (records.next(r)) {
            if (records.sheet() >= 0)
                break; // the BOUNDSHEET records are the globals'
            if (!records.own(r) || r.type != BoundSheet)
                continue;
            BiffReader name({r});
            name.skip(NameAt);
            sheets.append({r, name.unicodeString(true)});
        }
    } catch (const BiffError& e) {
        m_error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
    // The names the sheets will have: one wanted is taken only where no
    // other sheet has it.
    QStringList names;
    for (const Written& w : std::as_const(sheets))
        names << w.name;
    QList<int> renaming;
    for (auto it = m_names.cbegin(); it != m_names.cend(); ++it) {
        const int sheet = it.key();
        if (sheet < 0 || sheet >= names.size() || names.at(sheet) == *it || !Holds(*it))
            continue;
        bool taken = false;
        for (int other = 0; other < names.size(); ++other)
            taken = taken || (other != sheet && names.at(other).compare(*it, Qt::CaseInsensitive) == 0);
        if (taken)
            continue;
        names[sheet] = *it;
        renaming << sheet;
    }
    if (renaming.isEmpty())
        return stream;
    // Every sheet's substream follows the BOUNDSHEET records: each moves by
    // what they grew in all.
    QList<QByteArray> records;
    qsizetype growth = 0;
    for (int sheet : std::as_const(renaming)) {
        const BiffRecord& r = sheets.at(sheet).record;
        bool wide = false;
        const QByteArray chars = BiffChars(names.at(sheet), wide);
        QByteArray data = QByteArray(reinterpret_cast<const char*>(r.data), NameAt);
        data.append(char(names.at(sheet).size())).append(char(wide ? 1 : 0)).append(chars);
        records << data;
        growth += data.size() - r.size;
    }
    QList<RecordInsertion> changes;
    for (qsizetype k = 0; k < renaming.size(); ++k) {
        const BiffRecord& r = sheets.at(renaming.at(k)).record;
        QByteArray data = records.at(k);
        put32(data, 0, quint32(qsizetype(u32At(stream, r.offset + 4)) + growth));
        changes.append({r.offset, WholeRecord(BoundSheet, data), 4 + qsizetype(r.size)});
    }
    std::optional<QByteArray> out = WithRecordsInserted(stream, changes, &m_error);
    if (out)
        m_renamed = renaming;
    return out;
}
