#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// What the OfficeArt data of a file's header and footer pictures holds
// (HFPICTURE records, joined), read as untrusted: a length past its data
// ends the reading there, and nothing is read beyond the data given.
class HeaderFooterDrawing {
public:
    // How many entries the blip store of the workbook's drawing group has.
    static int BlipsOf(const QByteArray& group);
    // The picture shapes of a sheet's drawing: each one's name (its place,
    // "LH"…) and the blip it shows (1-based in the store; 0 for none).
    static QMap<QString, int> PicturesOf(const QByteArray& drawing);
};
