#pragma once

#include <QString>
#include <functional>

// A command's progress on the error output. On a terminal one line,
// redrawn in place from the start of the run and cut to the terminal's
// width (so it never wraps), with the other lines printed above it, and
// from the first second on the time taken and, once a workbook is done,
// about how long the rest will take;
// otherwise one line per workbook. Lines end in a newline and are written
// whole.
class ProgressLines {
public:
    using Writer = std::function<void(const QByteArray&)>;
    // The terminal's width in columns, asked at every redraw (a window can
    // be resized during a run).
    using Columns = std::function<int()>;
    ProgressLines(Writer write, bool terminal, Columns columns = {});

    // The number of workbooks; on a terminal the line shows from now on.
    void setTotal(int total);
    // The workbook being converted now.
    void working(const QString& source);
    // The workbook at `position` (1-based) is done with `result`.
    void workbookDone(int position, const QString& source, const QString& result);
    // A line of its own: a failure, a loss, a message.
    void line(const QString& text);
    // Ends the progress line; later text starts on a line of its own.
    void finish();
    // The clock the line's times are read from, in milliseconds (for tests;
    // a steady clock by default).
    void setClock(std::function<qint64()> now) { m_now = std::move(now); }

    // Whether lines on `fd` are drawn in place: a terminal that takes the
    // escapes to do so (not one of TERM=dumb, or of no TERM at all).
    static bool drawsInPlace(int fd);
    // The width of the terminal at `fd`; 80 when it cannot be asked.
    static int terminalColumns(int fd);
    // How many columns `text` takes on a terminal.
    static int displayWidth(const QString& text);
    // `text` cut in its middle to at most `columns` columns.
    static QString elide(const QString& text, int columns);

private:
    void draw();
    void clear();

    Writer m_write;
    bool m_terminal;
    Columns m_columns;
    int m_total = 0;
    int m_done = 0;
    QString m_current;
    bool m_shown = false;
    bool m_running = false;
    std::function<qint64()> m_now;
    qint64 m_started = 0;
};
