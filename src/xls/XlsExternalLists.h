#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

// What a workbook stream's globals list for formulas to refer to beyond
// their own sheet: the books (SUPBOOK: the workbook itself, the add-ins,
// other workbooks) with the names each holds (EXTERNNAME; the workbook's
// own NAME records for itself), and the EXTERNSHEET entries that 3-D
// references and calls by name go through. With where the records lie, for
// lists to be made whole. Read once; throws BiffError for a stream that
// cannot be read as records.
class XlsExternalLists {
public:
    enum class BookKind { Self, AddIns, Other };
    struct Book {
        BookKind kind = BookKind::Other;
        qsizetype end = 0; // after the SUPBOOK and its EXTERNNAME records
        QStringList names; // its EXTERNNAMEs, in capitals
    };
    struct Entry {
        quint16 book = 0, first = 0, last = 0;
    };

    explicit XlsExternalLists(const QByteArray& stream);

    QList<Book> books;
    QList<Entry> entries;
    int selfNames = 0;          // the workbook's NAME records
    QStringList sheets;         // the BOUNDSHEET names, in order
    qsizetype externSheetAt = -1; // the EXTERNSHEET record, if any
    // Where lists go in globals that have none: before the names, the
    // drawings' group and the shared strings, or the globals' end.
    qsizetype listsAt = -1;

    // The count of names the book holds.
    int namesOf(int book) const;
    // Whether every 3-D reference and call by name of a formula (its
    // tokens) is to an entry and a name the lists hold; a formula of tokens
    // not known counts as so.
    bool resolves(const QByteArray& formula) const;
};
