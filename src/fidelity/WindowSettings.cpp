#include "fidelity/WindowSettings.h"

#include "fidelity/UnoConversions.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY_THROW;

void KeepWindowSettings(const Reference<lang::XComponent>& doc, const SheetWindows& windows,
                        const QList<XlsxPackage::Sheet>& parts)
{
    const bool zerosHidden = windows.everySheet(parts, [](const SheetWindow& w) { return !w.showZeros; });
    const bool headersHidden = windows.everySheet(parts, [](const SheetWindow& w) { return !w.showHeaders; });
    if (!zerosHidden && !headersHidden)
        return;
    try {
        // The document's settings (not a view's): the export's view options.
        Reference<beans::XPropertySet> settings(
            Reference<lang::XMultiServiceFactory>(doc, UNO_QUERY_THROW)
                ->createInstance(rtl::OUString("com.sun.star.sheet.DocumentSettings")),
            UNO_QUERY_THROW);
        if (zerosHidden)
            settings->setPropertyValue(rtl::OUString("ShowZeroValues"), uno::Any(false));
        if (headersHidden)
            settings->setPropertyValue(rtl::OUString("HasColumnRowHeaders"), uno::Any(false));
    } catch (const lang::DisposedException&) {
        throw; // the office is gone: the store fails
    } catch (const uno::Exception& e) {
        // A setting not taken is no failure of the workbook: the read-back names it.
        qWarning("LibreOffice would not take a window setting: %s", qPrintable(toQ(e.Message)));
    }
}

XlsSheetPatch WindowPatch(const SheetWindows& windows, const QList<XlsxPackage::Sheet>& parts)
{
    XlsSheetPatch patch;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const auto found = windows.sheets.constFind(parts.at(i).part);
        if (found == windows.sheets.constEnd() || found->isDefault())
            continue;
        XlsSheetPatch::Window w;
        w.showGrid = found->showGrid;
        w.showHeaders = found->showHeaders;
        w.showZeros = found->showZeros;
        w.pageBreakPreview = found->pageBreakPreview;
        w.topRow = found->topRow;
        w.leftColumn = found->leftColumn;
        w.zoom = found->zoom;
        patch.setWindow(int(i), w);
    }
    return patch;
}

XlsSelections SheetSelections(const SheetWindows& windows, const QList<XlsxPackage::Sheet>& parts)
{
    XlsSelections selections;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const auto found = windows.sheets.constFind(parts.at(i).part);
        if (found == windows.sheets.constEnd() || found->selections.isEmpty())
            continue;
        QList<XlsSelections::Selection> sheet;
        for (const SheetWindow::Selection& s : found->selections)
            sheet << XlsSelections::Selection{s.pane, s.row, s.column, s.ranges};
        selections.set(int(i), sheet);
    }
    return selections;
}

QMap<int, XlsWindowRecords> WindowRecords(const SheetWindows& windows, const QList<XlsxPackage::Sheet>& parts)
{
    QMap<int, XlsWindowRecords> records;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const auto found = windows.sheets.constFind(parts.at(i).part);
        if (found == windows.sheets.constEnd() || (found->pane == SheetWindow::Pane::None && found->zoom == 100))
            continue;
        XlsWindowRecords r;
        r.zoom = found->zoom;
        r.x = int(found->xSplit);
        r.y = int(found->ySplit);
        r.topRow = found->topRow;
        r.leftColumn = found->leftColumn;
        if (found->pane == SheetWindow::Pane::Frozen) {
            r.pane = XlsWindowRecords::Pane::Frozen;
            // The panes below and right begin where the frozen ones end.
            r.topRow += r.y;
            r.leftColumn += r.x;
        } else if (found->pane == SheetWindow::Pane::Split) {
            r.pane = XlsWindowRecords::Pane::Split;
        }
        records.insert(int(i), r);
    }
    return records;
}
