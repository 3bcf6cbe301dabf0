#include "fidelity/PackageSheets.h"

#include "fidelity/UnoConversions.h"
#include "xls/XlsSheetNames.h"

#include <algorithm>

#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/uno/RuntimeException.hpp>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY_THROW;

PackageSheets MatchPackageSheets(const DocumentSheets& sheets, const XlsxPackage& package)
{
    PackageSheets matched;
    if (sheets.empty() || !package.isOpen() || !package.workbookPart().endsWith(QLatin1String(".xml")))
        return matched;
    matched.parts = package.sheets();
    if (qsizetype(sheets.size()) == matched.parts.size()
        && std::all_of(sheets.begin(), sheets.end(), [](const auto& sheet) { return sheet.is(); }))
        matched.sheets = sheets;
    return matched;
}

std::vector<const SheetFeatures*> FeaturesOf(const PackageSheets& sheets, const PackageValues& values)
{
    std::vector<const SheetFeatures*> features;
    if (!sheets.matched() || !values.read)
        return features;
    for (const XlsxPackage::Sheet& part : sheets.parts) {
        const auto found = values.sheets.constFind(part.part);
        features.push_back(found == values.sheets.constEnd() ? nullptr : &found->features);
    }
    return features;
}

QStringList KeepPackageSheetNames(const Reference<lang::XComponent>& doc, const PackageSheets& sheets)
{
    QStringList given;
    if (!sheets.matched())
        return given;
    QStringList names;
    for (const Reference<sheet::XSpreadsheet>& sheet : sheets.sheets)
        names << toQ(Reference<container::XNamed>(sheet, UNO_QUERY_THROW)->getName());
    const std::function<void()> allowChanges = AllowChangesOnce(doc);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& wanted = sheets.parts.at(i).name;
        if (names.at(i) == wanted || !XlsSheetNames::Holds(wanted))
            continue;
        bool taken = false;
        for (qsizetype other = 0; other < names.size(); ++other)
            taken = taken || (other != i && names.at(other).compare(wanted, Qt::CaseInsensitive) == 0);
        if (taken)
            continue;
        try {
            allowChanges();
            Reference<container::XNamed>(sheets.sheets[size_t(i)], UNO_QUERY_THROW)->setName(toOU(wanted));
            names[i] = wanted;
            given << wanted;
        } catch (const uno::RuntimeException&) {
            // the office keeps its name; the written file is given the workbook's
        }
    }
    return given;
}
