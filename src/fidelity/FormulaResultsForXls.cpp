#include "fidelity/FormulaResultsForXls.h"

#include "core/CellName.h"
#include "xls/XlsGrid.h"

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
            result.column = cell.place.first;
            result.row = cell.place.second;
            switch (cell.value.kind) {
            case CachedCellValue::Kind::Number: result.number = cell.value.number; break;
            case CachedCellValue::Kind::Text:
                result.kind = XlsCell::Kind::Text;
                result.text = cell.value.text;
                break;
            case CachedCellValue::Kind::Boolean:
                result.kind = XlsCell::Kind::Boolean;
                result.number = cell.value.number != 0 ? 1 : 0;
                break;
            case CachedCellValue::Kind::Error: {
                const int code = XlsWorkbook::errorCode(cell.value.text);
                if (code < 0) {
                    if (!named.contains(cell.place))
                        unkept.add(cell.place.first, cell.place.second, cell.value.text);
                    continue;
                }
                result.kind = XlsCell::Kind::Error;
                result.number = code;
                break;
            }
            }
            m_results.give(int(i), result);
        }
        if (unkept.count)
            m_unkept << ContentLoss{QString(), sheets.parts.at(i).name, unkept.cell,
                                    QStringLiteral("%1 formula result(s) are errors the .xls format has not (first: "
                                                   "%2); they show the result LibreOffice calculated.")
                                        .arg(unkept.count)
                                        .arg(unkept.detail)};
    }
}
