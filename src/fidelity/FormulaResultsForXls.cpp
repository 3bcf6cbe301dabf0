#include "fidelity/FormulaResultsForXls.h"

#include "core/CellName.h"
#include "xls/XlsGrid.h"

bool FormulaResultsForXls::xlsValue(const CachedCellValue& value, const CellPlace& at, XlsCell& cell)
{
    cell = XlsCell();
    cell.column = at.first;
    cell.row = at.second;
    switch (value.kind) {
    case CachedCellValue::Kind::Number: cell.number = value.number; break;
    case CachedCellValue::Kind::Text:
        cell.kind = value.text.isEmpty() ? XlsCell::Kind::EmptyText : XlsCell::Kind::Text;
        cell.text = value.text;
        break;
    case CachedCellValue::Kind::Boolean:
        cell.kind = XlsCell::Kind::Boolean;
        cell.number = value.number != 0 ? 1 : 0;
        break;
    case CachedCellValue::Kind::Error: {
        const int code = XlsWorkbook::errorCode(value.text);
        if (code < 0)
            return false;
        cell.kind = XlsCell::Kind::Error;
        cell.number = code;
        break;
    }
    }
    return true;
}

FormulaResultsForXls::FormulaResultsForXls(const PackageValues& values, const PackageSheets& sheets,
                                           const QHash<sal_Int32, QSet<CellPlace>>& namedAlready)
{
    if (!values.read || !sheets.matched())
        return;
    for (qsizetype i = 0; i < sheets.parts.size(); ++i) {
        const auto part = values.sheets.constFind(sheets.parts.at(i).part);
        if (part == values.sheets.constEnd() || !part->formulas)
            continue;
        FirstFound unkept;
        const QSet<CellPlace> named = namedAlready.value(sal_Int32(i));
        for (const SheetValues::Cell& cell : part->cells) {
            if (cell.origin != SheetValues::Origin::Formula || cell.place.first >= XlsGrid::Columns
                || cell.place.second >= XlsGrid::Rows)
                continue;
            XlsCell result;
            if (!xlsValue(cell.value, cell.place, result)) {
                if (!named.contains(cell.place))
                    unkept.add(cell.place.first, cell.place.second, cell.value.text);
                continue;
            }
            m_results.give(int(i), result);
        }
        if (unkept.count)
            m_unkept << ContentLoss{QString(),
                                    sheets.parts.at(i).name,
                                    unkept.cell,
                                    LossText(QT_TRANSLATE_NOOP("Losses", "%1 formula result(s) are errors the .xls "
                                                                         "format has not (first: %2); they show the "
                                                                         "result LibreOffice calculated."))
                                        .arg(unkept.count)
                                        .arg(unkept.detail),
                                    LossKind::ResultErrorUnknown,
                                    unkept.count};
    }
}
