#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class XlsFile;

// The document properties a workbook holds that an .xls carries in the
// built-in section of its "\005DocumentSummaryInformation" property set:
// category, manager and company. The office writes them only as
// user-defined properties ("OOXMLCorePropertyCategory", "Manager",
// "Company"), which an older Excel shows among the custom ones.
struct DocumentSummary {
    QString category;
    QString manager;
    QString company;

    bool isEmpty() const { return category.isEmpty() && manager.isEmpty() && company.isEmpty(); }
};

// The property set stream with the summary's non-empty values written into
// its built-in section (as strings in that section's code page) and their
// user-defined duplicates dropped from the second section; every other
// property stays as it was. A value the code page cannot spell is left as
// it was. Nothing, with `error` set, when the stream is no property set
// this can read. `moved`, when given, is set to how many values were written.
std::optional<QByteArray> WithBuiltInSummary(const QByteArray& stream, const DocumentSummary& summary,
                                             QString* error = nullptr, int* moved = nullptr);

// The same in a file held in memory: its document summary stream so
// changed. Answers how many values were written; -1 with `error` set when
// the stream could not be read (then it is unchanged).
int WriteDocumentSummary(XlsFile& file, const DocumentSummary& summary, QString* error = nullptr);
