#include "fidelity/WrittenFileCheck.h"

#include "fidelity/WrittenXlsCheck.h"
#include "core/AppError.h"
#include "core/Timing.h"
#include "fidelity/SheetResultsPutBack.h"
#include "fidelity/UnoConversions.h"
#include "fidelity/XlsPreparation.h"

#include <com/sun/star/lang/DisposedException.hpp>

#include <deque>
#include <map>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY;

namespace {

void readBack(WrittenXlsCheck& check, const QString& written, const QByteArray& bytes, const PackageValues& values,
              const PackageSheets& sheets)
{
    StageTimer timer("read-back", written);
    if (!(bytes.isEmpty() ? check.run(written, values, sheets.parts) : check.run(bytes, values, sheets.parts)))
        throw AppError(QStringLiteral("\"%1\" was written, but cannot be read back as a .xls file (%2); it was not "
                                      "put in place.")
                           .arg(written, check.error()));
}

} // namespace

QList<ContentLoss> CheckWrittenFile(const Reference<lang::XComponent>& doc, const PackageSheets& sheets,
                                    const PackageValues& values, const SheetWindows& windows,
                                    const QString& written, const std::function<QByteArray()>& bytes,
                                    const std::function<void()>& storeAgain,
                                    const std::function<void(const XlsWorkbook&)>& onRead)
{
    if (!sheets.matched() || !values.read || !values.everyValue)
        return {};
    WrittenXlsCheck check;
    check.setWindows(windows);
    check.setOnRead(onRead);
    readBack(check, written, bytes ? bytes() : QByteArray(), values, sheets);
    if (check.differences().isEmpty())
        return check.losses(sheets.parts);

    // Each difference mended once: the workbook's value put in, a formula's
    // in its place. A cell of an array formula is only named: the office
    // takes no value into part of an array.
    std::map<int, std::map<CellPlace, CachedCellValue>> formulas, constants;
    for (const WrittenXlsCheck::Difference& d : check.differences())
        if (SheetResultsPutBack::keepable(d.expected) && !d.inArray && d.sheet < int(sheets.sheets.size()))
            (d.formula ? formulas : constants)[d.sheet][d.place] = d.expected;
    const std::function<sal_Int32()> booleanFormatKey = BooleanFormatOnce(doc);
    const std::function<void()> allowChanges = AllowChangesOnce(doc);
    std::deque<SheetResultsPutBack> kept;
    {
        StageTimer timer("mend-written", written);
        for (int i = 0; i < int(sheets.sheets.size()); ++i) {
            if (!formulas.count(i) && !constants.count(i))
                continue;
            SheetResultsPutBack& k = kept.emplace_back(sheets.sheets[size_t(i)], booleanFormatKey, allowChanges);
            try {
                if (formulas.count(i))
                    k.put(formulas[i], SheetResultsPutBack::OfficeHad::Values);
                if (constants.count(i))
                    k.putValues(constants[i]);
            } catch (const lang::DisposedException&) {
                throw; // the office is gone: the store fails
            } catch (const uno::Exception& e) {
                // What the office would not take stays as written, and named.
                qWarning("LibreOffice would not take a value put back into %s: %s", qPrintable(written),
                         qPrintable(toQ(e.Message)));
            }
        }
        // Error formulas put in give their error only once calculated.
        CalculateErrorFormulas(doc, kept);
    }
    QList<ContentLoss> losses;
    if (!kept.empty()) {
        StageTimer timer("store-again", written);
        storeAgain();
        readBack(check, written, bytes ? bytes() : QByteArray(), values, sheets);
        for (const SheetResultsPutBack& k : kept)
            losses += k.report();
    }
    return losses + check.losses(sheets.parts);
}
