#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

class XlsFile;

// Gives the sheets of a written .xls file the header and footer texts the
// workbook gave them. Both formats write them in the same codes ("&CPage
// &P"), but the office's export writes its own: with the codes of the
// fonts and colours it holds for them added, which pushes the end of a
// long text past the 255 characters the format holds. A sheet's HEADER or
// FOOTER record that differs from the workbook's text is written anew with
// it, which changes its size and moves every later record (see
// WithRecordsInserted). A text longer than the format holds is cut there.
// The codes of pictures (&G) stay only on the sheets whose pictures the
// file was given (see XlsHeaderFooterPictures). The headers and footers of
// a sheet's first page and even pages, which the export does not write,
// are written in a HEADERFOOTER record after the sheet's page setup.
// The file is read as untrusted: a damaged or unexpected file is left as
// it was.
class XlsHeaderFooter {
public:
    // The texts of a sheet (0-based, in the workbook's order); none leaves
    // the export's as it is.
    void set(int sheet, const std::optional<QString>& header, const std::optional<QString>& footer);
    // The headers and footers of other pages (texts in the same codes);
    // written where the first page or even pages differ.
    struct OtherPages {
        bool differentOddEven = false, differentFirst = false;
        bool scaleWithDoc = true, alignWithMargins = true;
        QString evenHeader, evenFooter, firstHeader, firstFooter;
    };
    void setOtherPages(int sheet, const OtherPages& pages);
    // The sheets whose other pages were asked for; after `apply`, those
    // the file was given them.
    QList<int> otherPagesWanted() const { return m_otherPages.keys(); }
    QSet<int> otherPagesWritten() const { return m_otherPagesWritten; }
    // The sheets whose texts keep their pictures' codes.
    void setPicturesKept(const QSet<int>& sheets) { m_withPictures = sheets; }
    bool isEmpty() const { return m_texts.isEmpty() && m_otherPages.isEmpty(); }

    // The text without the codes of pictures (&G).
    static QString WithoutPictures(const QString& text);
    // The text as the .xls file can hold it: without pictures unless they
    // are kept, and cut to the format's 255 characters.
    static QString AsXlsText(const QString& text, bool withPictures = false);
    static constexpr int MostCharacters = 255;

    std::optional<QByteArray> applyTo(const QByteArray& stream);
    // The same in a file held in memory; false with `error()` set, and
    // its stream as it was, when nothing was changed.
    bool apply(XlsFile& file);
    // The file could not be written with this patch: nothing of it is kept.
    void notWritten();
    QString error() const { return m_error; }

private:
    struct Texts {
        std::optional<QString> header, footer;
    };
    QHash<int, Texts> m_texts; // as the workbook has them
    QSet<int> m_withPictures;
    QHash<int, OtherPages> m_otherPages;
    QSet<int> m_otherPagesWritten;
    QString m_error;
};
