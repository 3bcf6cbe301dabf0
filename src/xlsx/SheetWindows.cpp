#include "xlsx/SheetWindows.h"

#include "xls/XlsWorkbook.h"

#include <QIODevice>
#include <QXmlStreamReader>

#include <cmath>

namespace {

bool attributeBool(const QXmlStreamAttributes& a, QLatin1String name, bool fallback)
{
    const QStringView v = a.value(name);
    if (v.isEmpty())
        return fallback;
    return v == QLatin1String("1") || v == QLatin1String("true");
}

double attributeNumber(const QXmlStreamAttributes& a, QLatin1String name, double fallback)
{
    bool ok = false;
    const double v = a.value(name).toDouble(&ok);
    return ok && std::isfinite(v) ? v : fallback;
}

int activeTab(const XlsxPackage& package)
{
    std::unique_ptr<QIODevice> device = package.openPart(package.workbookPart());
    if (!device)
        return 0;
    QXmlStreamReader xml(device.get());
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (IsSpreadsheetElement(xml, "workbookView"))
            return qMax(0, int(attributeNumber(xml.attributes(), QLatin1String("activeTab"), 0)));
        if (IsSpreadsheetElement(xml, "sheets"))
            break; // the views come before the sheets
    }
    return 0;
}

} // namespace

bool SheetWindow::isDefault() const
{
    return showGrid && showHeaders && showZeros && !pageBreakPreview && zoom == 100 && topRow == 0
        && leftColumn == 0 && pane == Pane::None;
}

QString SheetWindow::frozenAt() const
{
    return CellName(leftColumn + int(xSplit), topRow + int(ySplit));
}

bool SheetWindows::any() const
{
    if (activeSheet != 0)
        return true;
    for (const SheetWindow& w : sheets)
        if (!w.isDefault())
            return true;
    return false;
}

bool SheetWindows::everySheet(const QList<XlsxPackage::Sheet>& parts, bool (*hidden)(const SheetWindow&)) const
{
    bool anyWorksheet = false;
    for (const XlsxPackage::Sheet& s : parts) {
        const auto found = sheets.constFind(s.part);
        if (found == sheets.constEnd() || !hidden(*found))
            return false;
        anyWorksheet = true;
    }
    return anyWorksheet;
}

bool ReadSheetWindow(QIODevice& part, SheetWindow& window)
{
    QXmlStreamReader xml(&part);
    bool inView = false, root = true, chartSheet = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && inView && IsSpreadsheetElement(xml, "sheetView"))
            return true;
        if (!xml.isStartElement())
            continue;
        if (root) {
            // A chart sheet's view has a zoom only, which the worksheet
            // that holds its chart in the .xls shows; dialog sheets have
            // views of another kind.
            chartSheet = IsSpreadsheetElement(xml, "chartsheet");
            if (!chartSheet && !IsSpreadsheetElement(xml, "worksheet"))
                return false;
            root = false;
            continue;
        }
        if (chartSheet) {
            if (IsSpreadsheetElement(xml, "sheetView")) {
                window.zoom = qBound(10, int(attributeNumber(xml.attributes(), QLatin1String("zoomScale"), 100)), 400);
                return true;
            }
            continue;
        }
        if (IsSpreadsheetElement(xml, "sheetData"))
            return inView;
        const QXmlStreamAttributes a = xml.attributes();
        if (IsSpreadsheetElement(xml, "sheetView")) {
            inView = true;
            window.showGrid = attributeBool(a, QLatin1String("showGridLines"), true);
            window.showHeaders = attributeBool(a, QLatin1String("showRowColHeaders"), true);
            window.showZeros = attributeBool(a, QLatin1String("showZeros"), true);
            window.pageBreakPreview = a.value(QLatin1String("view")) == QLatin1String("pageBreakPreview");
            // Excel keeps a zoom from 10 to 400 %
            window.zoom = qBound(10, int(attributeNumber(a, QLatin1String("zoomScale"), 100)), 400);
            int column = 0, row = 0;
            if (ParseCellReference(a.value(QLatin1String("topLeftCell")), column, row)) {
                window.leftColumn = column;
                window.topRow = row;
            }
        } else if (inView && IsSpreadsheetElement(xml, "pane")) {
            const QStringView state = a.value(QLatin1String("state"));
            const bool frozen = state == QLatin1String("frozen") || state == QLatin1String("frozenSplit");
            window.xSplit = qMax(0.0, attributeNumber(a, QLatin1String("xSplit"), 0));
            window.ySplit = qMax(0.0, attributeNumber(a, QLatin1String("ySplit"), 0));
            if (frozen) {
                // a frozen pane counts whole columns and rows
                window.xSplit = std::floor(window.xSplit);
                window.ySplit = std::floor(window.ySplit);
            }
            if (window.xSplit > 0 || window.ySplit > 0)
                window.pane = frozen ? SheetWindow::Pane::Frozen : SheetWindow::Pane::Split;
        } else if (inView && IsSpreadsheetElement(xml, "selection")) {
            xml.skipCurrentElement();
        }
    }
    return inView;
}

SheetWindows ReadSheetWindows(const XlsxPackage& package, const QList<XlsxPackage::Sheet>& parts)
{
    SheetWindows out;
    for (const XlsxPackage::Sheet& s : parts) {
        if (s.part.isEmpty() || out.sheets.contains(s.part))
            continue;
        std::unique_ptr<QIODevice> device = package.openPart(s.part);
        SheetWindow window;
        if (device && ReadSheetWindow(*device, window))
            out.sheets.insert(s.part, window);
    }
    out.activeSheet = qMin(activeTab(package), int(qMax<qsizetype>(parts.size(), 1)) - 1);
    return out;
}

QList<ContentLoss> LostWindowSettings(const SheetWindows& windows, const XlsWorkbook& book,
                                      const QList<XlsxPackage::Sheet>& parts)
{
    QList<ContentLoss> out;
    if (book.sheets.size() != parts.size())
        return out;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const SheetWindow w = windows.sheets.value(parts.at(i).part);
        const XlsSheetView& v = book.sheets.at(i).view;
        QStringList lost;
        switch (w.pane) {
        case SheetWindow::Pane::Frozen:
            if (!(v.frozen && v.pane && v.paneX == int(w.xSplit) && v.paneY == int(w.ySplit)))
                lost << QStringLiteral("frozen panes at %1").arg(w.frozenAt());
            break;
        case SheetWindow::Pane::Split:
            if (!(v.pane && !v.frozen && (v.paneX > 0) == (w.xSplit > 0) && (v.paneY > 0) == (w.ySplit > 0)))
                lost << QStringLiteral("a split window");
            break;
        case SheetWindow::Pane::None:
            break;
        }
        if ((w.topRow != 0 || w.leftColumn != 0) && (v.topRow != w.topRow || v.leftColumn != w.leftColumn))
            lost << QStringLiteral("the first cell shown (%1)").arg(CellName(w.leftColumn, w.topRow));
        if (w.zoom != 100 && v.shownZoom() != w.zoom)
            lost << QStringLiteral("zoom %1 %").arg(w.zoom);
        if (!w.showGrid && v.showGrid)
            lost << QStringLiteral("hidden gridlines");
        if (w.pageBreakPreview && !v.pageBreakPreview)
            lost << QStringLiteral("page-break preview");
        if (!w.showZeros && v.showZeros)
            lost << QStringLiteral("hidden zero values");
        if (!w.showHeaders && v.showHeaders)
            lost << QStringLiteral("hidden row and column headings");
        if (windows.activeSheet != 0 && i == windows.activeSheet && !v.displayed)
            lost << QStringLiteral("being the sheet shown when the workbook opens");
        if (!lost.isEmpty())
            out << ContentLoss{QString(), parts.at(i).name, QString(),
                               QStringLiteral("window settings that could not be kept in the .xls: %1")
                                   .arg(lost.join(QStringLiteral(", ")))};
    }
    return out;
}
