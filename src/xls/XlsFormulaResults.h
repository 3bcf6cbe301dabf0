#pragma once

#include "xls/XlsWorkbook.h"

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QString>

#include <optional>

// The results of formula cells given to the FORMULA records of a written
// workbook stream, the formulas left as they are: a number in the record's
// result field, a boolean or an error by its code there, a text by its
// mark there and a STRING record after the formula's own (an empty text by
// its mark alone). A text result the stream held already has its STRING
// record written anew; one that is no text any more loses it. A result
// equal to the one written (numbers within 1e-11 of their size) leaves the
// record as it is. Records added or cut move the stream positions that
// records hold (see RecordInsertion).
class XlsFormulaResults {
public:
    // A formula cell's result at its place (row and column), on a sheet
    // 0-based in the order of the stream's substreams. `number` is an
    // error's code (XlsWorkbook::errorText) for an error.
    void give(int sheet, const XlsCell& result);
    bool isEmpty() const { return m_results.isEmpty(); }

    // The stream with the results given; nothing with `error()` set when it
    // cannot be read as records.
    std::optional<QByteArray> applyTo(const QByteArray& stream);
    QString error() const { return m_error; }
    // How many formulas the last `applyTo` gave another result.
    int changed() const { return m_changed; }

    // The STRING record (and CONTINUE records, for a long one) that holds
    // a formula's text result.
    static QByteArray stringRecords(const QString& text);

private:
    using Place = QPair<int, int>; // row, column
    QHash<int, QHash<Place, XlsCell>> m_results;
    QString m_error;
    int m_changed = 0;
};
