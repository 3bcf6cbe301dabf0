#include "xls/XlsSheetPatch.h"

#include "xls/BiffIds.h"
#include "xls/BiffRecords.h"
#include "xls/LittleEndian.h"
#include "xls/XlsFile.h"

#include <QtEndian>

#include <vector>

namespace {

using Biff::Bof, Biff::Eof, Biff::RefMode, Biff::Protect, Biff::Password, Biff::Window2, Biff::LeftMargin, Biff::RightMargin,
      Biff::TopMargin, Biff::BottomMargin, Biff::Setup;
// SETUP: its header and footer margins, doubles at these places.
constexpr int SetupSize = 34, SetupHeader = 16, SetupFooter = 24, SetupFlags = 10;
// A page setup's flag: its paper size, scale, resolution, copies and
// orientation are not set (the printer's own are used).
constexpr quint16 NoPrinterSettings = 0x0004;
// A worksheet's WINDOW2: its flags, first row and column shown, colour,
// the zooms of page-break preview and of the normal view.
constexpr int Window2Size = 18;
constexpr quint16 ShowGrid = 0x0002, ShowHeaders = 0x0004, ShowZeros = 0x0010, PageBreakPreview = 0x0800;

// Bytes of the stream to write, at a place of the stream.
struct Edit {
    qsizetype at = 0;
    QByteArray bytes;
};

template <class T>
QByteArray littleEndian(T v)
{
    QByteArray out(sizeof(T), '\0');
    qToLittleEndian<T>(v, out.data());
    return out;
}

QByteArray le16(quint16 v)
{
    return littleEndian(v);
}

QByteArray le64(double d)
{
    return littleEndian(d);
}

quint16 flag(quint16 flags, quint16 bit, bool on)
{
    return on ? quint16(flags | bit) : quint16(flags & ~bit);
}

} // namespace

bool XlsSheetPatch::apply(XlsFile& file)
{
    m_error.clear();
    m_lockedCount = 0;
    if (isEmpty())
        return true;
    auto failed = [&](const QString& why) {
        m_error = why;
        return false;
    };
    const QByteArray& s = file.workbook();

    std::vector<Edit> edits;
    int depth = 0, sheet = -2; // the first substream is the workbook's globals
    bool isProtected = false, windowSeen = false;
    qsizetype emptyHash = -1;
    try {
        BiffRecords records(s, 0);
        BiffRecord r;
        while (records.next(r)) {
            const quint16 type = r.type;
            const int length = r.size;
            const qsizetype data = r.offset + 4;
            if (type == Bof) {
                if (depth++ == 0) {
                    ++sheet;
                    isProtected = windowSeen = false;
                    emptyHash = -1;
                }
            } else if (type == Eof && depth > 0) {
                if (--depth == 0 && m_locked.contains(sheet) && isProtected && emptyHash >= 0) {
                    edits.push_back({emptyHash, le16(m_locked.value(sheet))});
                    ++m_lockedCount;
                }
            } else if (depth != 1 || sheet < 0) {
                continue; // the globals, or an embedded chart's records
            } else if (type == RefMode && length == 2 && m_r1c1) {
                edits.push_back({data, le16(0)}); // 0: R1C1, 1: A1
            } else if (type == Protect && length == 2) {
                isProtected = u16At(s, data) != 0;
            } else if (type == Password && length == 2 && u16At(s, data) == 0) {
                emptyHash = data;
            } else if (type == Window2 && !windowSeen) {
                windowSeen = true; // only a sheet's first counts
                const auto window = m_windows.constFind(sheet);
                if (window == m_windows.constEnd())
                    continue;
                if (length < Window2Size)
                    return failed(QStringLiteral("a sheet's window record is too short"));
                quint16 flags = u16At(s, data);
                flags = flag(flags, ShowGrid, window->showGrid);
                flags = flag(flags, ShowHeaders, window->showHeaders);
                flags = flag(flags, ShowZeros, window->showZeros);
                flags = flag(flags, PageBreakPreview, window->pageBreakPreview);
                edits.push_back({data, le16(flags)});
                edits.push_back({data + 2, le16(quint16(qBound(0, window->topRow, 65535)))});
                edits.push_back({data + 4, le16(quint16(qBound(0, window->leftColumn, 255)))});
                const quint16 zoom = quint16(qBound(10, window->zoom, 400));
                edits.push_back({data + (window->pageBreakPreview ? 10 : 12), le16(zoom)});
            } else if (type == Setup && length >= SetupSize
                       && (m_paperless.contains(sheet) || m_margins.contains(sheet) || m_paper.contains(sheet))) {
                if (const auto paper = m_paper.constFind(sheet); paper != m_paper.constEnd())
                    edits.push_back({data, le16(*paper)});
                if (const auto margins = m_margins.constFind(sheet); margins != m_margins.constEnd()) {
                    edits.push_back({data + SetupHeader, le64(margins->header)});
                    edits.push_back({data + SetupFooter, le64(margins->footer)});
                }
                if (const auto paperless = m_paperless.constFind(sheet); paperless != m_paperless.constEnd()) {
                    edits.push_back({data, le16(0)}); // no paper size: the printer's own
                    if (*paperless) // nor any other printer setting
                        edits.push_back({data + SetupFlags, le16(quint16(u16At(s, data + SetupFlags) | NoPrinterSettings))});
                }
            } else if (const auto margins = m_margins.constFind(sheet); margins != m_margins.constEnd()) {
                const Margins& m = *margins;
                if (length == 8 && (type == LeftMargin || type == RightMargin || type == TopMargin || type == BottomMargin))
                    edits.push_back({data, le64(type == LeftMargin ? m.left
                                                : type == RightMargin ? m.right
                                                : type == TopMargin   ? m.top
                                                                      : m.bottom)});
            }
        }
    } catch (const BiffError& e) {
        m_lockedCount = 0;
        return failed(QString::fromUtf8(e.what()));
    }
    if ((!m_windows.isEmpty() && m_windows.lastKey() > sheet) || (!m_margins.isEmpty() && m_margins.lastKey() > sheet))
        return failed(QStringLiteral("it has fewer sheets than the workbook"));
    // All or nothing: the stream changes only once every edit is known.
    QByteArray changed = s;
    for (const Edit& edit : edits)
        changed.replace(edit.at, edit.bytes.size(), edit.bytes);
    file.workbook() = std::move(changed);
    return true;
}
