/*
 * Turns the spilling dynamic arrays that ReadSpillingArrays finds in a workbook package into
 * losses. It adds one loss for each entry it returns, naming that entry's sheet, first cell and
 * count of formulas.
 */
#include "fidelity/SpillingArrayLosses.h"

#include "xlsx/SpillingArrays.h"

QList<ContentLoss> SpillingArrayLosses(const XlsxPackage& package)
{
    QList<ContentLoss> losses;
    for (const SpillingArrays& sheet : ReadSpillingArrays(package))
        losses << ContentLoss{QString(),
                              sheet.sheet,
                              sheet.firstCell,
                              LossText(QT_TRANSLATE_NOOP("Losses", "%1 dynamic array formula(s) whose results spill "
                                                                   "into the cells around them; the .xls format has "
                                                                   "no spilling, so each is kept as a fixed array "
                                                                   "over the cells it filled."))
                                  .arg(sheet.count),
                              LossKind::SpillingArray,
                              sheet.count};
    // Empty when ReadSpillingArrays returns no entries.
    return losses;
}
