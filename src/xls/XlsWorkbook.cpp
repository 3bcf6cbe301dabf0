/*
 * Reads a BIFF8 workbook into an XlsWorkbook: its sheets with their cells, merges, autofilter,
 * view and header and footer pictures, and its names, protection, palette and number formats. read
 * loads a file, fromBytes opens the compound container and takes its Workbook stream, and
 * fromStream runs parse, turning a BiffError or bad_alloc into m_error. parse reads the globals
 * first (shared strings, formats, XFs, SUPBOOK, EXTERNSHEET, NAME), resolves the names' sheets,
 * and then reads each sheet's substream with parseSheet in stream order. Each sheet's cells end up
 * sorted by row, then column, which the binary search in XlsSheet::cell relies on.
 */
#include "xls/XlsWorkbook.h"

#include "xls/BiffIds.h"
#include "xls/BiffRecords.h"
#include "xls/HeaderFooterDrawing.h"
#include "xls/CompoundFile.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {


// Cells at column 256 or beyond are dropped by `add`.
constexpr int GridColumns = 256;

// These read at a byte offset without bounds checks, so callers call `need` first with the highest
// offset they read.
quint16 u16(const BiffRecord& r, int at)
{
    return qFromLittleEndian<quint16>(r.data + at);
}
quint32 u32(const BiffRecord& r, int at)
{
    return qFromLittleEndian<quint32>(r.data + at);
}
// The eight bytes are taken as one little-endian 64-bit word and copied bit for bit into a double.
double f64(const uchar* p)
{
    const quint64 bits = qFromLittleEndian<quint64>(p);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

void need(const BiffRecord& r, int bytes)
{
    if (r.size < bytes)
        throw BiffError("a record is shorter than its content");
}

// An RK number: a 30-bit integer or the top 30 bits of a double, maybe
// divided by 100.
double rkValue(quint32 rk)
{
    // When bit 1 is set, the upper 30 bits are a signed integer, and the shift of the signed value
    // keeps its sign. Otherwise they are the top of a double whose low 34 bits are zero. Bit 0
    // divides the value by 100. For example, 0x192 gives 402 >> 2 = 100, and 0x193 gives 1.0.
    double v;
    if (rk & 2) {
        v = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 1) ? v / 100.0 : v;
}

// Index 0 gives an empty code, which counts as no date. The listed date and time codes are given
// in full, the East Asian date ranges all get one date code, and every other index gets "0", which
// dateFormatCode takes for no date.
QString builtInFormat(int index)
{
    switch (index) {
    case 0: return QString();
    case 14: return QStringLiteral("m/d/yy");
    case 15: return QStringLiteral("d-mmm-yy");
    case 16: return QStringLiteral("d-mmm");
    case 17: return QStringLiteral("mmm-yy");
    case 18: return QStringLiteral("h:mm AM/PM");
    case 19: return QStringLiteral("h:mm:ss AM/PM");
    case 20: return QStringLiteral("h:mm");
    case 21: return QStringLiteral("h:mm:ss");
    case 22: return QStringLiteral("m/d/yy h:mm");
    case 45: return QStringLiteral("mm:ss");
    case 46: return QStringLiteral("[h]:mm:ss");
    case 47: return QStringLiteral("mm:ss.0");
    default:
        // The East Asian date formats
        if ((index >= 27 && index <= 36) || (index >= 50 && index <= 58))
            return QStringLiteral("yyyy-mm-dd");
        return QStringLiteral("0");
    }
}

// Whether a number format shows a date or a time: a day, month, year,
// hour or second code outside quoted text, escapes and brackets (other
// than the elapsed-time ones: [h], [mm], [ss]).
bool dateFormatCode(const QString& code)
{
    if (code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        // Quoted text is skipped whole; a quote that is never closed makes the format count as no
        // date.
        if (c == QLatin1Char('"')) {
            const qsizetype end = code.indexOf(QLatin1Char('"'), i + 1);
            if (end < 0)
                return false;
            i = end;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            ++i;
        } else if (c == QLatin1Char('[')) {
            const qsizetype end = code.indexOf(QLatin1Char(']'), i + 1);
            if (end < 0)
                return false;
            const QString inner = code.mid(i + 1, end - i - 1).toLower();
            // A bracket holding one letter, h, m or s, repeated ([h], [mm], [ss]) is elapsed time
            // and so counts as a date. Other brackets, such as [Red], are skipped: "[Red]0.00" is
            // no date.
            if (!inner.isEmpty() && inner.count(inner.at(0)) == inner.size()
                && (inner.at(0) == QLatin1Char('h') || inner.at(0) == QLatin1Char('m') || inner.at(0) == QLatin1Char('s')))
                return true;
            i = end;
        } else {
            // For example, "0.00" is no date, while "yyyy-mm-dd" and "h:mm" are dates on their
            // first letter.
            switch (c.toLower().unicode()) {
            case 'd': case 'm': case 'y': case 'h': case 's':
                return true;
            default:
                break;
            }
        }
    }
    return false;
}

} // namespace

const XlsCell* XlsSheet::cell(int column, int row) const
{
    // The binary search over (row, column) only works because parseSheet leaves the cells sorted
    // with no place given twice.
    const auto it = std::lower_bound(cells.begin(), cells.end(), std::pair(row, column), [](const XlsCell& c, const auto& p) {
        return std::pair(c.row, c.column) < p;
    });
    return it != cells.end() && it->row == row && it->column == column ? &*it : nullptr;
}

XlsWorkbook XlsWorkbook::read(const QString& path)
{
    XlsWorkbook book;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        book.m_error = QStringLiteral("it cannot be opened (%1)").arg(file.errorString());
        return book;
    }
    // A stream of more than 2^31 - 1 bytes is refused before anything is read.
    if (file.size() > (qint64(1) << 31) - 1) {
        book.m_error = QStringLiteral("it is larger than a .xls file can be");
        return book;
    }
    const QByteArray data = file.readAll();
    // A short read is refused rather than parsed as a truncated stream.
    if (data.size() != file.size()) {
        book.m_error = QStringLiteral("it cannot be read whole");
        return book;
    }
    return fromBytes(data);
}

XlsWorkbook XlsWorkbook::fromBytes(const QByteArray& file)
{
    XlsWorkbook book;
    CompoundFile container;
    if (!container.open(file)) {
        book.m_error = container.error();
        return book;
    }
    const std::optional<QByteArray> stream = container.stream(QStringLiteral("Workbook"));
    if (!stream) {
        // A missing Workbook stream is reported as the container's own error if it has one, then
        // as an older format if a "Book" stream exists, and otherwise as no workbook.
        if (!container.error().isEmpty())
            book.m_error = container.error();
        else if (container.stream(QStringLiteral("Book")))
            book.m_error = QStringLiteral("it is written in an older .xls format than BIFF8");
        else
            book.m_error = QStringLiteral("it holds no workbook");
        return book;
    }
    return fromStream(*stream);
}

XlsWorkbook XlsWorkbook::fromStream(const QByteArray& stream)
{
    XlsWorkbook book;
    try {
        book.parse(stream);
    } catch (const BiffError& e) {
        book.m_error = QString::fromUtf8(e.what());
    } catch (const std::bad_alloc&) {
        book.m_error = QStringLiteral("it needs more memory than there is");
    }
    // After a failure, the sheets, names and protection are emptied, so a book with an error holds
    // none of them.
    if (!book.m_error.isEmpty()) {
        book.sheets.clear();
        book.names.clear();
        book.protection = {};
    }
    return book;
}

void XlsWorkbook::parse(const QByteArray& stream)
{
    BiffRecords records(stream, 0);
    BiffRecord r;
    // The first record must be a BOF whose two leading words match the BIFF8 globals; anything
    // else is refused.
    if (!records.next(r) || r.type != Biff::Bof)
        throw BiffError("its workbook stream does not begin as a workbook");
    need(r, 4);
    if (u16(r, 0) != 0x0600 || u16(r, 2) != 0x0005)
        throw BiffError("it is not a BIFF8 workbook");
    QList<qsizetype> offsets;
    QByteArray pictureGroup;
    bool ended = false;
    while (!ended && records.next(r)) {
        switch (r.type) {
        case Biff::HfPicture:
            // Only HFPicture records with bit 0x02 of byte 12 set are gathered here. Their data
            // past the first 14 bytes are joined into one drawing that BlipsOf counts.
            if (r.size > 14 && (r.data[12] & 0x02))
                pictureGroup.append(reinterpret_cast<const char*>(r.data) + 14, r.size - 14);
            break;
        case Biff::Eof:
            ended = true;
            break;
        case Biff::FilePass:
            throw BiffError("it is encrypted");
        case Biff::DateMode:
            need(r, 2);
            dates1904 = u16(r, 0) != 0;
            break;
        case Biff::Palette: {
            need(r, 2);
            // Entries past XlsPalette::Entries are ignored. Each entry's first three bytes are
            // packed with the first one highest, so bytes 12 34 56 give 0x123456.
            const int entries = std::min<int>(u16(r, 0), XlsPalette::Entries);
            need(r, 2 + 4 * entries);
            for (int i = 0; i < entries; ++i) {
                const uchar* c = r.data + 2 + 4 * i;
                palette[size_t(i)] = quint32(c[0]) << 16 | quint32(c[1]) << 8 | c[2];
            }
            break;
        }
        case Biff::BoundSheet: {
            QList<BiffRecord> parts{r};
            BiffReader reader(parts);
            // BOUNDSHEET holds the offset of the sheet's BOF, a state byte whose low two bits give
            // visibility (0 visible, 1 hidden, 2 or 3 very hidden), a kind byte and the name. The
            // offset is kept in `offsets`, at the same index as the sheet.
            const quint32 offset = reader.u32();
            const quint8 state = reader.u8();
            const quint8 type = reader.u8();
            XlsSheet sheet;
            sheet.visibility = (state & 3) == 0 ? XlsSheet::Visibility::Visible
                : (state & 3) == 1              ? XlsSheet::Visibility::Hidden
                                                : XlsSheet::Visibility::VeryHidden;
            using namespace Biff::BoundSheetLayout;
            sheet.type = type == WorksheetKind    ? XlsSheet::Type::Worksheet
                : type == MacroSheetKind          ? XlsSheet::Type::MacroSheet
                : type == ChartSheetKind          ? XlsSheet::Type::Chart
                : type == ModuleKind              ? XlsSheet::Type::VisualBasic
                                                  : XlsSheet::Type::Other;
            sheet.name = reader.unicodeString(true);
            sheets << sheet;
            offsets << qsizetype(offset);
            break;
        }
        case Biff::Sst: {
            QList<BiffRecord> parts{r};
            // The CONTINUE records that follow are gathered so that strings split across records
            // read whole. A second SST record replaces the list.
            parts += records.continues();
            BiffReader reader(parts);
            reader.u32(); // references
            const quint32 unique = reader.u32();
            m_strings.clear();
            for (quint32 i = 0; i < unique; ++i)
                m_strings << reader.unicodeString();
            break;
        }
        case Biff::Format: {
            QList<BiffRecord> parts{r};
            parts += records.continues();
            BiffReader reader(parts);
            const quint16 index = reader.u16();
            // When a format index is given twice, the later FORMAT record wins.
            m_formats.insert(index, reader.unicodeString());
            break;
        }
        case Biff::Xf:
            need(r, 4);
            // The list is indexed by XF number in the order the XFs are written, and holds each
            // XF's number-format index from its second word.
            m_xfFormats << u16(r, 2);
            break;
        case Biff::Font:
            ++m_fonts;
            break;
        case Biff::Protect:
            need(r, 2);
            protection.structure = u16(r, 0) != 0;
            break;
        case Biff::WindowProtect:
            need(r, 2);
            protection.windows = u16(r, 0) != 0;
            break;
        case Biff::Password:
            need(r, 2);
            protection.passwordHash = u16(r, 0);
            break;
        case Biff::SupBook:
            need(r, 4);
            // There is one entry per SUPBOOK, in order: 1 when it stands for this workbook.
            // EXTERNSHEET entries refer to these positions.
            m_supBookInternal << int(u16(r, 2) == Biff::SupBookSelf);
            break;
        case Biff::ExternSheet: {
            QList<BiffRecord> parts{r};
            parts += records.continues();
            readExternSheets(parts);
            break;
        }
        case Biff::Name: {
            QList<BiffRecord> parts{r};
            parts += records.continues();
            readName(parts);
            break;
        }
        default:
            break;
        }
    }
    if (!ended)
        throw BiffError("its workbook records end before their end record");
    // Both of these need every globals record read first: the picture count and the SUPBOOK and
    // EXTERNSHEET lists.
    m_headerFooterBlips = HeaderFooterDrawing::BlipsOf(pictureGroup);
    resolveNameSheets();
    // Each sheet's records are read once: sheets that overlap (a damaged or
    // hostile file) would make the time and memory grow with their number.
    QList<qsizetype> order;
    // Only worksheets, macro sheets and chart sheets are read; the others keep no cells and no
    // view.
    for (qsizetype i = 0; i < sheets.size(); ++i)
        if (sheets.at(i).type == XlsSheet::Type::Worksheet || sheets.at(i).type == XlsSheet::Type::MacroSheet
            || sheets.at(i).type == XlsSheet::Type::Chart)
            order << i;
    // Each sheet must begin at or after the point where the one before it in the stream ended. For
    // example, sheets at 1000 and 1500 fail when the first one ends at 1600.
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return offsets.at(a) < offsets.at(b); });
    qsizetype end = 0;
    for (qsizetype i : std::as_const(order)) {
        if (offsets.at(i) < end)
            throw BiffError("two sheets share their records");
        end = parseSheet(stream, offsets.at(i), sheets[i]);
    }
}

qsizetype XlsWorkbook::parseSheet(const QByteArray& stream, qsizetype offset, XlsSheet& sheet)
{
    BiffRecords records(stream, offset);
    BiffRecord r;
    if (!records.next(r) || r.type != Biff::Bof)
        throw BiffError("a sheet does not begin where the workbook says");
    need(r, 4);
    if (u16(r, 0) != 0x0600)
        throw BiffError("a sheet is not written in BIFF8");
    int depth = 1;         // embedded charts are streams of their own within the sheet's
    QByteArray pictures;   // the sheet's header and footer pictures' drawing
    // A sheet's own HFPicture records are those with bit 0x01 of byte 12 set.
    const auto seePictures = [&](const BiffRecord& p) {
        if (p.size > 14 && (p.data[12] & 0x01))
            pictures.append(reinterpret_cast<const char*>(p.data) + 14, p.size - 14);
    };
    const auto keepPictures = [&]() {
        // A picture is kept only when its picture number lies between 1 and the number of pictures
        // the globals hold.
        const QMap<QString, int> shown = HeaderFooterDrawing::PicturesOf(pictures);
        for (auto it = shown.cbegin(); it != shown.cend(); ++it)
            if (it.value() >= 1 && it.value() <= m_headerFooterBlips)
                sheet.headerFooterPictures << it.key();
    };
    // A chart sheet's records are its chart's, which hold no cells of the
    // sheet (the values of its series are the chart's own): only its
    // window is read.
    if (sheet.type == XlsSheet::Type::Chart) {
        while (depth > 0) {
            if (!records.next(r))
                throw BiffError("a sheet ends before its end record");
            if (r.type == Biff::Bof)
                ++depth;
            else if (r.type == Biff::Eof)
                --depth;
            else if (depth == 1 && r.type == Biff::HfPicture)
                seePictures(r);
            else if (depth == 1)
                parseViewRecord(r, sheet.view);
        }
        keepPictures();
        return records.position();
    }
    qsizetype pendingString = -1; // the formula whose text result comes next
    auto add = [&](int row, int column, quint16 xf, XlsCell::Kind kind, double number, QString text = {},
                   bool formula = false) {
        if (column >= GridColumns)
            return;
        XlsCell c;
        c.row = row;
        // Only a cell that lies within the grid columns is kept.
        c.column = column;
        c.xf = xf;
        c.kind = kind;
        c.number = number;
        c.text = std::move(text);
        c.formula = formula;
        sheet.cells.push_back(std::move(c));
    };
    int conditionsDue = 0;
    while (depth > 0) {
        if (!records.next(r))
            throw BiffError("a sheet ends before its end record");
        if (r.type == Biff::Bof) {
            ++depth;
            continue;
        }
        if (r.type == Biff::Eof) {
            --depth;
            continue;
        }
        if (depth > 1)
            continue;
        // Between a FORMULA with a text result and its STRING, only the records listed here may
        // stand.
        if (pendingString >= 0 && r.type != Biff::String && r.type != Biff::ShrFmla && r.type != Biff::Array
            && r.type != Biff::Table && r.type != Biff::Continue)
            throw BiffError("a formula's text result is missing");
        // A conditional format's conditions follow it, as many as it says,
        // each with its whole header: readers refuse a file otherwise.
        if (conditionsDue > 0 && r.type != Biff::Cf)
            throw BiffError("a conditional format holds fewer conditions than it says");
        // View records are taken first, and they never count as cells.
        if (parseViewRecord(r, sheet.view))
            continue;
        switch (r.type) {
        case Biff::HfPicture:
            seePictures(r);
            break;
        case Biff::CondFmt:
            need(r, 2);
            // The first word of CONDFMT is the number of CF records that must follow it directly;
            // each CF record counts it down.
            conditionsDue = u16(r, 0);
            break;
        case Biff::Cf:
            if (conditionsDue-- <= 0)
                throw BiffError("a condition stands outside a conditional format");
            need(r, 12);
            break;
        case Biff::Number:
            need(r, 14);
            add(u16(r, 0), u16(r, 2), u16(r, 4), XlsCell::Kind::Number, f64(r.data + 6));
            break;
        case Biff::Rk:
            need(r, 10);
            add(u16(r, 0), u16(r, 2), u16(r, 4), XlsCell::Kind::Number, rkValue(u32(r, 6)));
            break;
        case Biff::MulRk: {
            need(r, 6);
            // MULRK holds a row, a first column, six bytes per cell (XF and RK), and the last
            // column. For example, three cells take 4 + 18 + 2 = 24 bytes: (24 - 6) / 6 = 3, and
            // the last column must be first + 2.
            if ((r.size - 6) % 6 != 0)
                throw BiffError("a record of numbers has a broken length");
            const int count = (r.size - 6) / 6;
            const int row = u16(r, 0), first = u16(r, 2);
            if (u16(r, r.size - 2) != first + count - 1)
                throw BiffError("a record of numbers does not end where it says");
            for (int i = 0; i < count; ++i)
                add(row, first + i, u16(r, 4 + 6 * i), XlsCell::Kind::Number, rkValue(u32(r, 6 + 6 * i)));
            break;
        }
        case Biff::LabelSst: {
            need(r, 10);
            const quint32 index = u32(r, 6);
            // A string index past the shared string table is refused.
            if (index >= quint32(m_strings.size()))
                throw BiffError("a cell refers to a shared string that does not exist");
            add(u16(r, 0), u16(r, 2), u16(r, 4), XlsCell::Kind::Text, 0, m_strings.at(qsizetype(index)));
            break;
        }
        case Biff::Label: {
            QList<BiffRecord> parts{r};
            parts += records.continues();
            BiffReader reader(parts);
            const int row = reader.u16(), column = reader.u16();
            const quint16 xf = reader.u16();
            add(row, column, xf, XlsCell::Kind::Text, 0, reader.unicodeString());
            break;
        }
        case Biff::BoolErr: {
            need(r, 8);
            // The value byte is kept as the number: 0 or 1 for a boolean, and the error code for
            // an error.
            const bool error = r.data[7] != 0;
            add(u16(r, 0), u16(r, 2), u16(r, 4), error ? XlsCell::Kind::Error : XlsCell::Kind::Boolean,
                double(r.data[6]));
            break;
        }
        case Biff::Formula: {
            need(r, 20);
            const int row = u16(r, 0), column = u16(r, 2);
            const quint16 xf = u16(r, 4);
            const uchar* result = r.data + 6;
            // The result takes eight bytes. When its last two are not 0xFFFF, it is a double.
            // Otherwise its first byte gives the kind (0 text, 1 boolean, 2 error, 3 empty text),
            // and the value of a boolean or error sits in byte 2.
            if (qFromLittleEndian<quint16>(result + 6) != 0xFFFF) {
                add(row, column, xf, XlsCell::Kind::Number, f64(result), {}, true);
                break;
            }
            switch (result[0]) {
            case 0: // the text follows in a STRING record
                add(row, column, xf, XlsCell::Kind::Text, 0, {}, true);
                // pendingString is set only when `add` kept the cell, because it indexes the last
                // cell added.
                if (column < GridColumns)
                    pendingString = qsizetype(sheet.cells.size()) - 1;
                break;
            case 1:
                add(row, column, xf, XlsCell::Kind::Boolean, result[2] ? 1 : 0, {}, true);
                break;
            case 2:
                add(row, column, xf, XlsCell::Kind::Error, result[2], {}, true);
                break;
            case 3:
                add(row, column, xf, XlsCell::Kind::EmptyText, 0, {}, true);
                break;
            default:
                throw BiffError("a formula's result is of no known kind");
            }
            break;
        }
        case Biff::String: {
            QList<BiffRecord> parts{r};
            parts += records.continues();
            // Its CONTINUE records are taken even when no formula waits for the string, so they
            // are not read as records of their own.
            if (pendingString < 0)
                break; // a string of no formula of ours: nothing reads it
            BiffReader reader(parts);
            sheet.cells[size_t(pendingString)].text = reader.unicodeString();
            pendingString = -1;
            break;
        }
        case Biff::MergedCells: {
            need(r, 2);
            const int count = u16(r, 0);
            // Each range takes eight bytes: first row, last row, first column and last column,
            // kept as a QRect with columns on x.
            if (2 + 8 * count > r.size)
                throw BiffError("a record of merged ranges is shorter than its count");
            for (int i = 0; i < count; ++i) {
                const int r0 = u16(r, 2 + 8 * i), r1 = u16(r, 4 + 8 * i);
                const int c0 = u16(r, 6 + 8 * i), c1 = u16(r, 8 + 8 * i);
                if (r1 < r0 || c1 < c0)
                    throw BiffError("a merged range ends before it begins");
                sheet.merges << QRect(QPoint(c0, r0), QPoint(c1, r1));
            }
            break;
        }
        case Biff::AutoFilterInfo:
            need(r, 2);
            sheet.autoFilter.buttons = u16(r, 0);
            break;
        case Biff::FilterMode:
            sheet.autoFilter.filtered = true;
            break;
        case Biff::AutoFilter:
            need(r, 4);
            sheet.autoFilter.criteriaColumns << u16(r, 0);
            break;
        case Biff::Dimensions:
            need(r, 12);
            // Row bounds are clamped to 65536; rowsEnd and columnsEnd are taken as written.
            sheet.firstRow = int(qMin<quint32>(u32(r, 0), 65536));
            sheet.rowsEnd = int(qMin<quint32>(u32(r, 4), 65536));
            sheet.firstColumn = u16(r, 8);
            sheet.columnsEnd = u16(r, 10);
            break;
        default:
            break;
        }
    }
    if (pendingString >= 0)
        throw BiffError("a formula's text result is missing");
    keepPictures();
    // By row, then column; where a place was written twice, the last counts.
    // A writer writes them so: then there is nothing to do.
    const auto before = [](const XlsCell& a, const XlsCell& b) {
        return std::pair(a.row, a.column) < std::pair(b.row, b.column);
    };
    const auto notAfter = [](const XlsCell& a, const XlsCell& b) {
        return std::pair(a.row, a.column) >= std::pair(b.row, b.column);
    };
    // When every cell already comes strictly after the one before it, sorting is skipped.
    if (std::adjacent_find(sheet.cells.begin(), sheet.cells.end(), notAfter) == sheet.cells.end())
        return records.position();
    // The sort is stable, so cells written to the same place keep their order, and the later one
    // replaces the earlier. For example, (2,1)a, (1,5), (2,1)b gives (1,5) and (2,1)b.
    std::stable_sort(sheet.cells.begin(), sheet.cells.end(), before);
    std::vector<XlsCell> unique;
    unique.reserve(sheet.cells.size());
    for (XlsCell& c : sheet.cells) {
        if (!unique.empty() && unique.back().row == c.row && unique.back().column == c.column)
            unique.back() = std::move(c);
        else
            unique.push_back(std::move(c));
    }
    sheet.cells = std::move(unique);
    return records.position();
}

bool XlsWorkbook::parseViewRecord(const BiffRecord& r, XlsSheetView& view)
{
    switch (r.type) {
    case Biff::Window2: {
        // A chart sheet's is 10 bytes long, a worksheet's 18; only the
        // first of a sheet counts.
        need(r, 10);
        // A later WINDOW2 is still consumed, returning true, so it never reaches the cell switch.
        if (view.window)
            return true;
        // The flag bits are read as masks: grid 0x0002, headers 0x0004, frozen 0x0008, zeros
        // 0x0010, selected 0x0200, displayed 0x0400, and page break preview 0x0800. The two zooms
        // are read only from a record of at least 14 bytes.
        const quint16 flags = u16(r, 0);
        view.window = true;
        view.showGrid = flags & 0x0002;
        view.showHeaders = flags & 0x0004;
        view.frozen = flags & 0x0008;
        view.showZeros = flags & 0x0010;
        view.selected = flags & 0x0200;
        view.displayed = flags & 0x0400;
        view.pageBreakPreview = flags & 0x0800;
        view.topRow = u16(r, 2);
        view.leftColumn = u16(r, 4);
        if (r.size >= 14) {
            view.pageBreakZoom = u16(r, 10);
            view.normalZoom = u16(r, 12);
        }
        return true;
    }
    case Biff::Scl: {
        need(r, 4);
        const int numerator = u16(r, 0), denominator = u16(r, 2);
        // A zoom of no size is none: the window's own counts.
        view.zoom = denominator ? (numerator * 100 + denominator / 2) / denominator : 0;
        return true;
    }
    case Biff::Pane:
        // The byte naming the active pane lies within the nine bytes needed, but it is not kept.
        need(r, 9);
        view.pane = true;
        view.paneX = u16(r, 0);
        view.paneY = u16(r, 2);
        view.paneTopRow = u16(r, 4);
        view.paneLeftColumn = u16(r, 6);
        return true;
    default:
        return false;
    }
}

// The zoom of the view shown is the SCL record's; without one a reader
// shows 100 % (the window record's zooms are those kept for switching to
// the other view).
int XlsSheetView::shownZoom() const
{
    return zoom > 0 ? zoom : 100;
}

// EXTERNSHEET: the sheets that 3-D references name, each by its SUPBOOK
// and its first sheet there.
void XlsWorkbook::readExternSheets(const QList<BiffRecord>& parts)
{
    BiffReader reader(parts);
    // Each entry takes six bytes, and a later EXTERNSHEET replaces the list.
    const int count = reader.u16();
    m_externSheets.clear();
    for (int i = 0; i < count; ++i) {
        const int book = reader.u16();
        const int first = reader.u16();
        reader.u16(); // the last sheet: a name of ours spans one
        m_externSheets.append({book, first});
    }
}

// NAME: its flags, the length of its name and of its formula, the sheet it
// belongs to, the name (one byte, its code, for a built-in one), and the
// formula, whose 3-D references and areas are kept; any other token ends
// the reading of the formula, which then counts as no list of areas.
void XlsWorkbook::readName(const QList<BiffRecord>& parts)
{
    BiffReader reader(parts);
    // The order of reads follows the NAME header field by field, whether or not a value is kept.
    const quint16 flags = reader.u16();
    reader.u8(); // the keyboard shortcut
    const quint8 length = reader.u8();
    const quint16 formulaSize = reader.u16();
    reader.u16();
    const quint16 sheet = reader.u16();
    reader.skip(4); // the lengths of texts no NAME of ours has
    XlsName name;
    name.hidden = (flags & 0x0001) != 0;
    // The sheet word is 1-based, so 0 gives -1 for a name that belongs to the whole workbook.
    name.sheet = int(sheet) - 1;
    const bool wide = (reader.u8() & 0x01) != 0;
    const QString text = reader.chars(length, wide);
    // A built-in name keeps only its first character as its code; an empty one gets 0.
    if (flags & 0x0020)
        name.builtIn = text.isEmpty() ? 0 : text.at(0).unicode();
    else
        name.name = text;
    int left = formulaSize;
    bool list = formulaSize > 0;
    // `take` counts down the formula's bytes and throws when a token claims more bytes than
    // remain.
    auto take = [&](int bytes) {
        if (left < bytes)
            throw BiffError("a name's formula is shorter than its tokens");
        left -= bytes;
    };
    while (left > 0 && list) {
        take(1);
        const quint8 token = reader.u8();
        switch (token) {
        case 0x3B: case 0x5B: case 0x7B: { // an area on a sheet
            take(10);
            XlsName::Area area;
            area.sheet = reader.u16(); // its EXTERNSHEET index until all are read
            const int r1 = reader.u16(), r2 = reader.u16();
            // Only the low byte of each column word is the column. The corners are ordered, so an
            // area written in reverse still gives a proper rectangle.
            const int c1 = reader.u16() & 0x00FF, c2 = reader.u16() & 0x00FF;
            area.cells = QRect(QPoint(qMin(c1, c2), qMin(r1, r2)), QPoint(qMax(c1, c2), qMax(r1, r2)));
            name.areas << area;
            break;
        }
        case 0x3A: case 0x5A: case 0x7A: { // a cell on a sheet
            take(6);
            XlsName::Area area;
            area.sheet = reader.u16();
            const int r = reader.u16(), c = reader.u16() & 0x00FF;
            area.cells = QRect(c, r, 1, 1);
            name.areas << area;
            break;
        }
        case 0x10: // the union of what stands before
            break;
        case 0x29: case 0x49: case 0x69: // the size of a list of references that follows
            take(2);
            reader.u16();
            break;
        case 0x1C: // an error constant: the whole formula where it is all of it
            take(1);
            // The error code is kept only when the formula is this token and its code alone;
            // either way, the formula is no list of areas.
            if (formulaSize == 2)
                name.error = reader.u8();
            list = false;
            break;
        default:
            list = false;
            break;
        }
    }
    // A formula broken off by any other token yields no areas at all, not just the ones before it.
    if (!list)
        name.areas.clear();
    else
        reader.skip(quint64(left));
    names << name;
}

void XlsWorkbook::resolveNameSheets()
{
    for (XlsName& name : names)
        for (XlsName::Area& area : name.areas) {
            const int index = area.sheet;
            // This turns an EXTERNSHEET index into a sheet index. It is -1 when the index is past
            // the list, when its SUPBOOK is not this workbook, or when the sheet does not exist.
            area.sheet = -1;
            if (index < 0 || index >= m_externSheets.size())
                continue;
            const auto [book, first] = m_externSheets.at(index);
            if (book >= 0 && book < m_supBookInternal.size() && m_supBookInternal.at(book) && first < sheets.size())
                area.sheet = first;
        }
}

const XlsName* XlsWorkbook::builtInName(int sheet, XlsName::BuiltIn kind) const
{
    // The first matching name is returned.
    for (const XlsName& name : names)
        if (name.builtIn == kind && name.sheet == sheet)
            return &name;
    return nullptr;
}

QString XlsWorkbook::formatCode(quint16 xf) const
{
    if (xf >= m_xfFormats.size())
        return QString();
    // A FORMAT record for the index wins over the built-in code of the same index.
    const int index = m_xfFormats.at(xf);
    const auto custom = m_formats.constFind(index);
    return custom != m_formats.constEnd() ? *custom : builtInFormat(index);
}

bool XlsWorkbook::isDate(const XlsCell& cell) const
{
    if (cell.kind != XlsCell::Kind::Number || cell.xf >= m_xfFormats.size())
        return false;
    const int index = m_xfFormats.at(cell.xf);
    // Results are cached per format index, so each format's code is scanned once; only number
    // cells can be dates.
    const auto known = m_dateFormats.constFind(index);
    if (known != m_dateFormats.constEnd())
        return *known;
    const bool date = dateFormatCode(formatCode(cell.xf));
    m_dateFormats.insert(index, date);
    return date;
}

int XlsWorkbook::errorCode(const QString& text)
{
    // The lookup runs backwards through errorText over its seven codes, so any other text gives
    // -1.
    for (int code : {0x00, 0x07, 0x0F, 0x17, 0x1D, 0x24, 0x2A})
        if (errorText(code) == text)
            return code;
    return -1;
}

QString XlsWorkbook::errorText(int code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    case 0x2A: return QStringLiteral("#N/A");
    default: return QString();
    }
}
