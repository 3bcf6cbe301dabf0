#pragma once

#include <QByteArray>
#include <QHash>
#include <QPair>

#include <optional>

// The formulas of a written workbook stream, each with what it holds that
// no formula of a workbook did: an error constant and nothing else (#N/A,
// as the export writes a formula it cannot), a reference written as #REF!
// (a cell the .xls grid has not), tokens longer than Excel 97-2003 reads
// (1,800 bytes); none for most. By sheet (0-based, in the order of the
// substreams), then by place (column, row).
struct XlsWrittenFormulas {
    // BooleanOnly: TRUE or FALSE and nothing else, as the export writes a
    // boolean the office holds as a formula.
    enum Kind : quint8 { ErrorOnly = 1, ReferenceErrors = 2, TooLong = 4, BooleanOnly = 8 };
    // A cell of an array or a shared formula has the kinds of the formula
    // it shares.
    struct Found {
        quint8 kinds = 0;
        int error = -1; // the constant's code, for ErrorOnly; 0 or 1 for BooleanOnly
        std::optional<QPair<int, int>> sharedWith; // the formula's first cell (column, row)
    };
    using Place = QPair<int, int>; // column, row
    QHash<int, QHash<Place, Found>> sheets;

    static constexpr int LongestTokens = 1800;

    // Nothing when the stream cannot be read as records.
    static std::optional<XlsWrittenFormulas> find(const QByteArray& stream);
};
