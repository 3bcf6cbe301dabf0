#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// The sheets of a written file given the names the workbook gave them,
// where the office wrote others: it loads a sheet named like its own first
// sheet in another case ("sheet1") as "sheet1 -1". Each BOUNDSHEET record
// whose name differs is written anew; the sheets' substreams move by what
// the records grew or shrank (see RecordInsertion). A name the format
// cannot hold (none, over 31 characters, one of : \ / ? * [ ], a lone
// surrogate, or an apostrophe at either end), or that another sheet holds in any case, is
// left as written.
class XlsSheetNames {
public:
    // The name of the sheet of that index, in the order of the BOUNDSHEET records.
    void name(int sheet, const QString& name) { m_names.insert(sheet, name); }
    bool isEmpty() const { return m_names.isEmpty(); }

    std::optional<QByteArray> applyTo(const QByteArray& stream);
    QString error() const { return m_error; }
    // After `applyTo`: the sheets given their names.
    const QList<int>& renamed() const { return m_renamed; }

    // Whether the .xls format holds a sheet of that name.
    static bool Holds(const QString& name);

private:
    QMap<int, QString> m_names;
    QList<int> m_renamed;
    QString m_error;
};
