#pragma once

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QString>

#include <optional>

// The authors of a written file's notes, as the workbook names them, where
// the export wrote none (a blank): each NOTE record written anew with its
// author. Records that change size move the stream positions that records
// hold (see RecordInsertion).
class XlsNoteAuthors {
public:
    // A note's author, at its cell (row and column) on a sheet, 0-based in
    // the order of the substreams.
    void give(int sheet, int row, int column, const QString& author);
    bool isEmpty() const { return m_authors.isEmpty(); }

    std::optional<QByteArray> applyTo(const QByteArray& stream);
    QString error() const { return m_error; }

    // Excel holds an author of up to 54 characters.
    static constexpr int LongestAuthor = 54;

private:
    QHash<int, QHash<QPair<int, int>, QString>> m_authors;
    QString m_error;
};
