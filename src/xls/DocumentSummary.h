#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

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

// Rewrites the .xls file at `path` with its document summary stream so
// changed: the container is written anew beside it and replaces it only
// when complete. Answers how many values were written; -1 with `error` set
// when the file could not be read or written (then it is unchanged).
int WriteDocumentSummary(const QString& path, const DocumentSummary& summary, QString* error = nullptr);
