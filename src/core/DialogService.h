#pragma once

#include <QString>
#include <QUrl>

#include <QStringList>

enum class MessageIcon { None, Warning };

// The open-file dialog's answer for the chosen files (absolute paths): empty
// for none, the path itself for one, otherwise the deepest folder that holds
// them all, then each file's path relative to it, NUL-separated. The files
// may lie in different folders; their common folder may be the root.
QString OpenFilesAnswer(const QStringList& files);

// Everything modal that the user answers goes through this one interface:
// message boxes, Yes/No questions, the input box, the open-file dialog, the
// folder browser, and opening a folder or web page. The window holds one;
// tests install a scripted one. A box without a title of its own bears the
// application title.
class DialogService {
public:
    virtual ~DialogService() = default;

    void setApplicationTitle(const QString& title) { m_appTitle = title; }
    const QString& applicationTitle() const { return m_appTitle; }

    // An OK box.
    void message(const QString& text, const QString& title = QString(),
                 MessageIcon icon = MessageIcon::None)
    {
        showMessage(text, resolve(title), icon);
    }
    // An OK box whose text is followed by a detail in smaller words.
    void messageWithDetail(const QString& text, const QString& detail, const QString& title = QString())
    {
        showMessageWithDetail(text, detail, resolve(title));
    }
    // An OK box with a detail, as messageWithDetail, and one more button
    // for something to do next; true when that button was chosen.
    bool messageWithAction(const QString& text, const QString& detail, const QString& action,
                           const QString& title = QString())
    {
        return askMessageWithAction(text, detail, action, resolve(title));
    }
    // A Yes/No box without icon; true means Yes.
    bool question(const QString& text, const QString& title = QString())
    {
        return askYesNo(text, resolve(title));
    }
    // A text prompt; cancel gives empty text.
    QString inputBox(const QString& prompt, const QString& title = QString(),
                     const QString& defaultText = QString())
    {
        return askText(prompt, resolve(title), defaultText);
    }

    // A window that lists lines of text under an introducing sentence:
    // scrollable, with buttons to copy the list and to save it as a text
    // file, and OK to close it.
    void listBox(const QString& intro, const QStringList& lines, const QString& title = QString())
    {
        showList(intro, lines, resolve(title));
    }

    // The open-file dialog with multiple selection. Its answer takes one of
    // three forms: empty (cancelled), one full path, or the folder followed
    // by the chosen bare names, each part separated by a NUL character.
    virtual QString openFiles(const QString& title, const QString& filter) = 0;
    // A folder chooser starting at `initial`; the chosen folder without a
    // trailing separator (except the root), or empty text on cancel.
    virtual QString browseForFolder(const QString& prompt, const QString& initial) = 0;
    // Hands a folder or a web page to the desktop; the outcome is ignored.
    virtual void openUrl(const QUrl& url) = 0;

protected:
    virtual void showMessage(const QString& text, const QString& title, MessageIcon icon) = 0;
    // Where a service shows no detail, the box is the plain one.
    virtual void showMessageWithDetail(const QString& text, const QString&, const QString& title)
    {
        showMessage(text, title, MessageIcon::None);
    }
    // Where a service offers no such button, the box is the one with detail.
    virtual bool askMessageWithAction(const QString& text, const QString& detail, const QString&, const QString& title)
    {
        showMessageWithDetail(text, detail, title);
        return false;
    }
    virtual bool askYesNo(const QString& text, const QString& title) = 0;
    virtual QString askText(const QString& prompt, const QString& title, const QString& defaultText) = 0;
    virtual void showList(const QString& intro, const QStringList& lines, const QString& title) = 0;

private:
    QString resolve(const QString& title) const { return title.isEmpty() ? m_appTitle : title; }
    QString m_appTitle;
};
