#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// Checks on converted files, independent of the program's own code.
namespace WorkbookChecks {

// An OLE2 compound file that holds a stream named "Workbook": the binary
// workbook format.
inline bool isBinaryWorkbook(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = f.readAll();
    static const QByteArray magic = QByteArray::fromHex("d0cf11e0a1b11ae1");
    static const QByteArray stream = QByteArray("W\0o\0r\0k\0b\0o\0o\0k\0", 16);
    return data.startsWith(magic) && data.contains(stream);
}

// Converts a file with a separate office process and its own profile;
// answers the path of the result, or empty text.
inline QString convertWithOffice(const QString& file, const QString& format, const QString& outDir)
{
    QTemporaryDir profile;
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(QStringLiteral("soffice"),
            {QStringLiteral("-env:UserInstallation=file://") + profile.path(), QStringLiteral("--headless"),
             QStringLiteral("--norestore"), QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"),
             outDir, file});
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished();
        return QString();
    }
    const QString result = outDir + QLatin1Char('/') + QFileInfo(file).completeBaseName() + QLatin1Char('.') + format;
    return QFileInfo::exists(result) ? result : QString();
}

// A workbook of `rows` rows of three cells, "tall.xlsx" in `folder`, made
// by a separate office; empty text when it could not be made.
inline QString tallWorkbook(const QString& folder, int rows)
{
    const QString csv = folder + QStringLiteral("/tall.csv");
    QFile out(csv);
    if (!out.open(QIODevice::WriteOnly))
        return QString();
    for (int i = 1; i <= rows; ++i)
        out.write(QByteArray::number(i) + ",some text in a cell," + QByteArray::number(i * 3) + "\n");
    out.close();
    return convertWithOffice(csv, QStringLiteral("xlsx"), folder);
}

// The first sheet's cells as CSV text, read back by a separate office.
inline QString firstSheetAsCsv(const QString& workbook)
{
    QTemporaryDir out;
    QFile csv(convertWithOffice(workbook, QStringLiteral("csv"), out.path()));
    if (!csv.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(csv.readAll());
}

} // namespace WorkbookChecks
