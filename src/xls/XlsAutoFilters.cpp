#include "xls/XlsAutoFilters.h"

#include "xls/BiffIds.h"
#include "xls/BiffRecords.h"
#include "xls/LittleEndian.h"
#include "xls/SheetRecordEdits.h"

#include <QtEndian>

using namespace Biff::AutoFilterLayout;

QByteArray XlsAutoFilters::record(const Column& column)
{
    QByteArray data(TextsAt, '\0');
    put16(data, 0, quint16(column.column));
    quint16 flags = column.either ? EitherCondition : 0;
    if (column.topItems) {
        flags |= TopItems | (column.fromTop ? FromTop : 0) | (column.inPercent ? InPercent : 0)
            | quint16(qBound(1, column.topCount, MostTopItems) << TopCountShift);
    }
    QByteArray texts;
    for (qsizetype i = 0; i < column.conditions.size() && i < 2; ++i) {
        const Condition& c = column.conditions.at(i);
        const int at = ConditionsAt + int(i) * ConditionSize;
        data[at + 1] = char(c.comparison);
        switch (c.type) {
        case Condition::Type::Number:
            data[at] = char(NumberValue);
            qToLittleEndian<double>(c.number, data.data() + at + 2);
            break;
        case Condition::Type::Blanks:
            data[at] = char(Blanks);
            break;
        case Condition::Type::NonBlanks:
            data[at] = char(NonBlanks);
            break;
        case Condition::Type::Text: {
            data[at] = char(TextValue);
            const QString text = c.text.left(MostTextCharacters);
            data[at + TextLengthAt] = char(text.size());
            bool wide = false;
            const QByteArray chars = BiffChars(text, wide);
            texts += char(wide ? 1 : 0);
            texts += chars;
            if (c.comparison == Equal && !text.contains(QLatin1Char('*')) && !text.contains(QLatin1Char('?')))
                flags |= i == 0 ? FirstSimple : SecondSimple;
            break;
        }
        }
    }
    put16(data, FlagsAt, flags);
    return WholeRecord(Biff::AutoFilter, data + texts);
}

std::optional<QByteArray> XlsAutoFilters::applyTo(const QByteArray& stream)
{
    m_error.clear();
    SheetRecordEdits edits;
    const QList<Column>* wanted = nullptr;
    qsizetype after = -1; // the end of the sheet's AUTOFILTERINFO, while its records are not placed
    bool cutting = false; // the last record was cut, and so goes a CONTINUE of it
    auto records = [&] {
        QByteArray all;
        for (const Column& c : *wanted)
            all += record(c);
        return all;
    };
    edits.wants = [&](int sheet) {
        const auto found = m_sheets.constFind(sheet);
        wanted = found == m_sheets.constEnd() ? nullptr : &*found;
        after = -1;
        cutting = false;
        return wanted != nullptr;
    };
    edits.record = [&](const BiffRecord& r, const QByteArray&) {
        const qsizetype whole = 4 + qsizetype(r.size);
        if (r.type == Biff::AutoFilterInfo) {
            after = r.offset + whole;
            cutting = false;
        } else if (r.type == Biff::AutoFilter || (cutting && r.type == Biff::Continue)) {
            // The first in the sheet gives its place to all of them, the others go.
            edits.edits << RecordInsertion{r.offset, after >= 0 ? records() : QByteArray(), whole};
            after = -1;
            cutting = true;
        } else {
            cutting = false;
        }
    };
    edits.end = [&](qsizetype) {
        if (after >= 0 && !wanted->isEmpty())
            edits.edits << RecordInsertion{after, records(), 0};
    };
    return edits.applyTo(stream, &m_error);
}
