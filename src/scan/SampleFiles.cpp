#include "scan/SampleFiles.h"

#include "core/AppError.h"
#include "core/DialogService.h"
#include "core/PathHelpers.h"
#include "core/ProgramFolder.h"
#include "core/SettingsStore.h"
#include "scan/FileProbes.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

constexpr qsizetype CounterLimit = 32767;

template <class Step>
QString walk(const QByteArray& codes, const QString& key, const std::function<void()>& yield, Step step)
{
    if (codes.size() >= CounterLimit)
        throw AppError(QStringLiteral("Overflow"));
    if (key.isEmpty())
        throw AppError(QStringLiteral("Invalid procedure call or argument"));
    QByteArray out(codes.size(), '\0');
    qsizetype p = 0;
    for (qsizetype i = 0; i < codes.size(); ++i) {
        if (yield)
            yield();
        const int c = static_cast<unsigned char>(codes.at(i));
        const int k = key.at(p).unicode() & 0xFF;
        p = (p + 1) % key.size();
        out[i] = static_cast<char>(step(c, k));
    }
    return QString::fromLatin1(out);
}

} // namespace

QString ScrambleText(const QString& text, const QString& key, const std::function<void()>& yield)
{
    return walk(text.toUtf8(), key, yield, [](int c, int k) { return c + k > 255 ? c + k - 255 : c + k; });
}

QString UnscrambleText(const QString& text, const QString& key, const std::function<void()>& yield)
{
    const QString bytes =
        walk(text.toLatin1(), key, yield, [](int c, int k) { return c - k < 1 ? c - k + 255 : c - k; });
    return QString::fromUtf8(bytes.toLatin1());
}

QString SamplesFolder()
{
    // Beside the program in a build; installed, in the shared data folder.
    const QString beside = ProgramFile(QStringLiteral("Samples"));
    if (QFileInfo(beside).isDir())
        return beside;
    const QString shared =
        QDir::cleanPath(ProgramFile(QStringLiteral(PELORIN_DATA_FROM_PROGRAM "/Samples")));
    return QFileInfo(shared).isDir() ? shared : beside;
}

void RecordSampleFiles(const std::function<void()>& yield)
{
    const NameArray names = ListFolderFiles(SamplesFolder(), QStringLiteral("*.*"));
    QString list;
    for (int i = 1; i <= names.upperBound; ++i)
        list += SamplesFolder() + PathSeparator() + names.at(i) + QLatin1Char('|');
    if (!list.isEmpty())
        list.chop(1);
    SettingsStore::Save(QStringLiteral("Snapshot"), ScrambleText(list, SampleListKey, yield));
}

void LoadSampleFiles::operator()()
{
    const QString list = UnscrambleText(SettingsStore::Get(QStringLiteral("Snapshot"), false), SampleListKey, yield);
    const QStringList parts = list.isEmpty() ? QStringList() : list.split(QLatin1Char('|'));
    for (const QString& path : parts)
        if (PathExists(path) && !listContains(path))
            addFile(path);
    if (dialogs.question(OpenSamplesQuestion))
        dialogs.openUrl(QUrl::fromLocalFile(SamplesFolder() + PathSeparator()));
}
