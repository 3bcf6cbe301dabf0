/*
 * Stands in for the program's dialog service. Each box the program would show is appended to shown
 * as a Shown entry, and questions, inputs and file or folder choices are answered by popping the
 * front of the matching queue. A detail passed with a message travels through pendingDetail into
 * the next recorded entry, and onShow lets a test act while a box is notionally open. errorReports
 * and textsOf read the record back for assertions.
 */
#pragma once

#include "core/DialogService.h"

#include <QStringList>
#include <QUrl>
#include <deque>
#include <functional>
#include <utility>

// A dialog service for tests: records every box that was shown and answers
// from queues the test fills beforehand. Nothing modal ever opens.
class ScriptedDialogService : public DialogService {
public:
    struct Shown {
        QString kind; // "message", "question", "input", "open", "browse", "list"
        QString text;
        QString title;
        MessageIcon icon = MessageIcon::None;
        QString defaultText;
        QStringList lines; // of a list
        QString detail;    // of a message with one
    };

    // Every box in the order it was shown; tests read it after the run or from inside onShow.
    std::vector<Shown> shown;
    std::deque<bool> questionAnswers;    // empty queue answers No
    std::deque<bool> actionAnswers;      // for a box with a further button; empty: OK
    std::deque<QString> inputAnswers;    // empty queue cancels
    std::deque<QString> openAnswers;     // empty queue cancels
    std::deque<QString> browseAnswers;   // empty queue cancels
    // Links the program asked to open; openUrl only records them.
    QList<QUrl> openedUrls;
    // Runs while a message box would be open, e.g. to check state mid-run.
    std::function<void(const Shown&)> onShow;

    QStringList messages() const { return textsOf(QStringLiteral("message")); }
    // The error reports shown, each as "description@step".
    QStringList errorReports() const
    {
        QStringList out;
        for (const auto& s : shown)
            if (s.kind == QLatin1String("message") && s.title == QLatin1String("Application Error"))
                out << s.text.section(QStringLiteral("\r\n"), 0, 0) + QLatin1Char('@')
                        + s.text.section(QStringLiteral("at line "), 1).section(QLatin1Char('\r'), 0, 0);
        return out;
    }
    QStringList textsOf(const QString& kind) const
    {
        QStringList out;
        for (const auto& s : shown)
            if (s.kind == kind)
                out << s.text;
        return out;
    }
    QString openFiles(const QString& title, const QString& filter) override
    {
        // The filter is stored as the text and the title as the title.
        record(QStringLiteral("open"), filter, title);
        return take(openAnswers);
    }
    QString browseForFolder(const QString& prompt, const QString& initial) override
    {
        // The initial folder is kept in defaultText.
        record(QStringLiteral("browse"), prompt, QString(), MessageIcon::None, initial);
        return take(browseAnswers);
    }
    void openUrl(const QUrl& url) override { openedUrls << url; }

protected:
    void showMessage(const QString& text, const QString& title, MessageIcon icon) override
    {
        record(QStringLiteral("message"), text, title, icon);
    }
    void showMessageWithDetail(const QString& text, const QString& detail, const QString& title) override
    {
        // Stashed for record, which takes it and resets it, so the detail belongs to this box
        // only.
        pendingDetail = detail;
        record(QStringLiteral("message"), text, title, MessageIcon::None);
    }
    bool askMessageWithAction(const QString& text, const QString& detail, const QString& action,
                              const QString& title) override
    {
        pendingDetail = detail;
        // The further button's label is kept in defaultText; an empty answer queue means the box
        // was closed with OK, answered as false.
        record(QStringLiteral("message"), text, title, MessageIcon::None, action);
        if (actionAnswers.empty())
            return false;
        const bool answer = actionAnswers.front();
        actionAnswers.pop_front();
        return answer;
    }
    bool askYesNo(const QString& text, const QString& title) override
    {
        record(QStringLiteral("question"), text, title);
        if (questionAnswers.empty())
            return false;
        const bool answer = questionAnswers.front();
        questionAnswers.pop_front();
        return answer;
    }
    QString askText(const QString& prompt, const QString& title, const QString& defaultText) override
    {
        record(QStringLiteral("input"), prompt, title, MessageIcon::None, defaultText);
        return take(inputAnswers);
    }
    void showList(const QString& intro, const QStringList& lines, const QString& title) override
    {
        record(QStringLiteral("list"), intro, title, MessageIcon::None, QString(), lines);
    }

private:
    QString pendingDetail;

    void record(const QString& kind, const QString& text, const QString& title,
                MessageIcon icon = MessageIcon::None, const QString& defaultText = QString(),
                const QStringList& lines = QStringList())
    {
        Shown s;
        s.kind = kind;
        s.text = text;
        s.title = title;
        s.icon = icon;
        s.defaultText = defaultText;
        s.lines = lines;
        s.detail = std::exchange(pendingDetail, QString());
        shown.push_back(s);
        // The hook runs after the entry is pushed, so shown already ends with this box when it
        // runs.
        if (onShow)
            onShow(s);
    }
    static QString take(std::deque<QString>& queue)
    {
        // An empty string stands for a cancelled box.
        if (queue.empty())
            return QString();
        QString answer = queue.front();
        queue.pop_front();
        return answer;
    }
};
