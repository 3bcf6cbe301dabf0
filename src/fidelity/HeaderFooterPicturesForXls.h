#pragma once

#include "core/ContentLoss.h"
#include "xls/XlsHeaderFooterPictures.h"

#include <QList>
#include <QString>

#include <optional>

class XlsWorkbook;
class XlsxPackage;
struct SheetFeatures;

// The pictures of a sheet's header and footer as the .xls file is to be
// given them: each read from the package with its image, its size in
// pixels (at 96 to the inch, as the points of the workbook's drawing are
// shown on screen), its name and its locks. Nothing when the sheet has
// none, or when one cannot be written: of a place the .xls format has not
// (the first or even pages'), of an image it does not hold (only PNG and
// JPEG), without a size, or unreadable; the sheet's pictures are then
// named as lost together.
std::optional<QList<XlsHeaderFooterPictures::Picture>> HeaderFooterPicturesForXls(const XlsxPackage& package,
                                                                                  const QString& sheetPart,
                                                                                  const SheetFeatures& features);

// The sheets given their pictures whose pictures the written file, read
// back, does not show, one line each; `sheetNames` in the workbook's order.
QList<ContentLoss> HeaderFooterPicturesNotWritten(const XlsHeaderFooterPictures& pictures, const XlsWorkbook& book,
                                                  const QStringList& sheetNames);
