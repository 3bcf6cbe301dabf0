#pragma once

#include "core/DialogService.h"

#include <functional>

// The window's boxes, for a command without a window: every message and
// error report is handed on as text, in the words the box would show; a
// question is answered Yes (go on); nothing asks for files or folders.
class CommandDialogs : public DialogService {
public:
    // A box's text; for an error report, its description alone.
    using Sink = std::function<void(const QString& text, bool errorReport)>;
    explicit CommandDialogs(Sink sink) : m_sink(std::move(sink)) {}

    QString openFiles(const QString&, const QString&) override { return QString(); }
    QString browseForFolder(const QString&, const QString&) override { return QString(); }
    void openUrl(const QUrl&) override {}

protected:
    void showMessage(const QString& text, const QString& title, MessageIcon icon) override;
    bool askYesNo(const QString&, const QString&) override { return true; }
    QString askText(const QString&, const QString&, const QString&) override { return QString(); }
    // The run's list of losses at its end: the command has printed each
    // loss with its workbook already.
    void showList(const QString&, const QStringList&, const QString&) override {}

private:
    Sink m_sink;
};
