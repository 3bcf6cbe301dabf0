/*
 * Sets the protection that `lock` stores into a workbook stream's globals. `applyTo` walks the
 * records from BOF to EOF, noting where the data of each of WINDOWPROTECT, PROTECT and PASSWORD
 * lies and where the first PROT4REV or WINDOW1 starts. It overwrites the records the file has in
 * place and inserts the missing ones as one block before that anchor. On failure it sets `m_error`
 * and returns nothing.
 */
#include "xls/XlsWorkbookLock.h"

#include "xls/BiffIds.h"
#include "xls/BiffRecords.h"
#include "xls/LittleEndian.h"
#include "xls/RecordInsertion.h"
#include "xls/XlsFile.h"

#include <array>

namespace {

using Biff::Bof, Biff::Eof, Biff::WindowProtect, Biff::Protect, Biff::Password, Biff::Prot4Rev, Biff::Window1;

// The value as a record's two data bytes, written with put16.
QByteArray word(quint16 v)
{
    QByteArray d(2, '\0');
    put16(d, 0, v);
    return d;
}

} // namespace

void XlsWorkbookLock::lock(bool structure, bool windows, quint16 passwordHash)
{
    m_structure = structure;
    m_windows = windows;
    m_hash = passwordHash;
}

std::optional<QByteArray> XlsWorkbookLock::applyTo(const QByteArray& stream)
{
    // The three records in the order the globals hold them, with their values.
    const std::array<std::pair<quint16, quint16>, 3> wanted{
        {{WindowProtect, quint16(m_windows)}, {Protect, quint16(m_structure)}, {Password, m_hash}}};
    std::array<qsizetype, 3> at{-1, -1, -1}; // each one's data, where the file has it
    qsizetype anchor = -1, window = -1;
    try {
        BiffRecords records(stream, 0);
        BiffRecord r;
        if (!records.next(r) || r.type != Bof)
            throw BiffError("the workbook stream does not begin with its globals");
        while (records.next(r) && r.type != Eof) {
            for (size_t i = 0; i < wanted.size(); ++i)
                if (r.type == wanted[i].first) {
                    // Any other length would make put16 write over bytes that are not the record's
                    // value.
                    if (r.size != 2)
                        throw BiffError("a protection record has a broken length");
                    // The data follows the record's 4-byte header of type and length.
                    at[i] = r.offset + 4;
                }
            if (r.type == Prot4Rev && anchor < 0)
                anchor = r.offset;
            if (r.type == Window1 && window < 0)
                window = r.offset;
        }
        if (r.type != Eof)
            throw BiffError("the globals have no end");
    } catch (const BiffError& e) {
        m_error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
    // Without PROT4REV, the missing records go before the first WINDOW1.
    if (anchor < 0)
        anchor = window;
    QByteArray out = stream;
    QByteArray added;
    // A file with none of the three gets WINDOWPROTECT, PROTECT, PASSWORD inserted together, in
    // that order.
    for (size_t i = 0; i < wanted.size(); ++i) {
        if (at[i] >= 0)
            put16(out, at[i], wanted[i].second);
        else
            added += WholeRecord(wanted[i].first, word(wanted[i].second));
    }
    // All three were already present, so the stream keeps its size and needs no anchor.
    if (added.isEmpty())
        return out;
    if (anchor < 0) {
        m_error = QStringLiteral("the globals have no place for the workbook's protection");
        return std::nullopt;
    }
    return WithRecordsInserted(out, {{anchor, added}}, &m_error);
}

bool XlsWorkbookLock::apply(XlsFile& file)
{
    return PatchWorkbookStream(file, *this, &m_error);
}
