#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>

class XlsFile;

// Makes chart sheets of the worksheets that the office's .xls export
// writes in their place. The export writes no chart sheet: a workbook's
// chart sheet becomes a worksheet that holds its chart, drawn over the
// cells as an embedded chart, whose records are a chart sheet's already.
// Such a worksheet, holding that one chart and nothing else (no cell, no
// other drawing, no note), is written anew as a chart sheet: the chart's
// records with the sheet's page setup (margins, header and footer) and
// protection in place of the chart's own, the sheet's window (in a chart
// sheet's shorter form) and zoom, and the sheet's record in the workbook
// (BOUNDSHEET) of a chart. That changes the sheet's size and moves every
// later record (see WithRecordsInserted). A worksheet that holds more is
// left as it is. The file is read as untrusted: a damaged or unexpected
// file is left as it was.
class XlsChartSheets {
public:
    // The sheet (0-based, in the workbook's order) is to be a chart sheet.
    void make(int sheet) { m_wanted.insert(sheet); }
    bool isEmpty() const { return m_wanted.isEmpty(); }

    // The stream with the chart sheets made; nothing with `error()` set
    // when it cannot be read as a workbook stream.
    std::optional<QByteArray> applyTo(const QByteArray& stream);
    // The same in a file held in memory; false with `error()` set, and
    // its stream as it was, when nothing was changed.
    bool apply(XlsFile& file);
    // The file could not be written with this patch: nothing of it is kept.
    void notWritten();
    QString error() const { return m_error; }

    // After `apply`: the sheets that are chart sheets in the file.
    QSet<int> made() const { return m_made; }

private:
    QSet<int> m_wanted, m_made;
    QString m_error;
};
