#include "fidelity/HeaderFooterPicturesForXls.h"

#include "xls/XlsWorkbook.h"
#include "xlsx/HeaderFooterPictures.h"
#include "xlsx/SheetFeatures.h"

#include <cmath>

std::optional<QList<XlsHeaderFooterPictures::Picture>> HeaderFooterPicturesForXls(const XlsxPackage& package,
                                                                                  const QString& sheetPart,
                                                                                  const SheetFeatures& features)
{
    if (!features.headerFooterPictures || features.headerFooterDrawing.isEmpty())
        return std::nullopt;
    bool whole = false;
    const QList<HeaderFooterPicture> read =
        ReadHeaderFooterPictures(package, sheetPart, features.headerFooterDrawing, &whole);
    if (!whole || read.isEmpty())
        return std::nullopt;
    QList<XlsHeaderFooterPictures::Picture> out;
    for (const HeaderFooterPicture& p : read) {
        XlsHeaderFooterPictures::Picture picture;
        picture.place = p.place;
        picture.data = p.image;
        picture.title = p.title;
        picture.width = int(std::lround(p.width * 96 / 72));
        picture.height = int(std::lround(p.height * 96 / 72));
        picture.lockAspectRatio = p.lockAspectRatio;
        picture.lockRotation = p.lockRotation;
        if (!XlsHeaderFooterPictures::Writable(picture))
            return std::nullopt;
        out.append(picture);
    }
    return out;
}

QList<ContentLoss> HeaderFooterPicturesNotWritten(const XlsHeaderFooterPictures& pictures, const XlsWorkbook& book,
                                                  const QStringList& sheetNames)
{
    QList<ContentLoss> out;
    for (int sheet : pictures.kept()) {
        const QStringList shown = sheet < book.sheets.size() ? book.sheets.at(sheet).headerFooterPictures : QStringList();
        for (const QString& place : pictures.placesOf(sheet))
            if (!shown.contains(place)) {
                out << ContentLoss{QString(), sheetNames.value(sheet), QString(),
                                   LossText(QT_TRANSLATE_NOOP("Losses", "The pictures in the sheet's header or "
                                                                        "footer were not written to the .xls file; "
                                                                        "the header and footer keep their text.")),
                                   LossKind::HeaderPicture};
                break;
            }
    }
    return out;
}
