#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

class QPlainTextEdit;
class QPushButton;

// Lines of text under an introducing sentence, scrollable and wrapped at
// the window's width, with buttons to copy them all and to save them as a
// UTF-8 text file, and OK to close; no larger than the screen holds.
class LineListDialog : public QDialog {
    Q_OBJECT
public:
    LineListDialog(const QString& intro, const QStringList& lines, const QString& title, QWidget* parent = nullptr);

    // The file the list is saved to; empty text cancels. A save dialog
    // unless replaced (tests answer it themselves).
    std::function<QString()> chooseFile;

    QPlainTextEdit* list = nullptr;
    QPushButton* copyButton = nullptr;
    QPushButton* saveButton = nullptr;

    // The text that is copied and saved: one line each, each ending in a line break.
    QString text() const;

private:
    void copy();
    void save();

    QStringList m_lines;
};
