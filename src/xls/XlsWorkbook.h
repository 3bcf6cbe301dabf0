#pragma once

#include "xls/XlsPalette.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

struct BiffRecord;

// One cell of a .xls sheet with a value, as a program that does not
// calculate reads it: a constant, or a formula's cached result.
struct XlsCell {
    enum class Kind : quint8 { Number, Text, Boolean, Error, EmptyText };
    int row = 0, column = 0; // 0-based
    Kind kind = Kind::Number;
    bool formula = false;
    quint16 xf = 0;     // the cell's format record
    double number = 0;  // a number; a boolean's 0 or 1; an error's code
    QString text;       // a text
};

// How a sheet's window shows it (WINDOW2, SCL and PANE), as a reader of
// the view reads it; the defaults are a sheet without those records.
struct XlsSheetView {
    bool window = false; // a WINDOW2 record was read
    bool showGrid = true, showHeaders = true, showZeros = true;
    bool frozen = false;
    bool selected = false, displayed = false; // the sheet's tab selected; the sheet shown
    bool pageBreakPreview = false;
    int topRow = 0, leftColumn = 0; // the first cell shown (of the top-left pane)
    int normalZoom = 0, pageBreakZoom = 0; // percent; 0: the default (100, 60)
    int zoom = 0;                           // the zoom shown (SCL), percent; 0: none written
    bool pane = false;                      // a PANE record was read
    int paneX = 0, paneY = 0;               // frozen: columns and rows; split: twips
    int paneTopRow = 0, paneLeftColumn = 0; // the first cell of the other panes
    // The zoom the sheet is shown at, percent.
    int shownZoom() const;
};

struct XlsSheet {
    enum class Type { Worksheet, MacroSheet, Chart, VisualBasic, Other };
    enum class Visibility { Visible, Hidden, VeryHidden };
    QString name;
    Type type = Type::Worksheet;
    Visibility visibility = Visibility::Visible;
    // The used area the sheet states (DIMENSIONS): first row and column,
    // and one past the last; all 0 for an empty sheet.
    int firstRow = 0, rowsEnd = 0, firstColumn = 0, columnsEnd = 0;
    QList<QRect> merges;       // x: column, y: row
    std::vector<XlsCell> cells; // by row, then column; one per place
    XlsSheetView view;
    // The pictures of the sheet's header and footer (HFPICTURE): each
    // one's place ("LH"…), those whose image the workbook holds.
    QStringList headerFooterPictures;

    // The sheet's autofilter: AUTOFILTERINFO (its buttons, one per column
    // from the range's first), FILTERMODE (rows are filtered) and one
    // AUTOFILTER per column with a criterion. Its range is the sheet's
    // built-in _FilterDatabase name.
    struct AutoFilter {
        int buttons = 0; // 0: the sheet has no autofilter
        bool filtered = false;
        QList<int> criteriaColumns; // relative to the range's first column
    } autoFilter;

    // The cell at that place; null when it has no value.
    const XlsCell* cell(int column, int row) const;
};

// A defined name of the workbook (NAME), with the cells its formula
// refers to where it is a list of references to sheets.
struct XlsName {
    // Built-in names as the format codes them: print area, print titles,
    // the autofilter's range.
    enum BuiltIn { NotBuiltIn = -1, PrintArea = 0x06, PrintTitles = 0x07, FilterDatabase = 0x0D };
    QString name;           // empty for a built-in one
    int builtIn = NotBuiltIn;
    int sheet = -1;         // the sheet it belongs to (0-based); -1 for the workbook
    bool hidden = false;
    struct Area {
        int sheet = -1;     // 0-based; -1 for another workbook's
        QRect cells;        // x: column, y: row
    };
    QList<Area> areas;      // in the formula's order; empty for another kind of formula
    int error = -1;         // the error code where the formula is that one constant (0x2A: #N/A)
};

// How the workbook's globals protect it (PROTECT, WINDOWPROTECT, PASSWORD).
struct XlsWorkbookProtection {
    bool structure = false;
    bool windows = false;
    quint16 passwordHash = 0; // 0: no password
};

// What a BIFF8 .xls file holds for a reader of its values, read in our
// own process from the file's bytes: its sheets with their cells (texts
// from the shared strings, numbers, RK numbers, booleans, errors, formula
// results and their strings), the date system, and which cells are
// formatted as dates. Hardened for untrusted files: every length is
// checked, nothing is read past a record or the file, and a file that is
// not a readable BIFF8 workbook gives an error, never a crash; time and
// memory grow with the file's size only.
class XlsWorkbook {
public:
    // Reads the file; on failure `error()` says why and there are no sheets.
    static XlsWorkbook read(const QString& path);
    static XlsWorkbook fromBytes(const QByteArray& file);
    // Reads a workbook stream itself (the container's content).
    static XlsWorkbook fromStream(const QByteArray& stream);

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    bool dates1904 = false;
    // The colours of the palette's entries 8 to 63: the PALETTE record's,
    // or the format's own where there is none.
    XlsPalette::Colours palette = XlsPalette::Default;
    QList<XlsSheet> sheets;
    QList<XlsName> names;
    XlsWorkbookProtection protection;

    // The built-in name of that kind for the sheet; null when there is none.
    const XlsName* builtInName(int sheet, XlsName::BuiltIn kind) const;

    // The number format of a format record; empty for General.
    QString formatCode(quint16 xf) const;
    // The index of that number format: a built-in one's id (below 164), or
    // the FORMAT record's; -1 for no such format record.
    int formatIndex(quint16 xf) const { return xf < m_xfFormats.size() ? m_xfFormats.at(xf) : -1; }
    // How many fonts (FONT records) the file holds.
    int fontCount() const { return m_fonts; }
    // How many cell formats (XF records) the workbook has.
    int xfCount() const { return int(m_xfFormats.size()); }
    // Whether the cell's format shows its number as a date or time.
    bool isDate(const XlsCell& cell) const;

    // The text Excel writes for an error code ("#N/A"); empty for a code
    // the format does not know.
    static QString errorText(int code);
    // An error's code by its text; -1 for an error the format has not.
    static int errorCode(const QString& text);

private:
    void parse(const QByteArray& stream);
    // Answers where the sheet's records end.
    qsizetype parseSheet(const QByteArray& stream, qsizetype offset, XlsSheet& sheet);
    // The window records of a sheet (WINDOW2, SCL, PANE); false for any other.
    static bool parseViewRecord(const BiffRecord& r, XlsSheetView& view);

    // The globals' names and the sheets they refer to.
    void readName(const QList<BiffRecord>& parts);
    void readExternSheets(const QList<BiffRecord>& parts);
    void resolveNameSheets();

    QString m_error;
    QList<int> m_supBookInternal;    // by SUPBOOK: whether it is the workbook's own
    QList<std::pair<int, int>> m_externSheets; // by EXTERNSHEET index: SUPBOOK, first sheet
    QStringList m_strings;           // the shared strings
    QHash<int, QString> m_formats;   // format index -> code
    int m_fonts = 0;
    QList<quint16> m_xfFormats;      // format record -> format index
    int m_headerFooterBlips = 0;     // images in the drawing group of headers' and footers' pictures
    mutable QHash<int, bool> m_dateFormats; // format index -> is a date
};
