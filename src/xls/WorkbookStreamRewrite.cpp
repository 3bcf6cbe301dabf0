#include "xls/WorkbookStreamRewrite.h"

#include "xls/CompoundFile.h"
#include "xls/CompoundFileWriter.h"

#include <QFile>

bool RewriteWorkbookStream(const QString& path,
                           const std::function<std::optional<QByteArray>(const QByteArray& stream, QString* error)>& change,
                           QString* error)
{
    auto failed = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(file.errorString());
    CompoundFile container;
    if (!container.open(file.readAll()))
        return failed(container.error());
    file.close();
    const std::optional<quint32> index = container.indexOf(QStringLiteral("Workbook"));
    const std::optional<QByteArray> stream = container.stream(QStringLiteral("Workbook"));
    if (!index || !stream)
        return failed(QStringLiteral("it holds no workbook stream"));
    QString why;
    const std::optional<QByteArray> changed = change(*stream, &why);
    if (!changed)
        return failed(why);
    if (*changed == *stream)
        return true;
    CompoundFileWriter writer(container);
    writer.replace(*index, *changed);
    if (!writer.write(path))
        return failed(writer.error());
    return true;
}
