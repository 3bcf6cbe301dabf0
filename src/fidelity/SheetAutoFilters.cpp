#include "fidelity/SheetAutoFilters.h"

#include "fidelity/UnoConversions.h"
#include "fidelity/XlsPreparation.h"
#include "xls/XlsGrid.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/sheet/XUnnamedDatabaseRanges.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>

#include <algorithm>

using namespace com::sun::star;
using uno::Reference;
using uno::UNO_QUERY;
using uno::UNO_QUERY_THROW;

QList<ContentLoss> KeepSheetAutoFilters(const Reference<lang::XComponent>& doc, const PackageSheets& sheets,
                                        const std::vector<const SheetFeatures*>& features)
{
    QList<ContentLoss> losses;
    if (!sheets.matched())
        return losses;
    Reference<sheet::XUnnamedDatabaseRanges> unnamed;
    const std::function<void()> allowChanges = AllowChangesOnce(doc);
    for (size_t i = 0; i < features.size() && i < sheets.sheets.size(); ++i) {
        const SheetFeatures* f = features[i];
        if (!f || !f->autoFilter || f->autoFilter->top() >= XlsGrid::Rows || f->autoFilter->left() >= XlsGrid::Columns)
            continue;
        if (!unnamed.is())
            Reference<beans::XPropertySet>(doc, UNO_QUERY_THROW)->getPropertyValue(rtl::OUString("UnnamedDatabaseRanges"))
                >>= unnamed;
        if (!unnamed.is())
            break;
        const sal_Int32 index = sal_Int32(i);
        bool on = false;
        if (unnamed->hasByTable(index)) {
            Reference<beans::XPropertySet> held(unnamed->getByTable(index), UNO_QUERY);
            if (held.is() && (held->getPropertyValue(rtl::OUString("AutoFilter")) >>= on) && on)
                continue; // the office holds it, or a table's filter took the sheet's place
        }
        const QRect r = *f->autoFilter;
        const QString sheet = sheets.parts.at(qsizetype(i)).name;
        try {
            allowChanges();
            table::CellRangeAddress address;
            address.Sheet = sal_Int16(index);
            address.StartColumn = r.left();
            address.StartRow = r.top();
            address.EndColumn = std::min(r.right(), XlsGrid::Columns - 1);
            address.EndRow = std::min(r.bottom(), XlsGrid::Rows - 1);
            unnamed->setByTable(address);
            Reference<beans::XPropertySet>(unnamed->getByTable(index), UNO_QUERY_THROW)
                ->setPropertyValue(rtl::OUString("AutoFilter"), uno::Any(true));
        } catch (const uno::RuntimeException&) {
            throw; // the office is gone, or will not work either way
        } catch (const uno::Exception& e) {
            losses << ContentLoss{QString(), sheet, CellName(r.left(), r.top()),
                                  LossText(QT_TRANSLATE_NOOP("Losses", "The sheet's autofilter (%1) cannot be kept: "
                                                                       "LibreOffice would not make it (%2)."))
                                      .arg(RangeName(r), toQ(e.Message)),
                                  LossKind::FilterNotKept};
            continue;
        }
    }
    return losses;
}
