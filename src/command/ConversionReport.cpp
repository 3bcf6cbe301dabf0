/*
 * Serializes report entries for passing between processes, and renders them as the --report text.
 * The stream operators write an entry's first four fields, then a loss count and each loss. The
 * reader stops after the four fields when the stream ends there, so an entry from an older writer
 * reads back with no losses. text() builds the whole report in one of two formats. write() sends
 * it to a caller-given writer, to the process's standard output, or to a file replaced whole
 * through QSaveFile.
 */
#include "command/ConversionReport.h"

#include <QDataStream>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStringList>
#include <cstdio>

namespace {

// One field of a tab-separated line, escaped so that a field holds no tab
// or line end and every name can be read back exactly: \\, \t, \n, \r.
QString field(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': escaped += QStringLiteral("\\\\"); break;
        case '\t': escaped += QStringLiteral("\\t"); break;
        case '\n': escaped += QStringLiteral("\\n"); break;
        case '\r': escaped += QStringLiteral("\\r"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

} // namespace

// The losses go after the fields of the first version, which a process of
// that version leaves off and does not read.
QDataStream& operator<<(QDataStream& out, const ReportEntry& entry)
{
    out << entry.source << entry.target << entry.result << entry.message << quint32(entry.losses.size());
    for (const ContentLoss& loss : entry.losses)
        out << LossKinds::id(loss.kind) << loss.sheet << loss.cell << qint32(loss.count) << loss.what.toString();
    return out;
}

QDataStream& operator>>(QDataStream& in, ReportEntry& entry)
{
    in >> entry.source >> entry.target >> entry.result >> entry.message;
    entry.losses.clear();
    if (in.status() != QDataStream::Ok || in.atEnd())
        return in;
    quint32 count = 0;
    in >> count;
    // The loop checks the status on every pass, so a count read from damaged data does not drive a
    // long run of failing reads.
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        ContentLoss loss;
        QString kind;
        qint32 n = 1;
        QString what;
        in >> kind >> loss.sheet >> loss.cell >> n >> what;
        loss.what = LossText(what);
        loss.kind = LossKinds::fromId(kind);
        loss.count = n;
        // The file is not in the stream: every loss belongs to the entry's source.
        loss.file = entry.source;
        entry.losses << loss;
    }
    return in;
}

QByteArray ConversionReport::text() const
{
    QByteArray text;
    // Only the tab-separated form has a header line; JSON Lines starts with the first entry.
    if (m_format == ReportFormat::Tsv)
        text = "source\ttarget\tresult\tmessage\tkinds\n";
    for (const ReportEntry& r : std::as_const(m_entries)) {
        if (m_format == ReportFormat::JsonLines) {
            QJsonArray losses;
            for (const ContentLoss& loss : r.losses)
                losses.append(QJsonObject{{QStringLiteral("kind"), LossKinds::id(loss.kind)},
                                          {QStringLiteral("severity"), LossKinds::severity(loss.kind)},
                                          {QStringLiteral("sheet"), loss.sheet},
                                          {QStringLiteral("cell"), loss.cell},
                                          {QStringLiteral("count"), loss.count},
                                          {QStringLiteral("message"), loss.what.toString()}});
            const QJsonObject line{{QStringLiteral("source"), r.source},
                                   {QStringLiteral("target"), r.target},
                                   {QStringLiteral("result"), r.result},
                                   {QStringLiteral("message"), r.message},
                                   {QStringLiteral("losses"), losses}};
            // Compact JSON keeps each entry on one line, which JSON Lines needs.
            text += QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
        } else {
            QStringList kinds;
            for (const ContentLoss& loss : r.losses)
                kinds << LossKinds::id(loss.kind);
            // The result column is not escaped, since it holds one of the fixed result words. The
            // last column joins loss ids with commas in the entry's order; for example, two losses
            // give "kindA,kindB".
            text += QStringList{field(r.source), field(r.target), r.result, field(r.message), kinds.join(QLatin1Char(','))}
                        .join(QLatin1Char('\t'))
                        .append(QLatin1Char('\n'))
                        .toUtf8();
        }
    }
    return text;
}

bool ConversionReport::write(const QString& file, const OutputWriter& standardOutput, QString* error) const
{
    QString why;
    // When a writer is given, "-" goes through it and never touches this process's stdout.
    if (file == QLatin1String("-") && standardOutput) {
        if (standardOutput(text()))
            return true;
        why = QStringLiteral("the output was closed.");
    } else if (file == QLatin1String("-")) {
        QFile out;
        // A short write or a failed flush counts as failure.
        if (out.open(stdout, QIODevice::WriteOnly)) {
            const QByteArray bytes = text();
            if (out.write(bytes) == bytes.size() && out.flush())
                return true;
        }
        why = out.errorString();
    } else {
        QSaveFile report(file);
        if (report.open(QIODevice::WriteOnly)) {
            // A failed write is caught by commit, which then discards the temporary and leaves any
            // earlier report file as it was.
            report.write(text());
            if (report.commit())
                return true;
        }
        why = report.errorString();
    }
    // The error pointer is optional; the reason is dropped when it is null.
    if (error)
        *error = why;
    return false;
}
