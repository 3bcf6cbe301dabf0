#include "xlsx/SheetWindows.h"

#include "core/CellName.h"
#include "xlsx/CellRanges.h"
#include "xlsx/WorkbookPart.h"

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
            SheetWindow::Selection s;
            const QStringView pane = a.value(QLatin1String("pane"));
            s.pane = pane == QLatin1String("bottomRight") ? 0
                : pane == QLatin1String("topRight")       ? 1
                : pane == QLatin1String("bottomLeft")     ? 2
                                                          : 3;
            if (!ParseCellReference(a.value(QLatin1String("activeCell")), s.column, s.row))
                s.column = s.row = 0;
            s.ranges = ParseRangeList(a.value(QLatin1String("sqref")));
            const bool a1Alone = s.row == 0 && s.column == 0
                && (s.ranges.isEmpty() || (s.ranges.size() == 1 && s.ranges.front() == QRect(0, 0, 1, 1)));
            if (!a1Alone || s.pane != 3)
                window.selections << s;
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
    out.activeSheet = qMin(package.workbook().activeTab, int(qMax<qsizetype>(parts.size(), 1)) - 1);
    return out;
}
