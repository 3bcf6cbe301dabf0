#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

class XlsFile;

// Gives the fonts of a written .xls file back the names the workbook gave
// them. The office's .xls export writes, in place of some fonts, the font
// that Windows has for them ("Courier" as "Courier New", "Liberation Sans"
// as "Arial"), so the file would name a font the workbook never named. Each
// font record (FONT) of such a name is written anew with the workbook's,
// which changes its size and so moves every later record (see
// WithRecordsInserted). The file is read as untrusted: a damaged or
// unexpected file is left as it was.
class XlsFontNames {
public:
    // Font records named `written` are to be named `wanted`.
    void rename(const QString& written, const QString& wanted);
    bool isEmpty() const { return m_names.isEmpty(); }

    // The stream with the fonts renamed; nothing with `error()` set when it
    // cannot be read as a workbook stream.
    std::optional<QByteArray> applyTo(const QByteArray& stream);
    // The same in a file held in memory; false with `error()` set, and
    // its stream as it was, when nothing was changed.
    bool apply(XlsFile& file);
    QString error() const { return m_error; }

private:
    QHash<QString, QString> m_names; // written -> wanted
    QString m_error;
};
