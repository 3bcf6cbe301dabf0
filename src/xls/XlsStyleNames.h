#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The cell styles Excel 2007 and later build in beyond those of Excel 97
// (Good, Bad, Heading 1, 20% - Accent1 …) given the names Excel gives them
// in its own .xls files. The office loads each as a style of its own named
// "Excel Built-in Good" and its export writes that name; Excel writes such
// a style as a user style named "Good". A name another style of the file
// holds (in any case) is left as written.
class XlsStyleNames {
public:
    std::optional<QByteArray> applyTo(const QByteArray& stream);
    QString error() const { return m_error; }
    // After `applyTo`: the names given, as written before.
    const QList<QString>& renamed() const { return m_renamed; }

private:
    QList<QString> m_renamed;
    QString m_error;
};
