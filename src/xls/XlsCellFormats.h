#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QStringView>

#include <optional>

class XlsFile;

// What a cell of the .xls is to look like beyond what the office's export
// writes: a fill pattern of two colours, where the office holds one colour
// blended of the pattern's two, and centre across the selection, where the
// office holds "centred".
struct XlsCellLook {
    int pattern = 0;                // the XF's fill pattern (2 to 18); 0 leaves the fill as it is
    std::optional<quint32> fore, back; // the pattern's colours (0xRRGGBB); none: the automatic ones
    bool centreAcross = false;
    // A built-in number format (the short date 14…) in place of the one
    // the office wrote; 0 leaves the number format as it is.
    int builtInFormat = 0;

    bool operator==(const XlsCellLook& o) const
    {
        return pattern == o.pattern && fore == o.fore && back == o.back && centreAcross == o.centreAcross
            && builtInFormat == o.builtInFormat;
    }
};

// Gives cells of a written .xls file their looks. A built-in number
// format, which the office writes as one of its own codes (the short date
// 14 as "m/d/yyyy", shown so everywhere), is given by its id, which Excel
// shows in the user's own way. A cell's look lives in
// its cell format (XF), which other cells may share: a format whose every
// cell wants the same look is changed in place; otherwise the cells that
// want a look are given a copy of their format with it, added after the
// workbook's formats (which moves every later record: see
// WithRecordsInserted). A colour is the palette's entry of that colour, or
// an entry nothing else uses, set to it, or else the nearest. A cell that
// has no record of its own, or whose format cannot be copied (a style's,
// past the format's limit of formats), keeps the office's look.
// The file is read as untrusted: a damaged or unexpected file is left as
// it was, and no cell counts as given its look.
class XlsCellFormats {
public:
    // The fill pattern of that name in the newer format ("gray125",
    // "darkGrid"…); 0 for none, solid or a name not known.
    static int PatternOf(QStringView name);

    // Sheets are 0-based, in the workbook's order; rows and columns too.
    // A cell given looks twice has both: the later's fill and alignment,
    // when it sets them, and its number format, when it sets one.
    void give(int sheet, int row, int column, const XlsCellLook& look);
    bool isEmpty() const { return m_wants.isEmpty(); }

    // The stream with the looks given; nothing with `error()` set when it
    // cannot be read as a workbook stream that can take them.
    std::optional<QByteArray> applyTo(const QByteArray& stream);
    // The same in a file held in memory; false with `error()` set, and
    // its stream as it was, when nothing was changed.
    bool apply(XlsFile& file);
    // The file could not be written with this patch: nothing of it is kept.
    void notWritten();
    QString error() const { return m_error; }

    // After `apply`: the cells of a sheet given their look (x: column,
    // y: row), and those among them whose colours are only the nearest
    // the palette held.
    QSet<QPoint> kept(int sheet) const { return m_kept.value(sheet); }
    QSet<QPoint> approximated(int sheet) const { return m_approximated.value(sheet); }

    // The largest number of cell formats a workbook may have.
    static constexpr int MostFormats = 4050;

private:
    QList<XlsCellLook> m_looks;
    QHash<int, QHash<quint32, int>> m_wants; // sheet -> (row << 8 | column) -> look
    QHash<int, QSet<QPoint>> m_kept, m_approximated;
    QString m_error;
};
