#include "xls/XlsStructure.h"

#include "xls/BiffIds.h"
#include "xls/BiffRecords.h"
#include "xls/FormulaTokens.h"
#include "xls/LittleEndian.h"
#include "xls/OfficeArtIds.h"
#include "xls/RecordInsertion.h"
#include "xls/SheetDrawing.h"
#include "xls/XlsExternalLists.h"

#include <QMap>
#include <QSet>

#include <tuple>

namespace XlsStructure {

namespace {

using Biff::Array, Biff::Blank, Biff::BoolErr, Biff::Bof, Biff::BoundSheet, Biff::ColInfo, Biff::Eof, Biff::ExternSheet,
    Biff::Font, Biff::Format, Biff::Formula, Biff::HLink, Biff::Label, Biff::LabelSst, Biff::MsoDrawing, Biff::MulBlank, Biff::MulRk,
    Biff::Number, Biff::Rk, Biff::ShrFmla, Biff::Sst, Biff::SupBook, Biff::TabId, Biff::Table, Biff::Xf;

using Biff::FirstOwnFormat, Biff::SupBookAddIns, Biff::SupBookSelf, Biff::WholeWorkbook;
using namespace Biff::HLinkLayout;

// Where a hyperlink's URL moniker keeps the length of what follows its
// class id, and how much of the record comes after that length; nothing
// when the link has no URL moniker or cannot be read.
struct UrlPlace {
    qsizetype lengthAt = 0; // in the record's data
    quint32 length = 0;
    qsizetype after = 0;    // bytes of the record after the length field
};

std::optional<UrlPlace> urlMoniker(const QByteArray& data)
{
    qsizetype at = 8 + 16 + 4;
    if (data.size() < at + 4)
        return std::nullopt;
    const quint32 flags = u32At(data, at);
    at += 4;
    auto skipString = [&] {
        if (data.size() < at + 4)
            return false;
        const quint32 chars = u32At(data, at);
        if (chars > quint32(data.size()) || data.size() < at + 4 + qsizetype(chars) * 2)
            return false;
        at += 4 + qsizetype(chars) * 2;
        return true;
    };
    if ((flags & HasDisplayName) && !skipString())
        return std::nullopt;
    if ((flags & HasFrameName) && !skipString())
        return std::nullopt;
    if (!(flags & HasMoniker) || (flags & MonikerSavedAsString))
        return std::nullopt;
    if (data.mid(at, UrlMoniker.size()) != UrlMoniker || data.size() < at + 16 + 4)
        return std::nullopt;
    at += 16;
    UrlPlace place;
    place.lengthAt = at;
    place.length = u32At(data, at);
    place.after = data.size() - at - 4;
    if (qsizetype(place.length) > place.after)
        return std::nullopt;
    return place;
}

// Whether a URL moniker is read as one by a reader that takes a moniker
// without its tail to end the record.
bool urlMonikerSound(const QByteArray& data, const UrlPlace& place)
{
    if (qsizetype(place.length) == place.after)
        return true;
    const qsizetype end = place.lengthAt + 4 + place.length;
    return place.length >= quint32(UrlTail.size()) && data.mid(end - UrlTail.size(), 16) == UrlTail.left(16);
}

QByteArray dataOf(const BiffRecord& r)
{
    return QByteArray(reinterpret_cast<const char*>(r.data), r.size);
}

// The formulas of a record that holds them: a cell's, an array's, a
// shared formula's, a name's, a conditional format's one or two.
QList<QByteArray> formulasOf(const BiffRecord& r)
{
    const QByteArray data = dataOf(r);
    auto at = [&](qsizetype lengthAt, qsizetype formulaAt) -> QList<QByteArray> {
        if (data.size() < lengthAt + 2)
            return {};
        return {data.mid(formulaAt, u16At(data, lengthAt))};
    };
    switch (r.type) {
    case Formula: return at(Biff::FormulaLayout::CellLengthAt, Biff::FormulaLayout::CellTokensAt);
    case Array: return at(Biff::FormulaLayout::ArrayLengthAt, Biff::FormulaLayout::ArrayTokensAt);
    case ShrFmla: return at(Biff::FormulaLayout::SharedLengthAt, Biff::FormulaLayout::SharedTokensAt);
    case Biff::Name: {
        if (data.size() < 15)
            return {};
        const qsizetype name = qsizetype(quint8(data.at(3))) * ((data.at(14) & 0x01) ? 2 : 1);
        return at(4, 15 + name);
    }
    case Biff::Cf: {
        if (data.size() < 6)
            return {};
        const qsizetype first = u16At(data, 2), second = u16At(data, 4);
        if (first + second > data.size() - 6)
            return {};
        return {data.mid(data.size() - first - second, first), data.right(second)};
    }
    default: return {};
    }
}

bool resolved(const XlsExternalLists& lists, const BiffRecord& r)
{
    for (const QByteArray& formula : formulasOf(r))
        if (!lists.resolves(formula))
            return false;
    return true;
}

} // namespace

QList<Fault> faults(const QByteArray& stream)
{
    QList<Fault> found;
    auto fault = [&](qsizetype offset, const QString& what) { found.append({offset, what}); };
    try {
        BiffRecords records(stream, 0);
        BiffRecord r;
        int depth = 0, sheet = -2, sheets = 0; // the first substream is the globals (-1)
        QSet<qsizetype> substreams;            // the BOF of each sheet's substream
        QList<std::pair<qsizetype, quint32>> pointers; // each BOUNDSHEET, and where it points
        qsizetype tabId = -1;
        int tabIdSize = 0;
        // Per sheet: the cells that formulas stand for, and the first cells
        // of the arrays, shared formulas and data tables that hold them.
        QList<std::tuple<qsizetype, int, quint32>> standing; // offset, sheet, row << 16 | column
        QSet<std::pair<int, quint32>> held;
        // Each SUPBOOK's count of sheet names; -1 for the workbook itself
        // and for add-ins. Then each EXTERNSHEET entry: its SUPBOOK, its sheet.
        QList<int> supBooks;
        QList<std::tuple<qsizetype, quint16, quint16>> references;
        // The globals' fonts, formats and cell formats; the cells' (and
        // columns') cell formats; the shared strings and the cells' indexes.
        int fonts = 0, xfs = 0;
        QSet<quint16> formats;
        QList<std::pair<qsizetype, quint16>> xfFonts, xfFormats, cellXfs;
        qint64 strings = -1;
        QList<std::pair<qsizetype, quint32>> stringIndexes;
        SheetDrawing drawing; // the sheet's, as far as read
        qsizetype drawingAt = 0;
        const XlsExternalLists lists(stream);
        qsizetype unresolvedFormula = -1, unresolvedCondition = -1;
        bool first = true;
        while (records.next(r)) {
            if (first && r.type != Bof) {
                fault(r.offset, QStringLiteral("the stream does not begin with a BOF record"));
                break;
            }
            first = false;
            if (r.type == Bof) {
                if (r.size != Biff::BofSize)
                    fault(r.offset, QStringLiteral("a BOF record of %1 bytes").arg(r.size));
                if (depth++ == 0 && ++sheet >= 0)
                    substreams.insert(r.offset);
                continue;
            }
            if (depth == 0) {
                // Nothing but substreams: a few bytes of padding at the end are no record.
                if (r.type == 0 && r.size == 0)
                    break;
                fault(r.offset, QStringLiteral("a record (type 0x%1) outside any substream").arg(r.type, 4, 16, QLatin1Char('0')));
                continue;
            }
            if (r.type == Eof) {
                if (--depth == 0 && !drawing.isEmpty()) {
                    if (const QString why = drawing.fault(); !why.isEmpty())
                        fault(drawingAt, why);
                    else if (!drawing.untypedShapesWithGeometry().isEmpty())
                        fault(drawingAt, QStringLiteral("a shape of its own geometry written without its shape type"));
                    drawing = SheetDrawing();
                }
                continue;
            }
            if (depth != 1)
                continue; // an embedded chart's records
            const auto cellXf = [&](int at) {
                if (r.size >= at + 2)
                    cellXfs.append({r.offset, u16At(stream, r.offset + 4 + at)});
            };
            if (sheet >= 0) {
                if (drawing.isEmpty())
                    drawingAt = r.offset;
                drawing.take(r);
            }
            if ((r.type == Biff::Cf ? unresolvedCondition : unresolvedFormula) < 0 && !resolved(lists, r))
                (r.type == Biff::Cf ? unresolvedCondition : unresolvedFormula) = r.offset;
            switch (r.type) {
            case Font:
                if (sheet < 0)
                    ++fonts;
                break;
            case Format:
                if (sheet < 0 && r.size >= 2)
                    formats.insert(u16At(stream, r.offset + 4));
                break;
            case Xf:
                if (sheet < 0 && r.size >= 4) {
                    ++xfs;
                    xfFonts.append({r.offset, u16At(stream, r.offset + 4)});
                    xfFormats.append({r.offset, u16At(stream, r.offset + 6)});
                }
                break;
            case Sst:
                if (sheet < 0 && r.size >= 8) {
                    const quint32 unique = u32At(stream, r.offset + 8);
                    QList<BiffRecord> parts{r};
                    parts += records.continues();
                    try {
                        BiffReader reader(parts);
                        reader.skip(8);
                        for (quint32 i = 0; i < unique; ++i)
                            reader.unicodeString();
                        strings = unique;
                    } catch (const BiffError&) {
                        fault(r.offset, QStringLiteral("the shared strings are fewer than their count says"));
                    }
                }
                break;
            case LabelSst:
                cellXf(4);
                if (r.size >= 10)
                    stringIndexes.append({r.offset, u32At(stream, r.offset + 4 + 6)});
                break;
            case Number:
            case Rk:
            case Label:
            case Blank:
            case BoolErr:
                cellXf(4);
                break;
            case MulRk:
                for (int at = 4; at + 6 <= r.size - 2; at += 6)
                    cellXf(at);
                break;
            case MulBlank:
                for (int at = 4; at + 2 <= r.size - 2; at += 2)
                    cellXf(at);
                break;
            case ColInfo:
                cellXf(6);
                break;
            case BoundSheet:
                if (sheet < 0 && r.size >= 4) {
                    ++sheets;
                    pointers.append({r.offset, quint32(u32At(stream, r.offset + 4))});
                }
                break;
            case SupBook:
                if (sheet < 0 && r.size >= 4) {
                    const quint16 marks = u16At(stream, r.offset + 6);
                    supBooks << (marks == SupBookSelf || marks == SupBookAddIns ? -1 : u16At(stream, r.offset + 4));
                }
                break;
            case ExternSheet:
                if (sheet < 0 && r.size >= 2) {
                    const int count = u16At(stream, r.offset + 4);
                    for (int i = 0; i < count && 2 + 6 * (i + 1) <= r.size; ++i)
                        references.append({r.offset, u16At(stream, r.offset + 6 + 6 * i),
                                           u16At(stream, r.offset + 8 + 6 * i)});
                }
                break;
            case TabId:
                if (sheet < 0) {
                    tabId = r.offset;
                    tabIdSize = r.size;
                }
                break;
            case Table:
                if (r.size != Biff::TableSize)
                    fault(r.offset, QStringLiteral("a data table's TABLE record of %1 bytes").arg(r.size));
                [[fallthrough]];
            case Array:
            case ShrFmla:
                if (r.size >= 6)
                    held.insert({sheet, quint32(u16At(stream, r.offset + 4)) << 16 | quint8(r.data[4])});
                break;
            case Formula:
                cellXf(4);
                // A formula of one token, tExp or tTbl: it stands for the
                // formula whose first cell it names.
                if (r.size >= 27 && u16At(stream, r.offset + 4 + 20) == 5
                    && (r.data[22] == 0x01 || r.data[22] == 0x02))
                    standing.append({r.offset, sheet,
                                     quint32(u16At(stream, r.offset + 4 + 23)) << 16 | u16At(stream, r.offset + 4 + 25)});
                break;
            case HLink:
                if (const QByteArray data = dataOf(r); const std::optional<UrlPlace> url = urlMoniker(data))
                    if (!urlMonikerSound(data, *url))
                        fault(r.offset, QStringLiteral("a hyperlink whose web address is not closed as Excel closes it"));
                break;
            default:
                break;
            }
        }
        if (depth != 0)
            fault(stream.size(), QStringLiteral("a substream without its EOF record"));
        for (const auto& [offset, to] : std::as_const(pointers))
            if (!substreams.contains(qsizetype(to)))
                fault(offset, QStringLiteral("a sheet's BOUNDSHEET record that points at no sheet"));
        if (tabId >= 0 && tabIdSize != 2 * sheets)
            fault(tabId, QStringLiteral("a TABID record of %1 bytes for %2 sheet(s)").arg(tabIdSize).arg(sheets));
        for (const auto& [offset, font] : std::as_const(xfFonts))
            if (font == 4 || (font < 4 ? font >= fonts : font - 1 >= fonts)) {
                fault(offset, QStringLiteral("a cell format whose font the workbook has not"));
                break;
            }
        for (const auto& [offset, format] : std::as_const(xfFormats))
            if (format >= FirstOwnFormat && !formats.contains(format)) {
                fault(offset, QStringLiteral("a cell format whose number format the workbook has not"));
                break;
            }
        for (const auto& [offset, xf] : std::as_const(cellXfs))
            if (xf >= xfs) {
                fault(offset, QStringLiteral("a cell whose cell format the workbook has not"));
                break;
            }
        for (const auto& [offset, index] : std::as_const(stringIndexes))
            if (qint64(index) >= strings) {
                fault(offset, QStringLiteral("a cell whose shared string the workbook has not"));
                break;
            }
        for (const auto& [offset, book, first] : std::as_const(references)) {
            if (book >= supBooks.size())
                fault(offset, QStringLiteral("a reference to a workbook the file does not list"));
            else if (supBooks.at(book) >= 0 && first != WholeWorkbook && first >= supBooks.at(book))
                fault(offset, QStringLiteral("a reference to another workbook's sheet that has no name"));
        }
        if (unresolvedFormula >= 0)
            fault(unresolvedFormula, QStringLiteral("a formula that refers to a sheet or function the file does not list"));
        if (unresolvedCondition >= 0)
            fault(unresolvedCondition,
                  QStringLiteral("a conditional format that refers to a sheet or function the file does not list"));
        for (const auto& [offset, inSheet, cell] : std::as_const(standing))
            if (!held.contains({inSheet, cell}))
                fault(offset, QStringLiteral("a formula cell that stands for an array, shared formula or data table "
                                             "the sheet does not hold"));
    } catch (const BiffError& e) {
        fault(stream.size(), QString::fromUtf8(e.what()));
    }
    return found;
}

std::optional<QByteArray> mended(const QByteArray& stream, QString* error, int* mendedCount,
                                 const QList<QStringList>& conditionCalls,
                                 QList<XlsConditionFunctions::DroppedRules>* dropped)
{
    QList<RecordInsertion> changes;
    QMap<int, SheetDrawing> drawings;
    try {
        int sheets = 0;
        {
            SheetRecordWalk walk(stream);
            BiffRecord r;
            while (walk.next(r))
                if (walk.sheet() < 0 && walk.own(r) && r.type == BoundSheet)
                    ++sheets;
        }
        SheetRecordWalk walk(stream);
        BiffRecord r;
        while (walk.next(r)) {
            if (!walk.own(r))
                continue;
            if (walk.sheet() >= 0)
                drawings[walk.sheet()].take(r);
            if (walk.sheet() < 0 && r.type == TabId && r.size != 2 * sheets) {
                // The office writes it short where the workbook is shared
                // or protected: the sheets' ids, in order, as Excel numbers
                // them.
                QByteArray ids(2 * sheets, '\0');
                for (int i = 0; i < sheets; ++i)
                    put16(ids, 2 * i, quint16(i + 1));
                changes.append({r.offset, WholeRecord(TabId, ids), 4 + qsizetype(r.size)});
            } else if (r.type == HLink) {
                const QByteArray data = dataOf(r);
                const std::optional<UrlPlace> url = urlMoniker(data);
                if (!url || urlMonikerSound(data, *url))
                    continue;
                // The moniker's tail goes after its address, and its length
                // counts it: the place within the target follows.
                QByteArray body = data;
                const qsizetype end = url->lengthAt + 4 + url->length;
                body.insert(end, UrlTail);
                put32(body, url->lengthAt, url->length + quint32(UrlTail.size()));
                if (body.size() > Biff::MostRecordData)
                    continue; // left for the check to name
                changes.append({r.offset, WholeRecord(HLink, body), 4 + qsizetype(r.size)});
            }
        }
        const XlsConditionFunctions::Mend calls = XlsConditionFunctions::mend(stream, conditionCalls);
        changes += calls.changes;
        if (dropped)
            *dropped = calls.dropped;
    } catch (const BiffError& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
    // Shapes of their own geometry that LibreOffice writes with no type
    // are given the type Excel writes them with: its bytes change in
    // place, no record's length.
    QByteArray typed = stream;
    int shapes = 0;
    for (const SheetDrawing& drawing : std::as_const(drawings))
        if (drawing.fault().isEmpty())
            for (const qsizetype at : drawing.untypedShapesWithGeometry()) {
                // Version in the low four bits, the type above them.
                const qsizetype low = drawing.streamOffset(at), high = drawing.streamOffset(at + 1);
                typed[low] = char((quint8(typed[low]) & 0x0F) | (OfficeArt::NotPrimitive & 0x0F) << 4);
                typed[high] = char(OfficeArt::NotPrimitive >> 4);
                ++shapes;
            }
    if (mendedCount)
        *mendedCount = int(changes.size()) + shapes;
    if (changes.isEmpty())
        return typed;
    return WithRecordsInserted(typed, changes, error);
}

} // namespace XlsStructure
