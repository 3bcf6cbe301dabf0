#pragma once

#include "xls/BiffIds.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class XlsFile;

// Writes the pictures of the sheets' headers and footers into a written
// .xls file; the office's export leaves them out. The format keeps them in
// drawings of their own, apart from the sheets' other drawings (HFPICTURE
// records, which carry OfficeArt data):
//   - in the workbook's globals, one drawing group that holds each picture
//     once (a blip store), before the other drawings' group and the shared
//     strings;
//   - in each sheet, a drawing with one picture shape per place, named
//     after its place ("LH" the left of the header, "CF" the centre of the
//     footer…) and sized in pixels; in a worksheet after its drawings and
//     before its notes and window, in a chart sheet before its page setup.
// A section of the header or footer shows its picture where its text holds
// the code &G, which the texts keep (see XlsHeaderFooter). Data longer
// than a record holds goes on in further HFPICTURE records marked as going
// on. The records add to the stream and move every later record (see
// WithRecordsInserted). The file is read as untrusted: a damaged or
// unexpected file (one that holds such pictures already, say) is left as
// it was, and so are all sheets when one cannot be given its pictures.
class XlsHeaderFooterPictures {
public:
    struct Picture {
        QString place;       // "LH", "CH", "RH", "LF", "CF" or "RF"
        QByteArray data;     // the image file: PNG or JPEG
        QString title;       // the picture's name; may be empty
        int width = 0, height = 0; // as shown, pixels
        std::optional<bool> lockAspectRatio, lockRotation; // none: not said
    };

    // The pictures of a sheet (0-based, in the workbook's order).
    void give(int sheet, const QList<Picture>& pictures);
    bool isEmpty() const { return m_pictures.isEmpty(); }
    // Whether the picture can be written at all: a place of the format's,
    // an image of a kind the format holds (PNG, JPEG), a size.
    static bool Writable(const Picture& picture);

    std::optional<QByteArray> applyTo(const QByteArray& stream);
    // The same in a file held in memory; false with `error()` set, and
    // its stream as it was, when nothing was changed.
    bool apply(XlsFile& file);
    // The file could not be written with this patch: nothing of it is kept.
    void notWritten();
    QString error() const { return m_error; }
    // After `apply`: the sheets given their pictures.
    QSet<int> kept() const { return m_kept; }
    // The places of the pictures a sheet is given.
    QStringList placesOf(int sheet) const;

    // Records whose data is longer than this go on in further records.
    static constexpr int MostRecordData = Biff::MostRecordData;

private:
    QMap<int, QList<Picture>> m_pictures;
    QSet<int> m_kept;
    QString m_error;
};
