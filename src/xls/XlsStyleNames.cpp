/*
 * Renames cell styles written as "Excel Built-in X" to plain "X" in a workbook stream. A first
 * pass over the globals collects the case-folded name of every user STYLE record, and keeps those
 * that carry the prefix with something after it. A second pass builds a new STYLE record for each
 * one whose bare name no other style holds. All replacements are then spliced in at once by
 * WithRecordsInserted. m_renamed lists the names as they were written, and is emptied again when
 * the splice fails.
 */
#include "xls/XlsStyleNames.h"

#include "xls/BiffIds.h"
#include "xls/BiffRecords.h"
#include "xls/RecordInsertion.h"

#include <QSet>

namespace {

using namespace Biff::StyleLayout;

const QString OfficePrefix = QStringLiteral("Excel Built-in ");

struct Written {
    BiffRecord record;
    QString name;
};

} // namespace

std::optional<QByteArray> XlsStyleNames::applyTo(const QByteArray& stream)
{
    m_renamed.clear();
    QList<Written> styles;
    QSet<QString> names; // of every style, folded
    try {
        SheetRecordWalk records(stream);
        BiffRecord r;
        while (records.next(r)) {
            if (records.sheet() >= 0)
                break; // the STYLE records are the globals'
            // A record shorter than NameAt cannot hold a name, so it is passed over before a
            // reader is made for it.
            if (!records.own(r) || r.type != Biff::Style || r.size < NameAt)
                continue;
            BiffReader reader({r});
            if (reader.u16() & BuiltIn)
                continue; // Normal, Comma, Hyperlink …: the export writes their ids
            const QString name = reader.unicodeString();
            names.insert(name.toCaseFolded());
            if (name.startsWith(OfficePrefix) && name.size() > OfficePrefix.size())
                styles.append({r, name});
        }
    } catch (const BiffError& e) {
        m_error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
    QList<RecordInsertion> changes;
    for (const Written& w : std::as_const(styles)) {
        const QString name = w.name.mid(OfficePrefix.size());
        // The bare name joins the set as soon as it is taken, so of two prefixed styles whose bare
        // names differ only in case, only the first is renamed.
        if (names.contains(name.toCaseFolded()))
            continue;
        names.insert(name.toCaseFolded());
        bool wide = false;
        const QByteArray chars = BiffChars(name, wide);
        // The bytes before NameAt are kept unchanged. The name follows as a 16-bit character count
        // (low byte first), a byte set to 1 when BiffChars chose two-byte characters, and the
        // characters. For example, "Good" becomes 04 00 00 followed by four bytes.
        QByteArray data(reinterpret_cast<const char*>(w.record.data), NameAt);
        data.append(char(name.size() & 0xFF)).append(char(name.size() >> 8)).append(char(wide ? 1 : 0)).append(chars);
        // The replacement covers the old record's 4-byte header and its data, so the old record is
        // replaced rather than kept beside the new one.
        changes.append({w.record.offset, WholeRecord(Biff::Style, data), 4 + qsizetype(w.record.size)});
        m_renamed << w.name;
    }
    // With nothing to rename, the input is returned as it came and no splice is tried.
    if (changes.isEmpty())
        return stream;
    std::optional<QByteArray> out = WithRecordsInserted(stream, changes, &m_error);
    if (!out)
        m_renamed.clear();
    return out;
}
