#include "xls/XlsHeaderFooter.h"

#include "xls/BiffIds.h"
#include "xls/BiffRecords.h"
#include "xls/LittleEndian.h"
#include "xls/RecordInsertion.h"
#include "xls/XlsFile.h"

#include <QList>

#include <utility>

namespace {

using Biff::Header, Biff::Footer, Biff::Setup, Biff::PrintSize, Biff::HeaderFooter;

// A HEADER or FOOTER record's text: none for an empty record; nothing when
// it cannot be read as one.
std::optional<QString> textOf(const BiffRecord& r)
{
    if (r.size == 0)
        return QString();
    if (r.size < 3)
        return std::nullopt;
    const int count = qFromLittleEndian<quint16>(r.data);
    const bool wide = r.data[2] & 0x01;
    if ((r.data[2] & ~0x01) != 0 || 3 + count * (wide ? 2 : 1) > r.size)
        return std::nullopt;
    QString text;
    for (int i = 0; i < count; ++i)
        text += wide ? QChar(qFromLittleEndian<quint16>(r.data + 3 + 2 * i)) : QChar(r.data[3 + i]);
    return text;
}

QByteArray textRecord(quint16 type, const QString& text)
{
    if (text.isEmpty())
        return WholeRecord(type, {});
    QByteArray data(3, '\0');
    put16(data, 0, quint16(text.size()));
    data[2] = 1;
    for (QChar c : text) {
        const quint16 u = c.unicode();
        data.append(char(u & 0xFF)).append(char(u >> 8));
    }
    return WholeRecord(type, data);
}

// A HEADERFOOTER record: its future record's header, the sheet's view (none:
// the sheet itself), the flags, the four texts' lengths, then each text
// that is not empty, as a string with a count of its own.
QByteArray otherPagesRecord(const XlsHeaderFooter::OtherPages& p)
{
    QByteArray data(12 + 16 + 2 + 8, '\0');
    put16(data, 0, HeaderFooter);
    put16(data, 28, quint16((p.differentOddEven ? 0x01 : 0) | (p.differentFirst ? 0x02 : 0) | (p.scaleWithDoc ? 0x04 : 0)
                            | (p.alignWithMargins ? 0x08 : 0)));
    const QString texts[] = {p.differentOddEven ? XlsHeaderFooter::AsXlsText(p.evenHeader) : QString(),
                             p.differentOddEven ? XlsHeaderFooter::AsXlsText(p.evenFooter) : QString(),
                             p.differentFirst ? XlsHeaderFooter::AsXlsText(p.firstHeader) : QString(),
                             p.differentFirst ? XlsHeaderFooter::AsXlsText(p.firstFooter) : QString()};
    for (int i = 0; i < 4; ++i) {
        put16(data, 30 + 2 * i, quint16(texts[i].size()));
        if (texts[i].isEmpty())
            continue;
        // A string with its own count, then a byte of flags: two bytes wide.
        data.append(char(texts[i].size() & 0xFF)).append(char(texts[i].size() >> 8)).append(char(1));
        for (QChar c : texts[i])
            data.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    }
    return WholeRecord(HeaderFooter, data);
}

} // namespace

void XlsHeaderFooter::setOtherPages(int sheet, const OtherPages& pages)
{
    if (sheet >= 0 && (pages.differentOddEven || pages.differentFirst))
        m_otherPages.insert(sheet, pages);
}

QString XlsHeaderFooter::WithoutPictures(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size()) {
            // "&&" is an ampersand; "&G" a picture, which is not kept.
            if (text.at(i + 1) == QLatin1Char('G')) {
                ++i;
                continue;
            }
            out += text.at(i);
            out += text.at(++i);
            continue;
        }
        out += text.at(i);
    }
    return out;
}

QString XlsHeaderFooter::AsXlsText(const QString& text, bool withPictures)
{
    const QString out = withPictures ? text : WithoutPictures(text);
    // Not in the middle of a pair of UTF-16 units.
    qsizetype cut = qMin<qsizetype>(out.size(), MostCharacters);
    if (cut < out.size() && out.at(cut - 1).isHighSurrogate())
        --cut;
    return out.left(cut);
}

void XlsHeaderFooter::set(int sheet, const std::optional<QString>& header, const std::optional<QString>& footer)
{
    if (sheet >= 0 && (header || footer))
        m_texts.insert(sheet, {header, footer});
}

std::optional<QByteArray> XlsHeaderFooter::applyTo(const QByteArray& stream)
{
    m_otherPagesWritten.clear();
    QList<RecordInsertion> changes;
    QHash<int, qsizetype> otherPagesAt; // after the page setup, where the record goes
    QSet<int> otherPagesWritten;
    try {
        SheetRecordWalk records(stream);
        BiffRecord r;
        quint16 previous = 0;
        while (records.next(r)) {
            const int sheet = records.sheet();
            const quint16 before = std::exchange(previous, records.own(r) ? r.type : quint16(0));
            if (!records.own(r) || sheet < 0)
                continue;
            if (m_otherPages.contains(sheet)) {
                if (r.type == HeaderFooter && !otherPagesWritten.contains(sheet)) {
                    changes.append({r.offset, otherPagesRecord(m_otherPages.value(sheet)), 4 + qsizetype(r.size)});
                    otherPagesWritten.insert(sheet);
                    otherPagesAt.remove(sheet);
                } else if (!otherPagesWritten.contains(sheet)
                           && (r.type == Setup || (r.type == PrintSize && before == Setup))) {
                    otherPagesAt.insert(sheet, r.offset + 4 + r.size);
                }
            }
            if (r.type != Header && r.type != Footer)
                continue;
            const auto texts = m_texts.constFind(sheet);
            if (texts == m_texts.constEnd())
                continue;
            const std::optional<QString>& given = r.type == Header ? texts->header : texts->footer;
            if (!given)
                continue;
            const QString wanted = AsXlsText(*given, m_withPictures.contains(sheet));
            const std::optional<QString> written = textOf(r);
            if (!written) {
                m_error = QStringLiteral("a sheet's header or footer cannot be read");
                return std::nullopt;
            }
            if (*written != wanted)
                changes.append({r.offset, textRecord(r.type, wanted), 4 + qsizetype(r.size)});
        }
    } catch (const BiffError& e) {
        m_error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
    for (auto it = otherPagesAt.cbegin(); it != otherPagesAt.cend(); ++it)
        if (!otherPagesWritten.contains(it.key())) {
            changes.append({it.value(), otherPagesRecord(m_otherPages.value(it.key())), 0});
            otherPagesWritten.insert(it.key());
        }
    if (changes.isEmpty())
        return stream;
    std::optional<QByteArray> out = WithRecordsInserted(stream, changes, &m_error);
    if (out)
        m_otherPagesWritten = otherPagesWritten;
    return out;
}

bool XlsHeaderFooter::apply(XlsFile& file)
{
    if (PatchWorkbookStream(file, *this, &m_error))
        return true;
    notWritten();
    return false;
}

void XlsHeaderFooter::notWritten()
{
    m_otherPagesWritten.clear();
}
