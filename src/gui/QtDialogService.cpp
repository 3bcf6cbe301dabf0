/*
 * Implements DialogService with modal Qt dialogs parented to m_owner. Titles, texts, prompts and
 * action captions go through displayText, which translates them line by line and turns CR and CR
 * LF into LF. Detail text, default text and list lines are shown as given. openFiles reshapes a
 * pipe-separated filter for the file dialog, and browseForFolder tidies the chosen path.
 */
#include "gui/QtDialogService.h"

#include "gui/LineListDialog.h"
#include "gui/Translations.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Message texts use CR and CR LF as line breaks; the box wants LF. Each
// line the catalogue knows is shown in the user's language.
QString displayText(QString text)
{
    // Translation comes first, while the original breaks still mark where each catalogue line
    // ends.
    text = TranslateLines(text);
    // CR LF is replaced before a lone CR; otherwise each CR LF would turn into two breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

void QtDialogService::showMessage(const QString& text, const QString& title, MessageIcon icon)
{
    QMessageBox box(icon == MessageIcon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon, displayText(title),
                    displayText(text), QMessageBox::Ok, m_owner);
    box.exec();
}

void QtDialogService::showMessageWithDetail(const QString& text, const QString& detail, const QString& title)
{
    QMessageBox box(QMessageBox::NoIcon, displayText(title), displayText(text), QMessageBox::Ok, m_owner);
    box.setInformativeText(detail);
    box.exec();
}

bool QtDialogService::askMessageWithAction(const QString& text, const QString& detail, const QString& action,
                                           const QString& title)
{
    QMessageBox box(QMessageBox::NoIcon, displayText(title), displayText(text), QMessageBox::Ok, m_owner);
    box.setInformativeText(detail);
    QPushButton* next = box.addButton(displayText(action), QMessageBox::ActionRole);
    // Enter gives OK, not the action.
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    // True only for the action button; OK, Escape or closing the box gives false.
    return box.clickedButton() == next;
}

bool QtDialogService::askYesNo(const QString& text, const QString& title)
{
    QMessageBox box(QMessageBox::NoIcon, displayText(title), displayText(text), QMessageBox::Yes | QMessageBox::No,
                    m_owner);
    return box.exec() == QMessageBox::Yes;
}

QString QtDialogService::askText(const QString& prompt, const QString& title, const QString& defaultText)
{
    bool ok = false;
    const QString answer =
        QInputDialog::getText(m_owner, displayText(title), displayText(prompt), QLineEdit::Normal, defaultText, &ok);
    // A cancelled box gives an empty string, the same as an empty answer.
    return ok ? answer : QString();
}

void QtDialogService::showList(const QString& intro, const QStringList& lines, const QString& title)
{
    LineListDialog dialog(displayText(intro), lines, displayText(title), m_owner);
    dialog.exec();
}

QString QtDialogService::openFiles(const QString& title, const QString& filter)
{
    // The filter comes as "description|pattern|..."; the dialog wants the
    // descriptions, which carry their patterns in parentheses.
    QStringList descriptions;
    const QStringList filterParts = filter.split(QLatin1Char('|'));
    // Descriptions sit at even indices: "Text (*.txt)|*.txt|All (*.*)|*.*" yields "Text
    // (*.txt);;All (*.*)", and a final description without a pattern is dropped.
    for (qsizetype i = 0; i + 1 < filterParts.size(); i += 2)
        descriptions << TranslateLines(filterParts.at(i));
    const QStringList files =
        QFileDialog::getOpenFileNames(m_owner, TranslateLines(title), QString(), descriptions.join(QStringLiteral(";;")));
    return OpenFilesAnswer(files);
}

QString QtDialogService::browseForFolder(const QString& prompt, const QString& initial)
{
    // A start that is not an existing folder is replaced by an empty one, leaving the dialog to
    // choose its own.
    const QString start = QFileInfo(initial).isDir() ? initial : QString();
    const QString chosen = QFileDialog::getExistingDirectory(m_owner, TranslateLines(prompt), start);
    if (chosen.isEmpty())
        return QString();
    QString folder = QDir::toNativeSeparators(QDir::cleanPath(chosen));
    // A trailing separator is removed, but a one-character path such as the root "/" stays.
    while (folder.size() > 1 && folder.endsWith(QDir::separator()))
        folder.chop(1);
    return folder;
}

void QtDialogService::openUrl(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}
