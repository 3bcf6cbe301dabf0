#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRect>
#include <QString>

#include <optional>

class XlsFile;

// Gives the hyperlinks of a written .xls file what the office's export
// drops of them: the place within their target (the text mark, after '#')
// that the workbook gave them, and their tooltips (a HLINKTOOLTIP record
// after the link's, as Excel writes it). The
// office's export writes the place of a link to another file or a web
// address through a URL parser, which escapes it: a sheet "Some Sheet"
// becomes "Some%20Sheet", "foo#bar" becomes "foo%23bar", and the link
// leads nowhere. A link record (HLINK) whose place differs is written anew
// with the workbook's place, which changes its size and so moves every
// later record (see WithRecordsInserted).
// The file is read as untrusted: a damaged or unexpected file is left as
// it was, and no link counts as kept.
class XlsHyperlinkMarks {
public:
    // A link over `cells` (x: column, y: row, 0-based) of a sheet (0-based,
    // in the workbook's order) is to lead to `mark` within its target.
    void want(int sheet, const QRect& cells, const QString& mark);
    // A link over `cells` is to show `tooltip` (cut to Excel's 255 characters).
    void wantTooltip(int sheet, const QRect& cells, const QString& tooltip);
    bool isEmpty() const { return m_wants.isEmpty() && m_tooltips.isEmpty(); }

    // The stream with the marks given; nothing with `error()` set when it
    // cannot be read as a workbook stream.
    std::optional<QByteArray> applyTo(const QByteArray& stream);
    // The same in a file held in memory; false with `error()` set, and
    // its stream as it was, when nothing was changed.
    bool apply(XlsFile& file);
    // The file could not be written with this patch: nothing of it is kept.
    void notWritten();
    QString error() const { return m_error; }

    // After `apply`: the wanted links of a sheet that the file holds with
    // their place, as written or given; a link the file does not hold at
    // all, or could not be given its place, is not among them.
    QList<QRect> kept(int sheet) const { return m_kept.value(sheet); }
    // The same for the tooltips: those the file holds after `apply`.
    QList<QRect> tooltipsKept(int sheet) const { return m_tooltipsKept.value(sheet); }

    // The most characters of a tooltip Excel shows.
    static constexpr int MostTooltipCharacters = 255;

private:
    struct Want {
        QRect cells;
        QString mark;
    };
    QHash<int, QList<Want>> m_wants;
    QHash<int, QList<Want>> m_tooltips; // the tooltip in `mark`
    QHash<int, QList<QRect>> m_kept, m_tooltipsKept;
    QString m_error;
};
