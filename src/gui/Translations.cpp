/*
 * Installs the program's and Qt's translation catalogues and translates message texts line by
 * line. InstallTranslations first removes whatever it installed before, then loads the program's
 * catalogue from the first listed folder that has one for the locale, then Qt's own catalogue. The
 * translators live in a static vector, so they outlive the call for as long as they stay
 * installed. TranslateLines looks each line up in the "Messages" context, the context the message
 * list below is registered under.
 */
#include "gui/Translations.h"

#include "core/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QTranslator>
#include <memory>
#include <vector>

namespace {

std::vector<std::unique_ptr<QTranslator>>& installed()
{
    // A function-local static, built on first use; it owns every installed translator.
    static std::vector<std::unique_ptr<QTranslator>> translators;
    return translators;
}

// The fixed lines of the boxes that the layers below the window show.
// They are listed here for the catalogues; the texts themselves live with
// the code that shows them, and a test checks that each one is known.
[[maybe_unused]] const char* const MessageLines[] = {
    QT_TRANSLATE_NOOP("Messages", "Done."),
    QT_TRANSLATE_NOOP("Messages", "No files added."),
    QT_TRANSLATE_NOOP("Messages", "Folder does not exist. Please select another folder."),
    QT_TRANSLATE_NOOP("Messages", "Application Error"),
    QT_TRANSLATE_NOOP("Messages", "Please email screenshot of this message to support@varnholt.example"),
    QT_TRANSLATE_NOOP("Messages", "Error 842001. A normal instance of Excel could not be created."),
    QT_TRANSLATE_NOOP("Messages", "1. Please make sure Excel is installed on this computer."),
    QT_TRANSLATE_NOOP("Messages",
                      "2. Please open Excel normally and make sure a blank spreadsheet opens immediately without "
                      "any interrupting window (such as an Excel file recovery window)."),
    QT_TRANSLATE_NOOP("Messages",
                      "3. Please make sure that when you double-click on a XLS or XLSX file that Excel opens "
                      "normally without any interrupting messages."),
    QT_TRANSLATE_NOOP("Messages",
                      "4. All versions of Excel are supported by this software except for the rare Excel Starter "
                      "and Student editions."),
    QT_TRANSLATE_NOOP("Messages",
                      "Here LibreOffice Calc does Excel's work: install it with the Debian package "
                      "libreoffice-calc-nogui (or libreoffice-calc)."),
    QT_TRANSLATE_NOOP("Messages", "Excel may be open. It is recommended that you close Excel first."),
    QT_TRANSLATE_NOOP("Messages", "Use Ctrl+Alt+Del > Task Manager > EXCEL.EXE if necessary."),
    QT_TRANSLATE_NOOP("Messages", "Would you like to proceed anyway?"),
    QT_TRANSLATE_NOOP("Messages", "You've selected too many files to add."),
    QT_TRANSLATE_NOOP("Messages", "Please try adding via the \"Add All\" button."),
    QT_TRANSLATE_NOOP("Messages",
                      "Would you like this software to open the folder where these sample files are stored (so "
                      "that you can view them before working with them)?"),
    QT_TRANSLATE_NOOP("Messages",
                      "These files were not added: their names are not valid UTF-8 text, so they cannot be handed "
                      "on for conversion. Rename them and add them again."),
    QT_TRANSLATE_NOOP("Messages", "Please select folder:"),
    QT_TRANSLATE_NOOP("Messages", "Add File(s) - Hold Ctrl to select multiple files"),
    QT_TRANSLATE_NOOP("Messages", "Excel Files (*.xlsx)"),
    QT_TRANSLATE_NOOP("Messages", "Not everything fit into the .xls format"),
};

} // namespace

bool InstallTranslations(const QLocale& locale, const QStringList& folders)
{
    // Calling again replaces the earlier set rather than stacking a second one.
    RemoveTranslations();
    bool ours = false;
    for (const QString& folder : folders) {
        auto translator = std::make_unique<QTranslator>();
        // For a locale such as de_DE, the load tries file names built from the locale's languages,
        // such as the name with "_de_DE" and then "_de" plus ".qm", within this folder.
        if (translator->load(locale, QStringLiteral("pelorin-downgrade"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator.get());
            installed().push_back(std::move(translator));
            ours = true;
            // The first folder with a match wins, and later ones are not searched.
            break;
        }
    }
    // Qt's own texts (the buttons of the standard dialogs), where Debian's
    // qt6-translations-l10n brings them.
    auto qt = std::make_unique<QTranslator>();
    // Qt's catalogue is tried whether or not ours loaded, but the result reports only ours.
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qt.get());
        installed().push_back(std::move(qt));
    }
    return ours;
}

void RemoveTranslations()
{
    // Each translator is removed from the application before the clear destroys it.
    for (const auto& translator : installed())
        QCoreApplication::removeTranslator(translator.get());
    installed().clear();
}

QStringList TranslationFolders()
{
    // Folders are searched in this order: beside the program first, then the data folder;
    // cleanPath resolves any "." and ".." in the joined path.
    return {ProgramFile(QStringLiteral("translations")),
            QDir::cleanPath(ProgramFile(QStringLiteral(PELORIN_DATA_FROM_PROGRAM "/translations")))};
}

QString TranslateLines(const QString& text)
{
    // The CR LF alternative comes first, so that pair counts as one break rather than a CR
    // followed by an empty line.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QString out;
    qsizetype from = 0;
    QRegularExpressionMatchIterator ends = lineEnd.globalMatch(text);
    auto add = [&out](const QString& line) {
        // An empty line is passed over; any other line is looked up by its UTF-8 text and comes
        // back unchanged when the catalogue lacks it.
        out += line.isEmpty() ? line : QCoreApplication::translate("Messages", line.toUtf8().constData());
    };
    while (ends.hasNext()) {
        const QRegularExpressionMatch end = ends.next();
        add(text.mid(from, end.capturedStart() - from));
        out += end.captured();
        // Each break is copied exactly as it was.
        from = end.capturedEnd();
    }
    // Adds the piece after the last break: "A\r\nB" gives the translations of "A" and "B" joined
    // by the same CR LF.
    add(text.mid(from));
    return out;
}
