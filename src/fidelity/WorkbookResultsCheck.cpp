#include "fidelity/WorkbookResultsCheck.h"

#include "xlsx/SheetValues.h"
#include "xlsx/XlsxPackage.h"
#include "core/Timing.h"
#include "fidelity/SheetErrors.h"
#include "fidelity/SheetResultsPutBack.h"
#include "fidelity/ValueCheck.h"
#include "fidelity/XlsPreparation.h"

#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>

#include <algorithm>
#include <deque>
#include <memory>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY;
using com::sun::star::uno::UNO_QUERY_THROW;

QList<ContentLoss> KeepWorkbookResults(const Reference<lang::XComponent>& doc, const XlsxPackage& package,
                                       const PackageSheets& sheets, PackageValues values,
                                       const QHash<sal_Int32, QSet<CellPlace>>* formulasAsValues)
{
    QList<ContentLoss> losses;
    if (!sheets.matched())
        return losses;
    const QList<XlsxPackage::Sheet>& parts = sheets.parts;
    const std::function<sal_Int32()> booleanFormatKey = BooleanFormatOnce(doc);
    const std::function<void()> allowChanges = AllowChangesOnce(doc);
    std::deque<SheetResultsPutBack> kept; // stays where it is: the others hold references to it
    for (const Reference<sheet::XSpreadsheet>& sheet : sheets.sheets)
        kept.emplace_back(sheet, booleanFormatKey, allowChanges);
    if (!values.read) {
        StageTimer reading("keep-values-read", QString());
        values = ReadPackageValues(package);
    }
    std::vector<std::unique_ptr<SheetValueCheck>> checks; // by sheet; none for a sheet without a part
    static const QSet<CellPlace> none;
    auto onlyAt = [&](sal_Int32 i) -> const QSet<CellPlace>* {
        if (!formulasAsValues)
            return nullptr;
        const auto cells = formulasAsValues->constFind(i);
        return cells == formulasAsValues->constEnd() ? &none : &*cells;
    };
    for (sal_Int32 i = 0; i < sal_Int32(kept.size()); ++i)
        checks.push_back(parts.at(i).part.isEmpty()
                             ? nullptr
                             : std::make_unique<SheetValueCheck>(kept[i], values.sheets.value(parts.at(i).part),
                                                                 onlyAt(i)));
    std::vector<std::unique_ptr<SheetErrors>> errors; // the same, for errors
    for (sal_Int32 i = 0; i < sal_Int32(kept.size()); ++i)
        errors.push_back(checks[i] ? std::make_unique<SheetErrors>(kept[i], checks[i]->values(), onlyAt(i)) : nullptr);
    // A result put in makes the formulas that depend on it calculate
    // again, and some of those give errors in their turn (a cube function
    // that read the error of another), or other values: both are looked
    // for again, a few times at most.
    bool changed = true;
    for (int round = 0; round < 4 && changed; ++round) {
        changed = false;
        {
            StageTimer timer("keep-errors", QString());
            for (sal_Int32 i = 0; i < sal_Int32(errors.size()); ++i)
                if (errors[i] && errors[i]->findErrors() && errors[i]->keep())
                    changed = true;
            CalculateErrorFormulas(doc, kept);
        }
        {
            StageTimer timer("keep-values", QString());
            for (const auto& check : checks)
                if (check && check->check())
                    changed = true;
            CalculateErrorFormulas(doc, kept);
        }
    }
    if (changed) // what the last values put in changed is not put right again
        for (const auto& check : checks)
            if (check)
                check->countLeft();
    for (sal_Int32 i = 0; i < sal_Int32(kept.size()); ++i) {
        losses += kept[i].report();
        if (checks[i])
            losses += checks[i]->report();
    }
    return losses;
}
