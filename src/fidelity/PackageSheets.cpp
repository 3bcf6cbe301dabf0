#include "fidelity/PackageSheets.h"

#include <algorithm>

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
