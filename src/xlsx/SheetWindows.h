#pragma once

#include "xlsx/XlsxPackage.h"

#include <QHash>
#include <QList>
#include <QRect>
#include <QString>

class QIODevice;

// How a sheet's window shows it, as the package's first sheet view says
// (<sheetView> and its <pane>); the defaults are a sheet without one.
struct SheetWindow {
    enum class Pane { None, Frozen, Split };
    bool showGrid = true, showHeaders = true, showZeros = true;
    bool pageBreakPreview = false;
    int zoom = 100;                 // the zoom shown, percent
    int topRow = 0, leftColumn = 0; // the first cell shown (of the top-left pane)
    Pane pane = Pane::None;
    double xSplit = 0, ySplit = 0; // frozen: columns and rows; split: twips
    // The active cell and selected ranges of each pane, as the view lists
    // them; none for A1 alone.
    struct Selection {
        int pane = 3; // 0 bottom right, 1 top right, 2 bottom left, 3 top left
        int row = 0, column = 0;
        QList<QRect> ranges; // x: column, y: row
    };
    QList<Selection> selections;

    // Whether a .xls could show it otherwise than a sheet without settings.
    bool isDefault() const;
    // The first cell below and right of frozen panes ("C3").
    QString frozenAt() const;
};

// The window settings of a package's worksheets, by sheet part, and the
// sheet shown when the workbook opens. Read from the head of each sheet
// part only (up to its cells), so it costs little however large a sheet.
struct SheetWindows {
    QHash<QString, SheetWindow> sheets; // by part; worksheets with a sheet view only
    int activeSheet = 0;                // by index in the workbook's order

    // Whether anything differs from a workbook without settings.
    bool any() const;
    // Whether every worksheet of `parts` hides what `hidden` tells (a
    // sheet without settings shows everything).
    bool everySheet(const QList<XlsxPackage::Sheet>& parts, bool (*hidden)(const SheetWindow&)) const;
};

SheetWindows ReadSheetWindows(const XlsxPackage& package, const QList<XlsxPackage::Sheet>& parts);
// One sheet part's view, read up to its <sheetData>; false when it has none.
bool ReadSheetWindow(QIODevice& part, SheetWindow& window);
