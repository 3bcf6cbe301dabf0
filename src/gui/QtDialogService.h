/*
 * Declares the Qt-backed DialogService, which overrides the public file, folder and URL calls and
 * the protected message hooks with real dialogs. The owner is held in a QPointer, so once that
 * widget is destroyed it reads as null and later dialogs open without a parent. setOwner can
 * supply the owner after construction.
 */
#pragma once

#include "core/DialogService.h"

#include <QPointer>

class QWidget;

// The real dialogs: message boxes, input box, file dialog, folder chooser
// and the desktop's URL handler, all owned by the main window.
class QtDialogService : public DialogService {
public:
    explicit QtDialogService(QWidget* owner = nullptr) : m_owner(owner) {}
    void setOwner(QWidget* owner) { m_owner = owner; }

    QString openFiles(const QString& title, const QString& filter) override;
    QString browseForFolder(const QString& prompt, const QString& initial) override;
    void openUrl(const QUrl& url) override;

protected:
    void showMessage(const QString& text, const QString& title, MessageIcon icon) override;
    void showMessageWithDetail(const QString& text, const QString& detail, const QString& title) override;
    bool askMessageWithAction(const QString& text, const QString& detail, const QString& action,
                              const QString& title) override;
    bool askYesNo(const QString& text, const QString& title) override;
    QString askText(const QString& prompt, const QString& title, const QString& defaultText) override;
    void showList(const QString& intro, const QStringList& lines, const QString& title) override;

private:
    QPointer<QWidget> m_owner;
};
