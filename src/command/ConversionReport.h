#pragma once

#include "core/CommandLine.h"
#include "core/ContentLoss.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

class QDataStream;

// One workbook's line of a `--convert` report.
struct ReportEntry {
    QString source;
    QString target;
    QString result; // converted, lossy, failed, skipped
    QString message;
    // The losses its message names, each with its kind, sheet, cell and
    // count (their file is the source).
    QList<ContentLoss> losses;

    bool operator==(const ReportEntry&) const = default;
};

QDataStream& operator<<(QDataStream& out, const ReportEntry& entry);
QDataStream& operator>>(QDataStream& in, ReportEntry& entry);

// The report `--report` asks for: a line per workbook, tab-separated with a
// header line (`\\`, `\t`, `\n`, `\r` escaped; the kinds of its losses, in
// its message's order, in the last column) or JSON Lines (its losses as
// objects: kind, severity, sheet, cell, count, message), written to a file
// whole or to the standard output. The command writes it at its end;
// a command whose converting process died writes it from what that
// process told before it died.
class ConversionReport {
public:
    explicit ConversionReport(ReportFormat format = ReportFormat::Tsv) : m_format(format) {}

    void append(const ReportEntry& entry) { m_entries.append(entry); }
    const QList<ReportEntry>& entries() const { return m_entries; }
    QByteArray text() const;

    // Where `-` goes instead of this process's standard output; false when
    // it could not be written there.
    using OutputWriter = std::function<bool(const QByteArray&)>;
    // Writes the report to `file` (`-`: the standard output); false with
    // `error` set when it could not be written.
    bool write(const QString& file, const OutputWriter& standardOutput, QString* error) const;

private:
    ReportFormat m_format;
    QList<ReportEntry> m_entries;
};
