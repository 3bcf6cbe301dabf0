#include "xls/XlsChartSheets.h"

#include "xls/BiffIds.h"
#include "xls/BiffRecords.h"
#include "xls/LittleEndian.h"
#include "xls/RecordInsertion.h"
#include "xls/XlsFile.h"

#include <QHash>
#include <QList>

namespace {

using Biff::Bof, Biff::Eof, Biff::BoundSheet, Biff::Window2, Biff::Scl, Biff::Obj, Biff::MsoDrawing, Biff::Chart,
      Biff::Units, Biff::ChartSubstream, Biff::WorksheetSubstream;
using Biff::BoundSheetLayout::KindAt, Biff::BoundSheetLayout::NameAt, Biff::BoundSheetLayout::ChartSheetKind;

// What a worksheet holds beside its chart that a chart sheet could not:
// cells, notes and their text, links, conditional formats, validations.
bool holdsMore(quint16 type)
{
    switch (type) {
    case Biff::Formula:
    case Biff::Note:
    case Biff::MulRk:
    case Biff::MulBlank:
    case Biff::LabelSst:
    case Biff::CondFmt:
    case Biff::DVal:
    case Biff::Txo:
    case Biff::HLink:
    case Biff::Blank:
    case Biff::Number:
    case Biff::Label:
    case Biff::BoolErr:
    case Biff::Rk:
    case Biff::ShrFmla:
    case Biff::Array:
    case Biff::HfPicture:
    case Biff::MergedCells:
        return true;
    default:
        return false;
    }
}

// The records of a sheet's protection: its lock, of scenarios, of objects,
// the password's hash.
bool isProtection(quint16 type)
{
    return type == Biff::Protect || type == Biff::ScenProtect || type == Biff::ObjProtect || type == Biff::Password;
}

// One sheet's substream as read: where it lies, and what it holds.
struct SheetStream {
    qsizetype start = -1, end = -1; // its BOF's header, the end of its EOF
    quint16 kind = 0;                // the BOF's kind of substream
    int charts = 0, objects = 0, drawings = 0;
    bool more = false;               // holds what a chart sheet could not
    qsizetype chartStart = -1, chartEofStart = -1; // the embedded chart: its BOF, its EOF
    qsizetype chartBody = -1;        // the embedded chart's first record after its page setup
    QByteArray window, zoom;         // the sheet's WINDOW2 data; its SCL record
    QByteArray pageSetup;            // the sheet's page setup records, whole
    QByteArray protection;           // the sheet's protection records, whole
};

// The embedded chart's records after its page setup, up to its end, with
// the sheet's protection in place of the chart's own (or, where the chart
// has none, before its units); nothing when there is no place for it.
std::optional<QByteArray> chartBody(const QByteArray& stream, const SheetStream& s)
{
    if (s.protection.isEmpty())
        return stream.mid(s.chartBody, s.chartEofStart - s.chartBody);
    QByteArray out;
    bool placed = false;
    BiffRecords records(stream, s.chartBody);
    BiffRecord r;
    while (records.position() < s.chartEofStart && records.next(r)) {
        if (isProtection(r.type)) {
            if (!placed)
                out += s.protection;
            placed = true;
            continue;
        }
        if (r.type == Units && !placed) {
            out += s.protection;
            placed = true;
        }
        out += stream.mid(r.offset, 4 + r.size);
    }
    if (!placed)
        return std::nullopt;
    return out;
}

} // namespace

std::optional<QByteArray> XlsChartSheets::applyTo(const QByteArray& stream)
{
    m_made.clear();
    QList<qsizetype> sheetRecords; // each BOUNDSHEET's data, in order
    QHash<qsizetype, int> sheetAt; // a sheet's number, by its substream's start
    QList<SheetStream> sheets;
    try {
        int depth = 0;
        SheetStream* current = nullptr;
        bool globals = true;
        BiffRecords records(stream, 0);
        BiffRecord r;
        while (records.next(r)) {
            const qsizetype data = r.offset + 4;
            // The embedded chart's own page setup leads its records; the
            // sheet's takes its place.
            if (depth == 2 && current && current->chartBody < 0 && r.type != Bof && !IsPageSetupRecord(r.type))
                current->chartBody = r.offset;
            if (r.type == Bof) {
                ++depth;
                if (depth == 1 && !globals) {
                    const auto n = sheetAt.constFind(r.offset);
                    sheets.append(SheetStream());
                    current = n != sheetAt.constEnd() ? &sheets.last() : nullptr;
                    if (current) {
                        current->start = r.offset;
                        current->kind = r.size >= 4 ? u16At(stream, data + 2) : 0;
                    }
                } else if (depth == 2 && current) {
                    ++current->charts;
                    if (r.size < 4 || u16At(stream, data + 2) != ChartSubstream)
                        current->more = true;
                    current->chartStart = r.offset;
                } else if (depth > 2 && current) {
                    current->more = true;
                }
                continue;
            }
            if (r.type == Eof) {
                if (depth == 2 && current)
                    current->chartEofStart = r.offset;
                if (depth == 1 && current)
                    current->end = data + r.size;
                if (depth == 1)
                    globals = false;
                depth = qMax(0, depth - 1);
                continue;
            }
            if (depth != 1)
                continue;
            if (globals) {
                if (r.type == BoundSheet) {
                    if (r.size < NameAt)
                        throw BiffError("a sheet's record is too short");
                    sheetAt.insert(qsizetype(u32At(stream, data)), int(sheetRecords.size()));
                    sheetRecords << data;
                }
                continue;
            }
            if (!current)
                continue;
            if (IsPageSetupRecord(r.type))
                current->pageSetup += stream.mid(r.offset, 4 + r.size);
            else if (r.type == Window2 && current->window.isEmpty())
                current->window = stream.mid(data, r.size);
            else if (r.type == Scl)
                current->zoom = stream.mid(r.offset, 4 + r.size);
            else if (r.type == Obj)
                ++current->objects;
            else if (r.type == MsoDrawing)
                ++current->drawings;
            else if (r.type == Chart)
                current->more = true; // a chart's record outside a chart
            else if (isProtection(r.type))
                current->protection += stream.mid(r.offset, 4 + r.size);
            else if (holdsMore(r.type))
                current->more = true;
        }
    } catch (const BiffError& e) {
        m_error = QString::fromUtf8(e.what());
        return std::nullopt;
    }

    QByteArray out = stream;
    QList<RecordInsertion> changes;
    QSet<int> made;
    for (const auto& [start, number] : sheetAt.asKeyValueRange()) {
        if (!m_wanted.contains(number))
            continue;
        const SheetStream* s = nullptr;
        for (const SheetStream& candidate : sheets)
            if (candidate.start == start)
                s = &candidate;
        if (!s || s->end < 0 || s->kind != WorksheetSubstream || s->more || s->charts != 1 || s->objects != 1
            || s->drawings != 1 || s->chartStart < 0 || s->chartEofStart < s->chartStart || s->chartBody < s->chartStart
            || s->chartBody > s->chartEofStart || s->window.size() < 10)
            continue;
        // The chart's beginning, the sheet's page setup, the chart's
        // records with the sheet's protection, then the window as a chart
        // sheet has it: its flags
        // (selected, shown in the page view, default colours), no first
        // row or column, its colour; then the zoom.
        QByteArray window = s->window.left(10);
        put16(window, 0, quint16((u16At(window, 0) & 0x0600) | 0x00A0));
        put16(window, 2, 0);
        put16(window, 4, 0);
        put16(window, 8, 0);
        std::optional<QByteArray> body;
        try {
            body = chartBody(stream, *s);
        } catch (const BiffError&) {
            body.reset();
        }
        if (!body)
            continue;
        const qsizetype bofEnd = s->chartStart + 4 + u16At(stream, s->chartStart + 2);
        const QByteArray chart = stream.mid(s->chartStart, bofEnd - s->chartStart) + s->pageSetup + *body
            + WholeRecord(Window2, window) + s->zoom + WholeRecord(Eof, {});
        changes.append({s->start, chart, s->end - s->start});
        out[sheetRecords.at(number) + KindAt] = char(ChartSheetKind);
        made.insert(number);
    }
    if (changes.isEmpty())
        return stream;
    std::optional<QByteArray> changed = WithRecordsInserted(out, changes, &m_error);
    if (changed)
        m_made = made;
    return changed;
}

bool XlsChartSheets::apply(XlsFile& file)
{
    if (PatchWorkbookStream(file, *this, &m_error))
        return true;
    notWritten();
    return false;
}

void XlsChartSheets::notWritten()
{
    m_made.clear();
}
