#include "fidelity/LostWindowSettings.h"

#include "xls/XlsGrid.h"
#include "xls/XlsWorkbook.h"

#include <QStringList>

QList<ContentLoss> LostWindowSettings(const SheetWindows& windows, const XlsWorkbook& book,
                                      const QList<XlsxPackage::Sheet>& parts)
{
    QList<ContentLoss> out;
    if (book.sheets.size() != parts.size())
        return out;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const SheetWindow w = windows.sheets.value(parts.at(i).part);
        const XlsSheetView& v = book.sheets.at(i).view;
        QList<LossText> lost;
        switch (w.pane) {
        case SheetWindow::Pane::Frozen:
            if (!(v.frozen && v.pane && v.paneX == int(w.xSplit) && v.paneY == int(w.ySplit)))
                lost << LossText(QT_TRANSLATE_NOOP("Losses", "frozen panes at %1")).arg(w.frozenAt());
            break;
        case SheetWindow::Pane::Split:
            if (!(v.pane && !v.frozen && (v.paneX > 0) == (w.xSplit > 0) && (v.paneY > 0) == (w.ySplit > 0)))
                lost << LossText(QT_TRANSLATE_NOOP("Losses", "a split window"));
            break;
        case SheetWindow::Pane::None:
            break;
        }
        if ((w.topRow != 0 || w.leftColumn != 0) && (v.topRow != w.topRow || v.leftColumn != w.leftColumn))
            lost << LossText(QT_TRANSLATE_NOOP("Losses", "the first cell shown (%1)"))
                        .arg(CellName(w.leftColumn, w.topRow));
        if (w.zoom != 100 && v.shownZoom() != w.zoom)
            lost << LossText(QT_TRANSLATE_NOOP("Losses", "zoom %1 %")).arg(w.zoom);
        if (!w.showGrid && v.showGrid)
            lost << LossText(QT_TRANSLATE_NOOP("Losses", "hidden gridlines"));
        if (w.pageBreakPreview && !v.pageBreakPreview)
            lost << LossText(QT_TRANSLATE_NOOP("Losses", "page-break preview"));
        if (!w.showZeros && v.showZeros)
            lost << LossText(QT_TRANSLATE_NOOP("Losses", "hidden zero values"));
        if (!w.showHeaders && v.showHeaders)
            lost << LossText(QT_TRANSLATE_NOOP("Losses", "hidden row and column headings"));
        // The .xls grid has no cell past row 65,536 or column IV: the
        // selection's active cell is put at its edge.
        for (const SheetWindow::Selection& selection : w.selections)
            if (selection.row >= XlsGrid::Rows || selection.column >= XlsGrid::Columns) {
                lost << LossText(QT_TRANSLATE_NOOP("Losses", "the active cell %1, beyond the .xls grid"))
                            .arg(CellName(selection.column, selection.row));
                break;
            }
        if (windows.activeSheet != 0 && i == windows.activeSheet && !v.displayed)
            lost << LossText(QT_TRANSLATE_NOOP("Losses", "being the sheet shown when the workbook opens"));
        if (!lost.isEmpty())
            out << ContentLoss{QString(), parts.at(i).name, QString(),
                               LossText(QT_TRANSLATE_NOOP("Losses", "window settings that could not be kept in the "
                                                                    ".xls: %1"))
                                   .arg(lost),
                               LossKind::WindowSettings};
    }
    return out;
}
