#pragma once

#include "core/CellTally.h"
#include "xlsx/FilterColumn.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class QXmlStreamReader;
class XlsxPackage;

// What a cell format shows that the office holds otherwise, for the .xls
// to be given after the store: a fill pattern of two colours, which the
// office blends into one, and centre across the selection.
struct CellLook {
    QString pattern;                   // the fill's pattern ("darkGrid"…); empty when it is not one
    std::optional<quint32> fore, back; // the pattern's colours, 0xRRGGBB; none: the automatic ones
    bool centreAcross = false;
    // A built-in number format that follows the user's settings in Excel
    // (the short date 14, date and time 22, the currency and accounting
    // ones); 0 for none.
    int localeFormat = 0;
};

// What of the workbook's styles the sheets' features are told by, read
// once per package from its styles part.
struct PackageStyles {
    QSet<int> gradientCells; // cell formats (<xf> of <cellXfs>, by index) filled with a gradient
    QSet<int> checkboxCells; // cell formats shown as checkboxes
    QSet<int> patternCells;  // cell formats filled with a pattern (not one colour)
    QSet<int> centredAcross; // cell formats centred across the selection
    QSet<int> accountingUnderlined; // cell formats whose font is underlined as accounting
    QSet<int> deepIndents; // cell formats indented more than the 15 levels an .xls format holds
    QSet<int> otherCalendars; // cell formats showing dates in a calendar other than the Gregorian
    QHash<int, CellLook> looks; // the looks of those and of the pattern-filled ones
    QSet<int> numberFormatDxfs; // differential formats (<dxf>, by index) that set a number format
    QList<int> cellNumberFormats;   // each cell format's number format id, by the format's index
    QHash<int, QString> numberFormatCodes; // the workbook's own number formats, by id
    QStringList fontNames; // the fonts the cell formats may name (<fonts>), each once
    QSet<int> shownEmpty;  // cell formats that show on an empty cell: a fill or a line
    QSet<quint32> colours; // the colours (RGB) of the cell formats' fonts, solid fills and borders

    // The number format code of a cell format, a built-in one's as Excel
    // writes it in English; empty for General (or one not known).
    QString numberFormat(int cellFormat) const;

    bool marksCells() const { return !gradientCells.isEmpty() || !checkboxCells.isEmpty() || !patternCells.isEmpty()
            || !centredAcross.isEmpty() || !looks.isEmpty() || !accountingUnderlined.isEmpty()
            || !deepIndents.isEmpty() || !otherCalendars.isEmpty(); }
};
PackageStyles ReadPackageStyles(const XlsxPackage& package);

// Whether a number format shows dates in a calendar other than the
// Gregorian (Hijri, the Japanese emperors' eras, Thai Buddhist …), which an
// .xls format of Excel 97-2003 does not keep.
bool InOtherCalendar(const QString& code);

// The features of one sheet part that the .xls format cannot hold, or that
// the office needs told, gathered while the part's cells are read: from
// the elements before the cells (the sheet's view), from the cells
// themselves (rich values, styles of note) and from the elements after
// them (protection, conditional formats, validations, extensions).
struct SheetFeatures {
    // The "time period" rules of one <conditionalFormatting>, in order.
    struct TimePeriods {
        QList<QRect> ranges; // x: column, y: row
        QStringList periods; // "today", "last7Days", …
    };
    QList<TimePeriods> timePeriods;
    // The ranges of <conditionalFormatting>s with a text rule ("contains",
    // "begins with" …) whose text is a cell's: its formula names no text of
    // its own. The office takes the cell's address for the text.
    QList<QList<QRect>> cellTextRules;
    bool conditionalFormats = false; // any, of either kind (<conditionalFormatting> or an extension's)

    // The sheet's page margins, inches (<pageMargins>), when it states them.
    struct Margins {
        double left = 0.7, right = 0.7, top = 0.75, bottom = 0.75, header = 0.3, footer = 0.3;
    };
    std::optional<Margins> margins;
    bool pageSetup = false; // the sheet has a page setup
    // The paper size it sets: an id of Excel's (1 Letter, 9 A4…), 0 for a
    // size of its own (paperHeight and paperWidth); none where it sets
    // none, or 0 (the printer's own).
    std::optional<int> paperSize;

    bool chartSheet = false;
    // The sheet's own autofilter (not a table's), its range and the
    // criteria of its columns.
    std::optional<QRect> autoFilter;
    QList<FilterColumn> filterColumns;
    bool customViewsSeen = false;
    QString scenario; // the name of the scenario being read
    bool pageLayoutView = false;
    bool headerFooterPictures = false;
    QString headerFooterDrawing; // the relationship of the part to its header-and-footer drawing
    // The header and footer of the sheet's pages (of every page, or the
    // odd ones), in the codes of both formats ("&CPage &P"), as written.
    std::optional<QString> oddHeader, oddFooter;
    // Other headers and footers of the first page and of even pages, where
    // the sheet has them (<headerFooter differentFirst differentOddEven>).
    struct OtherPages {
        bool differentOddEven = false, differentFirst = false;
        bool scaleWithDoc = true, alignWithMargins = true;
        QString evenHeader, evenFooter, firstHeader, firstFooter;
    } otherPages;
    // Sheet protection whose password is kept only as a hash of a kind the
    // .xls format has not (SHA-512 and the like), with no legacy hash.
    bool protectionWithoutLegacyHash = false;
    QString protectionHash; // the newer hash and its salt, when it is the only one
    CellTally richValues;    // cells holding a picture or another rich value
    CellTally sparklines;
    CellTally longValidationLists;  // lists of more than 255 characters
    // The scenarios that change a cell beyond the .xls grid: each one's
    // name and the first such cell ("A70000").
    QList<QPair<QString, QString>> scenariosBeyondTheGrid;
    // The cells of each validation rule of many areas (ranges), as the
    // export may write fewer of them.
    QList<QList<QRect>> manyAreaValidations;
    CellTally numberFormatRules;    // conditional formats that set a number format
    CellTally sharedPriorityRules;  // conditional format rules with an earlier rule's priority in their range
    CellTally gradientCells;
    CellTally accountingUnderlined; // cells underlined as accounting
    CellTally deepIndents;          // cells indented more than 15 levels
    CellTally phoneticCells;        // cells whose text has a phonetic reading (furigana)
    CellTally otherCalendarCells;   // cells showing dates in a calendar other than the Gregorian
    CellTally stopIfTrueCleared;    // conditional format rules that let later ones of their cells apply too
    CellTally slicers;              // slicers (their list in the sheet's extensions)
    // The sheet's sort settings that the .xls format cannot hold: more than
    // three keys, a custom list, by colour or icon (their range's first cell).
    std::optional<QPoint> unkeptSort;
    int customViews = 0;
    int threadedComments = 0; // conversations (their first comments)
    bool legacyComments = false; // the sheet has notes (which hold the conversations for older programs)
    int newerCharts = 0;      // charts of the kinds of 2016 (waterfall, treemap…) in the sheet's drawing
    int shapeEffects = 0;     // shapes with glow, soft edges or a bevel (3-D) in the sheet's drawing
    int textColumns = 0;      // text boxes that set their text in columns
    int longChartTexts = 0;   // chart titles and data labels longer than 255 characters
    int manySeriesCharts = 0; // charts of more than the 255 series an .xls chart holds
    int typedSeriesNames = 0; // chart series whose name is typed in (<c:tx><c:v>), not a cell's
    CellTally checkboxCells;
    CellTally patternCells;
    CellTally centredAcross;
    // The cells filled with a pattern or centred across the selection,
    // with their looks (x: column, y: row).
    QList<QPair<QPoint, CellLook>> looks;
    CellTally longLinks;   // hyperlinks of more than 255 characters
    // Hyperlinks whose target is "#" and a place that the office escapes.
    CellTally escapedLinks;
    // Hyperlinks to a place within their target (their location: a sheet
    // and cell, a bookmark after '#').
    struct LinkPlace {
        QRect cells; // x: column, y: row
        QString location;
        bool escaped = false; // its sheet's name has a space, '#' or '%', which the export escapes
        bool inFile = false;  // the target is another file, whose path the export writes the place into
    };
    QList<LinkPlace> linkPlaces;
    // Hyperlinks' tooltips (ScreenTips), by the cells of their link.
    QList<QPair<QRect, QString>> linkTooltips;
    // Hyperlinks whose target is a relationship of the part: its id, by cell.
    QList<QPair<QPoint, QString>> linkTargets;

    // Looks up the targets of the hyperlinks found, among the part's
    // relationships (read only when there is one).
    void resolveLinks(const XlsxPackage& package, const QString& part);
    // Reads the parts the sheet's part relates to that hold what the .xls
    // format has not: threaded comments, charts of the newer kinds.
    void readRelatedParts(const XlsxPackage& package, const QString& part);
    void readDrawing(const XlsxPackage& package, const QString& part);
    void readChart(const XlsxPackage& package, const QString& part);
    // Reads one element before or after the cells; leaves the reader on
    // the element's end when it read it whole.
    void see(QXmlStreamReader& xml, const PackageStyles& styles);
    // One cell: its value-metadata mark and its style index (-1 when none).
    void seeCell(int column, int row, bool richValue, int style, const PackageStyles& styles);
    // Reads the rest of the part, after its cells.
    void readTail(QXmlStreamReader& xml, const PackageStyles& styles);
};
