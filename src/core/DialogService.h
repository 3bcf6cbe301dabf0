#pragma once

#include <QString>
#include <QUrl>

enum class MessageIcon { None, Warning };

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
    virtual bool askYesNo(const QString& text, const QString& title) = 0;
    virtual QString askText(const QString& prompt, const QString& title, const QString& defaultText) = 0;

private:
    QString resolve(const QString& title) const { return title.isEmpty() ? m_appTitle : title; }
    QString m_appTitle;
};
