#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QRect>
#include <QString>

#include <optional>

// The active cell and the selected ranges of a written file's sheets, as
// the workbook has them, where the export wrote A1 (it takes them from a
// visible view of the document, which a headless office has not). Each
// sheet's SELECTION records are written anew, one per pane, after its
// window records (WINDOW2, SCL, PANE); records added or cut move the stream
// positions that records hold (see RecordInsertion).
class XlsSelections {
public:
    struct Selection {
        int pane = 3; // 0 bottom right, 1 top right, 2 bottom left, 3 top left (the only one without a split)
        int row = 0, column = 0; // the active cell, 0-based
        QList<QRect> ranges;     // x: column, y: row; within the grid
    };
    // Sheets are 0-based, in the order of the substreams.
    void set(int sheet, const QList<Selection>& selections) { m_sheets.insert(sheet, selections); }
    bool isEmpty() const { return m_sheets.isEmpty(); }

    std::optional<QByteArray> applyTo(const QByteArray& stream);
    QString error() const { return m_error; }

    // A SELECTION record: ranges past what one record holds are left out,
    // and the active cell is among the ranges (added as one of its own if
    // none holds it).
    static QByteArray record(const Selection& s);

private:
    QMap<int, QList<Selection>> m_sheets;
    QString m_error;
};
