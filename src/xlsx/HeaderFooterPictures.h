#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class XlsxPackage;

// A picture of a sheet's header or footer, as the package keeps it: a
// shape of the sheet's header-and-footer drawing (a VML part, named by the
// sheet's <legacyDrawingHF>), whose name tells its place ("LH" the left of
// the header, "CF" the centre of the footer, "LHFIRST" the first page's…)
// and whose image is a part of its own.
struct HeaderFooterPicture {
    QString place;
    QByteArray image;             // the image part as stored; empty when it cannot be read
    QString title;                // the picture's name ("o:title")
    double width = 0, height = 0; // points, as shown; 0 when not said
    std::optional<bool> lockAspectRatio, lockRotation; // none: not said
};

// The pictures of the sheet part's header-and-footer drawing, the
// relationship `drawing` of the part. `whole`, when given, tells whether
// every shape of the drawing was read with its image (one that cannot be
// read is left out). Images larger than `MostImageBytes` are not read.
QList<HeaderFooterPicture> ReadHeaderFooterPictures(const XlsxPackage& package, const QString& sheetPart,
                                                    const QString& drawing, bool* whole = nullptr);
inline constexpr qint64 MostImageBytes = 16 * 1024 * 1024;
