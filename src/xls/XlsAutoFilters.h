#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// The criteria of the sheets' autofilters as the workbook has them, where
// the export wrote others: it holds one value of a list of two ("= a" of
// "a or b"), and writes criteria the .xls format has not as one it has
// (dates grouped by day as the text "= 2020-03-05"). Each sheet given has
// its AUTOFILTER records written anew after its AUTOFILTERINFO, one per
// column it lists, in their order; a column not listed has none. Records
// added or cut move the stream positions that records hold (see
// RecordInsertion). A sheet without AUTOFILTERINFO is left as it is.
class XlsAutoFilters {
public:
    struct Condition {
        enum class Type { Number, Text, Blanks, NonBlanks };
        Type type = Type::Text;
        quint8 comparison = 2; // Biff::AutoFilterLayout: Less, Equal…
        double number = 0;
        QString text; // at most 255 characters
    };
    struct Column {
        int column = 0; // within the filter's range
        QList<Condition> conditions; // none, one or two
        bool either = false; // either condition will do; otherwise both must hold
        // The top or bottom items (or percent): with no conditions.
        bool topItems = false, fromTop = true, inPercent = false;
        int topCount = 10; // 1 to 500
    };

    // Sheets are 0-based, in the order of the substreams.
    void set(int sheet, const QList<Column>& columns) { m_sheets.insert(sheet, columns); }
    bool isEmpty() const { return m_sheets.isEmpty(); }

    std::optional<QByteArray> applyTo(const QByteArray& stream);
    QString error() const { return m_error; }

    static QByteArray record(const Column& column);

private:
    QMap<int, QList<Column>> m_sheets;
    QString m_error;
};
