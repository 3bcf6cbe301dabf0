#pragma once

#include <QString>
#include <functional>

// A command's progress on the error output. On a terminal a bar, redrawn
// in place, with the other lines printed above it; otherwise one line per
// workbook. Lines end in a newline and are written whole.
class ProgressLines {
public:
    using Writer = std::function<void(const QByteArray&)>;
    ProgressLines(Writer write, bool terminal) : m_write(std::move(write)), m_terminal(terminal) {}

    void setTotal(int total) { m_total = total; }
    // The workbook at `position` (1-based) is done with `result`.
    void workbookDone(int position, const QString& source, const QString& result);
    // A line of its own: a failure, a loss, a message.
    void line(const QString& text);
    // Ends the bar; later text starts on a line of its own.
    void finish();

private:
    void drawBar();
    void clearBar();

    Writer m_write;
    bool m_terminal;
    int m_total = 0;
    int m_done = 0;
    QString m_current;
    bool m_barShown = false;
};
