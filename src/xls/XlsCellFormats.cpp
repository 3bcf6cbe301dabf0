#include "xls/XlsCellFormats.h"

#include "xls/BiffIds.h"
#include "xls/BiffRecords.h"
#include "xls/LittleEndian.h"
#include "xls/XlsPalette.h"
#include "xls/RecordInsertion.h"
#include "xls/XlsFile.h"


#include <array>

namespace {

using Biff::Bof, Biff::Eof, Biff::FilePass, Biff::Font, Biff::Xf, Biff::Palette, Biff::XfExt, Biff::Cf, Biff::Cf12,
      Biff::Dxf, Biff::SheetExt, Biff::Row, Biff::ColInfo, Biff::Number, Biff::Rk, Biff::LabelSst, Biff::Label,
      Biff::RString, Biff::Blank, Biff::Formula, Biff::BoolErr, Biff::MulRk, Biff::MulBlank, Biff::ChartSubstream,
      Biff::Window2;

// An XF's data: its type and parent (fStyle), alignment (alc), the flags
// of the attributes it sets itself, and its fill: fls in the top six bits
// of the border word, icvFore and icvBack in the last.
constexpr int XfSize = 20, XfNumberFormat = 2, XfType = 4, XfAlignment = 6, XfUsed = 9, XfBorders = 10, XfFillPattern = 14,
              XfFillColours = 18;
constexpr quint16 IsStyle = 0x0004;
constexpr quint8 CentreAcross = 6, SetsNumberFormat = 0x04, SetsAlignment = 0x10, SetsFill = 0x40;
// The default cell format, which every cell without a record shows in.
constexpr int DefaultCellFormat = 15;
// The palette's entries, and the automatic colours of a pattern.
constexpr int FirstEntry = XlsPalette::FirstEntry, Entries = XlsPalette::Entries, AutomaticFore = 64, AutomaticBack = 65;

quint32 key(int row, int column)
{
    return quint32(row) << 8 | quint32(column & 0xFF);
}

// A cell that wants a look, where its record names its format.
struct LookedCell {
    int sheet = 0;
    QPoint at;
    qsizetype field = 0; // of its XF index in the stream
    int xf = 0;
    int look = 0;
};

// A look with its colours as the palette's entries.
struct PaletteLook {
    int pattern = 0, fore = AutomaticFore, back = AutomaticBack;
    bool centreAcross = false, approximate = false;
    int numberFormat = 0;
};

// Gives an XF's data (20 bytes at `at`) the look.
void giveLook(QByteArray& s, qsizetype at, const PaletteLook& look)
{
    if (look.centreAcross) {
        s[at + XfAlignment] = char((quint8(s[at + XfAlignment]) & ~0x07) | CentreAcross);
        s[at + XfUsed] = char(quint8(s[at + XfUsed]) | SetsAlignment);
    }
    if (look.numberFormat > 0) {
        put16(s, at + XfNumberFormat, quint16(look.numberFormat));
        s[at + XfUsed] = char(quint8(s[at + XfUsed]) | SetsNumberFormat);
    }
    if (look.pattern > 0) {
        put32(s, at + XfFillPattern, (u32At(s, at + XfFillPattern) & 0x03FFFFFF) | quint32(look.pattern) << 26);
        put16(s, at + XfFillColours,
              quint16((u16At(s, at + XfFillColours) & ~0x3FFF) | (look.fore & 0x7F) | (look.back & 0x7F) << 7));
        s[at + XfUsed] = char(quint8(s[at + XfUsed]) | SetsFill);
    }
}

} // namespace

int XlsCellFormats::PatternOf(QStringView name)
{
    static const char* const names[] = {"mediumGray",      "darkGray",      "lightGray",     "darkHorizontal",
                                        "darkVertical",    "darkDown",      "darkUp",        "darkGrid",
                                        "darkTrellis",     "lightHorizontal", "lightVertical", "lightDown",
                                        "lightUp",         "lightGrid",     "lightTrellis",  "gray125",
                                        "gray0625"};
    for (int i = 0; i < int(std::size(names)); ++i)
        if (name == QLatin1String(names[i]))
            return i + 2;
    return 0;
}

void XlsCellFormats::give(int sheet, int row, int column, const XlsCellLook& look)
{
    if (sheet < 0 || row < 0 || row > 0xFFFF || column < 0 || column > 0xFF)
        return; // no cell of the .xls: never given a look
    XlsCellLook merged = look;
    const auto wants = m_wants.constFind(sheet);
    if (const int given = wants == m_wants.constEnd() ? -1 : wants->value(key(row, column), -1); given >= 0) {
        merged = m_looks.at(given);
        if (look.pattern > 0 || look.centreAcross) {
            merged.pattern = look.pattern;
            merged.fore = look.fore;
            merged.back = look.back;
            merged.centreAcross = look.centreAcross;
        }
        if (look.builtInFormat > 0)
            merged.builtInFormat = look.builtInFormat;
    }
    qsizetype index = m_looks.indexOf(merged);
    if (index < 0) {
        index = m_looks.size();
        m_looks << merged;
    }
    m_wants[sheet].insert(key(row, column), int(index));
}

std::optional<QByteArray> XlsCellFormats::applyTo(const QByteArray& stream)
{
    m_error.clear();
    m_kept.clear();
    m_approximated.clear();
    QList<qsizetype> xfs;          // each XF's data
    QList<qsizetype> colourFields;  // each FONT's colour, and each window's gridlines
    qsizetype palette = -1;        // the first entry's colour
    int paletteEntries = 0;
    qsizetype formatsEnd = -1;     // the end of the last XF
    // Whether an entry of the palette that no format and no font uses is
    // free to be set: not when records the walk does not read may use it.
    bool entriesFree = true, extended = false;
    QList<LookedCell> looked;
    QHash<int, QSet<int>> xfLooks; // XF -> the looks its cells want
    QSet<int> otherUses{DefaultCellFormat}; // XFs shown by cells that want none
    int depth = 0, sheet = -2;
    bool ended = false;
    try {
        BiffRecords records(stream, 0);
        BiffRecord r;
        while (records.next(r)) {
            const qsizetype data = r.offset + 4;
            if (r.type == Bof) {
                // A chart's colours, embedded or a sheet of its own, are not read.
                if (depth++ > 0 || (r.size >= 4 && u16At(stream, data + 2) == ChartSubstream))
                    entriesFree = false;
                if (depth == 1)
                    ++sheet;
                continue;
            }
            if (r.type == Eof && depth > 0) {
                if (--depth == 0 && sheet < 0)
                    ended = true;
                continue;
            }
            if (depth != 1)
                continue;
            if (r.type == FilePass)
                throw BiffError("it is encrypted");
            if (r.type == Cf || r.type == Cf12 || r.type == Dxf || r.type == SheetExt)
                entriesFree = false;
            if (sheet < 0) {
                if (r.type == Xf) {
                    if (r.size < XfSize)
                        throw BiffError("a cell format's record is too short");
                    xfs << data;
                    formatsEnd = data + r.size;
                } else if (r.type == Font) {
                    if (r.size < 6)
                        throw BiffError("a font's record is too short");
                    colourFields << data + 4;
                } else if (r.type == Palette) {
                    if (r.size < 2 || r.size < 2 + 4 * u16At(stream, data))
                        throw BiffError("the palette's record is too short");
                    palette = data + 2;
                    paletteEntries = qMin(int(u16At(stream, data)), Entries);
                } else if (r.type == XfExt) {
                    extended = true;
                }
                continue;
            }
            const auto wants = m_wants.constFind(sheet);
            auto cell = [&](int row, int column, qsizetype field) {
                const int xf = u16At(stream, field);
                const int look = wants == m_wants.constEnd() || column > 0xFF ? -1 : wants->value(key(row, column), -1);
                if (look < 0) {
                    otherUses.insert(xf);
                    return;
                }
                looked.append({sheet, QPoint(column, row), field, xf, look});
                xfLooks[xf].insert(look);
            };
            switch (r.type) {
            case Number: case Rk: case LabelSst: case Label: case RString: case Blank: case Formula: case BoolErr:
                if (r.size < 6)
                    throw BiffError("a cell's record is too short");
                cell(u16At(stream, data), u16At(stream, data + 2), data + 4);
                break;
            case MulRk:
            case MulBlank: {
                const int width = r.type == MulRk ? 6 : 2;
                if (r.size < 6 || (r.size - 6) % width != 0)
                    throw BiffError("a row of cells has a broken length");
                const int row = u16At(stream, data), first = u16At(stream, data + 2);
                for (int i = 0; i < (r.size - 6) / width; ++i)
                    cell(row, first + i, data + 4 + qsizetype(i) * width);
                break;
            }
            case Row:
                if (r.size >= 16 && (u32At(stream, data + 12) & 0x80))
                    otherUses.insert(int(u32At(stream, data + 12) >> 16 & 0x0FFF));
                break;
            case ColInfo:
                if (r.size >= 8)
                    otherUses.insert(u16At(stream, data + 6));
                break;
            case Window2:
                if (r.size >= 8)
                    colourFields << data + 6;
                break;
            default:
                break;
            }
        }
        if (!ended)
            throw BiffError("its workbook records end before their end record");
        if (xfs.size() <= DefaultCellFormat)
            throw BiffError("it has fewer cell formats than the format's built-in ones");
        if (extended)
            throw BiffError("its cell formats have extensions that would override their fills");
        if (!m_wants.isEmpty()) {
            int last = 0;
            for (auto it = m_wants.cbegin(); it != m_wants.cend(); ++it)
                last = qMax(last, it.key());
            if (last > sheet)
                throw BiffError("it has fewer sheets than the workbook");
        }
    } catch (const BiffError& e) {
        m_error = QString::fromUtf8(e.what());
        return std::nullopt;
    }

    QByteArray out = stream;
    // The palette and the entries that formats and fonts use.
    XlsPalette::Colours colours = XlsPalette::Default;
    for (int i = 0; i < paletteEntries; ++i)
        colours[size_t(i)] = quint32(quint8(out[palette + 4 * i])) << 16 | quint32(quint8(out[palette + 4 * i + 1])) << 8
            | quint8(out[palette + 4 * i + 2]);
    QSet<int> used;
    for (qsizetype at : std::as_const(xfs)) {
        const quint32 borders = u32At(out, at + XfBorders), more = u32At(out, at + XfFillPattern);
        const quint16 fill = u16At(out, at + XfFillColours);
        used << int(borders >> 16 & 0x7F) << int(borders >> 23 & 0x7F) << int(more & 0x7F) << int(more >> 7 & 0x7F)
             << int(more >> 14 & 0x7F) << (fill & 0x7F) << (fill >> 7 & 0x7F);
    }
    for (qsizetype at : std::as_const(colourFields))
        used << u16At(out, at);
    // An entry a look wants as it is is not free to be set to another colour.
    QSet<quint32> wanted;
    for (const LookedCell& c : std::as_const(looked))
        for (const std::optional<quint32>& colour : {m_looks.at(c.look).fore, m_looks.at(c.look).back})
            if (colour)
                wanted.insert(*colour & 0xFFFFFF);
    auto entryOf = [&](const std::optional<quint32>& colour, int automatic, bool& approximate) {
        if (!colour)
            return automatic;
        const quint32 rgb = *colour & 0xFFFFFF;
        for (int i = 0; i < Entries; ++i)
            if (colours[size_t(i)] == rgb)
                return FirstEntry + i;
        if (entriesFree && palette >= 0)
            for (int i = 0; i < paletteEntries; ++i)
                if (!used.contains(FirstEntry + i) && !wanted.contains(colours[size_t(i)])) {
                    used.insert(FirstEntry + i);
                    colours[size_t(i)] = rgb;
                    out[palette + 4 * i] = char(rgb >> 16 & 0xFF);
                    out[palette + 4 * i + 1] = char(rgb >> 8 & 0xFF);
                    out[palette + 4 * i + 2] = char(rgb & 0xFF);
                    return FirstEntry + i;
                }
        approximate = true;
        return XlsPalette::Nearest(colours, rgb);
    };
    QHash<int, PaletteLook> looks; // only those that some cell with a record wants
    for (const LookedCell& c : std::as_const(looked))
        if (!looks.contains(c.look)) {
            const XlsCellLook& want = m_looks.at(c.look);
            PaletteLook look;
            look.pattern = want.pattern;
            look.centreAcross = want.centreAcross;
            look.numberFormat = want.builtInFormat;
            if (want.pattern > 0) {
                look.fore = entryOf(want.fore, AutomaticFore, look.approximate);
                look.back = entryOf(want.back, AutomaticBack, look.approximate);
            }
            looks.insert(c.look, look);
        }

    // Each format changed in place where all its cells want one look;
    // else copied, once per look.
    QHash<int, int> inPlace; // XF -> look
    QHash<QPair<int, int>, int> copies; // (XF, look) -> the copy's index
    QByteArray added;
    for (auto it = xfLooks.cbegin(); it != xfLooks.cend(); ++it) {
        const int xf = it.key();
        if (xf >= xfs.size() || (u16At(out, xfs.at(xf) + XfType) & IsStyle))
            continue; // not a cell format: its cells keep the office's look
        if (it->size() == 1 && !otherUses.contains(xf)) {
            const int look = *it->cbegin();
            giveLook(out, xfs.at(xf), looks.value(look));
            inPlace.insert(xf, look);
            continue;
        }
        for (int look : *it) {
            const int index = int(xfs.size()) + int(added.size() / (4 + XfSize));
            if (index >= MostFormats)
                break;
            QByteArray copy = out.mid(xfs.at(xf), XfSize);
            giveLook(copy, 0, looks.value(look));
            added += WholeRecord(Xf, copy);
            copies.insert({xf, look}, index);
        }
    }
    for (const LookedCell& c : std::as_const(looked)) {
        bool given = inPlace.contains(c.xf);
        if (const auto copy = copies.constFind({c.xf, c.look}); copy != copies.constEnd()) {
            put16(out, c.field, quint16(*copy));
            given = true;
        }
        if (!given)
            continue;
        m_kept[c.sheet].insert(c.at);
        if (looks.value(c.look).approximate)
            m_approximated[c.sheet].insert(c.at);
    }
    if (added.isEmpty())
        return out;
    std::optional<QByteArray> grown = WithRecordsInserted(out, {{formatsEnd, added}}, &m_error);
    if (!grown) {
        m_kept.clear();
        m_approximated.clear();
    }
    return grown;
}

bool XlsCellFormats::apply(XlsFile& file)
{
    notWritten();
    if (PatchWorkbookStream(file, *this, &m_error))
        return true;
    notWritten();
    return false;
}

void XlsCellFormats::notWritten()
{
    m_kept.clear();
    m_approximated.clear();
}
