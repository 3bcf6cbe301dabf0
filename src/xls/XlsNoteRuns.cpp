#include "xls/XlsNoteRuns.h"

#include "xls/BiffIds.h"
#include "xls/BiffRecords.h"
#include "xls/LittleEndian.h"
#include "xls/RecordInsertion.h"
#include "xls/XlsFile.h"
#include "xls/XlsPalette.h"

#include <algorithm>
#include <cmath>

namespace {

using Look = XlsNoteRuns::Look;

using Biff::Font, Biff::Palette, Biff::Obj, Biff::Txo, Biff::Continue, Biff::Eof;
constexpr int MostFonts = 510;   // FONT records a workbook may have
constexpr int RunSize = 8;       // a run of a text object: its first character, its font, 4 bytes unused
constexpr quint16 AutomaticColour = 0x7FFF;

// A text object as the file holds it: the TXO, its text's CONTINUE
// records, then its runs' CONTINUE records, one block of records.
struct TextObject {
    int object = -1;              // the identifier of the OBJ before it
    qsizetype start = 0, end = 0; // the block, from the TXO's header to the end of its last CONTINUE
    QByteArray txo;               // the TXO's data
    QByteArray textRecords;       // its text's CONTINUE records, whole
    QString text;
    bool whole = false;           // its text and runs were read as they say
};

// The default font's name and size (FONT 0), for what a look leaves unsaid.
struct DefaultFont {
    QString name;
    int height = 200; // twips
};

QByteArray fontRecord(const Look& look, const DefaultFont& base, const XlsPalette::Colours& palette, quint8 charset)
{
    QByteArray head(FontRecordHead, '\0');
    const int height = look.size > 0 ? int(std::lround(look.size * 20)) : base.height;
    put16(head, 0, quint16(qBound(20, height, 8191)));
    put16(head, 2, quint16((look.italic ? 0x02 : 0) | (look.strike ? 0x08 : 0)));
    put16(head, 4, look.colour ? quint16(XlsPalette::Nearest(palette, *look.colour & 0xFFFFFF)) : AutomaticColour);
    put16(head, 6, look.bold ? 700 : 400);
    head[10] = char(look.underline ? 1 : 0);
    head[12] = char(charset);
    return FontRecord(head, look.font.isEmpty() ? base.name : look.font);
}

// Reads a text object's CONTINUE records, from `records` on; false when
// they are not as its TXO says.
bool readText(SheetRecordWalk& records, BiffRecord& r, TextObject& t, const QByteArray& stream)
{
    const int count = u16At(t.txo, 10), runBytes = u16At(t.txo, 12);
    while (t.text.size() < count) {
        if (!records.next(r) || r.type != Continue || r.size < 1)
            return false;
        const bool wide = r.data[0] & 0x01;
        const int chars = wide ? (r.size - 1) / 2 : r.size - 1;
        for (int i = 0; i < chars && t.text.size() < count; ++i)
            t.text += wide ? QChar(qFromLittleEndian<quint16>(r.data + 1 + 2 * i)) : QChar(r.data[1 + i]);
        t.textRecords += stream.mid(r.offset, 4 + r.size);
        t.end = r.offset + 4 + r.size;
    }
    for (int read = 0; read < runBytes; read += r.size) {
        if (!records.next(r) || r.type != Continue || r.size == 0)
            return false;
        t.end = r.offset + 4 + r.size;
    }
    return true;
}

} // namespace

void XlsNoteRuns::give(int sheet, int row, int column, const QString& text, const QList<Run>& runs)
{
    if (sheet >= 0 && !runs.isEmpty() && !text.isEmpty())
        m_notes[sheet].insert(QPoint(column, row), {text, runs});
}

QList<QPoint> XlsNoteRuns::notGiven(int sheet) const
{
    QList<QPoint> out;
    const QList<QPoint> given = m_givenCells.value(sheet);
    const QHash<QPoint, Note> wanted = m_notes.value(sheet);
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
        if (!given.contains(it.key()))
            out << it.key();
    std::sort(out.begin(), out.end(), [](QPoint a, QPoint b) { return std::pair(a.y(), a.x()) < std::pair(b.y(), b.x()); });
    return out;
}

std::optional<QByteArray> XlsNoteRuns::applyTo(const QByteArray& stream)
{
    m_given = 0;
    m_givenCells.clear();
    int fonts = 0;
    qsizetype fontsEnd = -1;
    DefaultFont base;
    quint8 charset = 1;
    XlsPalette::Colours palette = XlsPalette::Default;
    QHash<int, QList<TextObject>> texts;            // by sheet
    QHash<int, QHash<int, QPoint>> notes;           // by sheet: object -> cell
    try {
        SheetRecordWalk records(stream);
        BiffRecord r;
        int object = -1;
        while (records.next(r)) {
            const int sheet = records.sheet();
            if (records.depth() != 1)
                continue;
            if (sheet < 0) {
                if (r.type == Font) {
                    if (fonts == 0) {
                        const std::optional<QString> name = FontRecordName(r);
                        if (!name)
                            throw BiffError("the default font cannot be read");
                        base = {*name, u16At(stream, r.offset + 4)};
                        charset = r.data[12];
                    }
                    ++fonts;
                    fontsEnd = r.offset + 4 + r.size;
                } else if (r.type == Palette && r.size >= 2) {
                    const int entries = qMin<int>(u16At(stream, r.offset + 4), XlsPalette::Entries);
                    for (int i = 0; i < entries && 2 + 4 * i + 3 <= r.size; ++i)
                        palette[size_t(i)] = quint32(r.data[2 + 4 * i]) << 16 | quint32(r.data[3 + 4 * i]) << 8
                            | r.data[4 + 4 * i];
                }
                continue;
            }
            if (!m_notes.contains(sheet))
                continue;
            if (r.type == Obj) {
                // Its common part comes first: kind 0x15, its size, the object's kind, its identifier.
                object = (r.size >= 8 && u16At(stream, r.offset + 4) == 0x15) ? u16At(stream, r.offset + 10) : -1;
            } else if (r.type == Txo && r.size >= 14) {
                TextObject t;
                t.object = object;
                t.start = r.offset;
                t.end = r.offset + 4 + r.size;
                t.txo = stream.mid(r.offset + 4, r.size);
                t.whole = readText(records, r, t, stream);
                if (t.whole)
                    texts[sheet].append(t);
                object = -1;
            } else if (r.type == Biff::Note && r.size >= 8) {
                notes[sheet].insert(u16At(stream, r.offset + 10),
                                    QPoint(u16At(stream, r.offset + 6), u16At(stream, r.offset + 4)));
            } else if (r.type == Eof) {
                object = -1;
            }
        }
    } catch (const BiffError& e) {
        m_error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
    if (fonts < 4 || fontsEnd < 0) {
        m_error = QStringLiteral("the workbook's fonts are not as a writer writes them");
        return std::nullopt;
    }

    // Each look once, as a font added after the workbook's own (whose
    // indexes skip 4).
    QList<Look> looks;
    QList<RecordInsertion> changes;
    for (auto sheet = texts.cbegin(); sheet != texts.cend(); ++sheet) {
        const QHash<QPoint, Note> wanted = m_notes.value(sheet.key());
        const QHash<int, QPoint> cells = notes.value(sheet.key());
        for (const TextObject& t : *sheet) {
            const auto cell = cells.constFind(t.object);
            if (cell == cells.cend())
                continue;
            const auto note = wanted.constFind(*cell);
            if (note == wanted.cend() || note->text != t.text)
                continue;
            QByteArray runs;
            int lastFont = -1;
            for (const Run& run : note->runs) {
                if (run.start < 0 || run.start >= t.text.size() || (runs.isEmpty() && run.start != 0))
                    break;
                qsizetype index = looks.indexOf(run.look);
                if (index < 0) {
                    index = looks.size();
                    looks.append(run.look);
                }
                const int font = fonts + 1 + int(index);
                if (font == lastFont)
                    continue;
                QByteArray entry(RunSize, '\0');
                put16(entry, 0, quint16(run.start));
                put16(entry, 2, quint16(font));
                runs += entry;
                lastFont = font;
            }
            QByteArray end(RunSize, '\0');
            put16(end, 0, quint16(t.text.size()));
            runs += end;
            if (runs.size() > Biff::MostRecordData || runs.size() < 2 * RunSize)
                continue;
            QByteArray txo = t.txo;
            put16(txo, 12, quint16(runs.size()));
            changes.append({t.start, WholeRecord(Txo, txo) + t.textRecords + WholeRecord(Continue, runs), t.end - t.start});
            ++m_given;
            m_givenCells[sheet.key()] << *cell;
        }
    }
    if (changes.isEmpty())
        return stream;
    if (fonts + looks.size() > MostFonts) {
        m_given = 0;
        m_givenCells.clear();
        m_error = QStringLiteral("the workbook has no room for more fonts");
        return std::nullopt;
    }
    QByteArray added;
    for (const Look& look : std::as_const(looks))
        added += fontRecord(look, base, palette, charset);
    changes.append({fontsEnd, added, 0});
    std::optional<QByteArray> out = WithRecordsInserted(stream, changes, &m_error);
    if (!out) {
        m_given = 0;
        m_givenCells.clear();
    }
    return out;
}

bool XlsNoteRuns::apply(XlsFile& file)
{
    if (PatchWorkbookStream(file, *this, &m_error))
        return true;
    notWritten();
    return false;
}

void XlsNoteRuns::notWritten()
{
    m_given = 0;
    m_givenCells.clear();
}
