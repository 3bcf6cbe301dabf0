#pragma once

#include "xls/XlsWorkbook.h"

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QString>

#include <optional>

// Formulas of a written workbook stream replaced by their values, where
// the formula the export wrote holds nothing of the workbook's (an error
// constant in its place): each FORMULA record, with the STRING record of
// its text result, becomes a NUMBER, BOOLERR or LABEL record of the value
// given, in the cell's format. A formula of an array or a shared formula
// is left as it is, as is one whose text is too long for a cell's record.
// Records cut or added move the stream positions that records hold (see
// RecordInsertion).
class XlsFormulasAsValues {
public:
    // The value for the formula at its place (row and column) on a sheet,
    // 0-based in the order of the substreams; for an error, `number` is
    // its code.
    void give(int sheet, const XlsCell& value);
    bool isEmpty() const { return m_values.isEmpty(); }

    std::optional<QByteArray> applyTo(const QByteArray& stream);
    QString error() const { return m_error; }
    // The places (column, row) replaced by the last `applyTo`, by sheet.
    const QHash<int, QList<QPair<int, int>>>& replaced() const { return m_replaced; }

private:
    QHash<int, QHash<QPair<int, int>, XlsCell>> m_values; // by sheet, then (row, column)
    QHash<int, QList<QPair<int, int>>> m_replaced;
    QString m_error;
};
