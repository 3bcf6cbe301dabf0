#include "command/ConversionReport.h"

#include <QDataStream>
#include <QFile>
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

QDataStream& operator<<(QDataStream& out, const ReportEntry& entry)
{
    return out << entry.source << entry.target << entry.result << entry.message;
}

QDataStream& operator>>(QDataStream& in, ReportEntry& entry)
{
    return in >> entry.source >> entry.target >> entry.result >> entry.message;
}

QByteArray ConversionReport::text() const
{
    QByteArray text;
    if (m_format == ReportFormat::Tsv)
        text = "source\ttarget\tresult\tmessage\n";
    for (const ReportEntry& r : std::as_const(m_entries)) {
        if (m_format == ReportFormat::JsonLines) {
            const QJsonObject line{{QStringLiteral("source"), r.source},
                                   {QStringLiteral("target"), r.target},
                                   {QStringLiteral("result"), r.result},
                                   {QStringLiteral("message"), r.message}};
            text += QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
        } else {
            text += QStringList{field(r.source), field(r.target), r.result, field(r.message)}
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
    if (file == QLatin1String("-") && standardOutput) {
        if (standardOutput(text()))
            return true;
        why = QStringLiteral("the output was closed.");
    } else if (file == QLatin1String("-")) {
        QFile out;
        if (out.open(stdout, QIODevice::WriteOnly)) {
            const QByteArray bytes = text();
            if (out.write(bytes) == bytes.size() && out.flush())
                return true;
        }
        why = out.errorString();
    } else {
        QSaveFile report(file);
        if (report.open(QIODevice::WriteOnly)) {
            report.write(text());
            if (report.commit())
                return true;
        }
        why = report.errorString();
    }
    if (error)
        *error = why;
    return false;
}
