/*
 * Implements DialogService so that a run never waits for an answer. Messages and lists are counted
 * and written to stderr, and each yes/no question gets no. Text prompts and folder browsers get
 * the preset answers, file pickers get an empty string, and URLs are not opened.
 */
#pragma once

#include "core/DialogService.h"

#include <cstdio>

// Dialogs for benchmarks: every box is printed, nothing waits.
class ScriptedDialogs : public DialogService {
public:
    // Counts of messages and lists shown, which a caller can read after a run.
    int reports = 0;
    int lists = 0;
    QString inputAnswer;  // every input box gets this
    QString browseAnswer; // every folder browser gets this
    QString openFiles(const QString&, const QString&) override { return QString(); }
    QString browseForFolder(const QString&, const QString&) override { return browseAnswer; }
    void openUrl(const QUrl&) override {}

protected:
    void showMessage(const QString& text, const QString&, MessageIcon) override
    {
        ++reports;
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    bool askYesNo(const QString&, const QString&) override { return false; }
    QString askText(const QString&, const QString&, const QString&) override { return inputAnswer; }
    void showList(const QString& intro, const QStringList& lines, const QString&) override
    {
        ++lists;
        std::fprintf(stderr, "%s\n", qPrintable(intro));
        for (const QString& line : lines)
            std::fprintf(stderr, "  %s\n", qPrintable(line));
    }
};
