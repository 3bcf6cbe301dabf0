/*
 * Builds the progress text and hands it to the Writer. On a terminal, draw() rebuilds the whole
 * line at each event and overwrites it in place. line() clears the progress line, prints its own
 * text and draws the line again below it. Off a terminal, each finished workbook prints one
 * counted line instead. setTotal starts the run and its clock, and finish() ends the shown line
 * with a newline. Widths are counted in terminal columns with wcwidth, and elide cuts a line that
 * is too wide in its middle.
 */
#include "command/ProgressLines.h"

#include <unistd.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <sys/ioctl.h>
#include <wchar.h>

namespace {
// The widest the bar ever gets, in cells.
constexpr int LongestBar = 30;
const QString Ellipsis = QStringLiteral("...");

// "0:07", "12:34", "1:02:03".
QString duration(qint64 ms)
{
    const qint64 s = ms / 1000;
    // For 3723 s the hours lead and the minutes pad to two digits, giving 1:02:03; for 7 s it
    // gives 0:07.
    const QString minutes = QStringLiteral("%1:%2")
                                .arg(s / 60 % 60, s >= 3600 ? 2 : 1, 10, QLatin1Char('0'))
                                .arg(s % 60, 2, 10, QLatin1Char('0'));
    return s >= 3600 ? QStringLiteral("%1:%2").arg(s / 3600).arg(minutes) : minutes;
}
} // namespace

ProgressLines::ProgressLines(Writer write, bool terminal, Columns columns)
    : m_write(std::move(write)), m_terminal(terminal), m_columns(std::move(columns))
{
    if (!m_columns)
        m_columns = [] { return 80; };
    // The clock is shared by every instance and starts at its first reading; only differences
    // between readings are used.
    m_now = [] {
        static QElapsedTimer clock;
        if (!clock.isValid())
            clock.start();
        return clock.elapsed();
    };
}

void ProgressLines::setTotal(int total)
{
    m_total = total;
    m_running = true;
    m_started = m_now();
    if (m_terminal)
        draw();
}

void ProgressLines::working(const QString& source)
{
    m_current = QFileInfo(source).fileName();
    // Before setTotal, only the name is kept, and it shows at the first draw.
    if (m_terminal && m_running)
        draw();
}

void ProgressLines::workbookDone(int position, const QString& source, const QString& result)
{
    m_done = position;
    if (!m_terminal) {
        // One line per workbook, such as "[3/12] <result>: <source>", with the source path as
        // given.
        m_write(QStringLiteral("[%1/%2] %3: %4\n").arg(position).arg(m_total).arg(result, source).toLocal8Bit());
        return;
    }
    m_current = QFileInfo(source).fileName();
    draw();
}

void ProgressLines::line(const QString& text)
{
    clear();
    // Off a terminal, clear writes nothing, because m_shown is only set by draw.
    m_write((text + QLatin1Char('\n')).toLocal8Bit());
    if (m_terminal && m_running)
        draw();
}

void ProgressLines::finish()
{
    // The newline keeps the last drawn line and starts the next text below it.
    if (m_shown)
        m_write("\n");
    m_shown = false;
    m_running = false;
    m_done = 0;
}

void ProgressLines::draw()
{
    // One column is left free: a line that fills the last column makes
    // some terminals wrap before the next "\r".
    const int room = std::max(m_columns() - 1, 1);
    const QString count = QStringLiteral("%1/%2").arg(m_done).arg(m_total);
    QString text = count;
    // The bar takes a third of the room, up to 30 cells, and is left out below 10 cells: 80
    // columns give room 79 and a bar of 26.
    const int barWidth = std::min(LongestBar, room / 3);
    if (barWidth >= 10) {
        // With 5 of 12 done and a 26-cell bar, 5*26/12 = 10 cells are filled.
        const int filled = m_total > 0 ? m_done * barWidth / m_total : 0;
        text = QLatin1Char('[') + QString(filled, QLatin1Char('#')) + QString(barWidth - filled, QLatin1Char('.'))
            + QStringLiteral("] ") + count;
    }
    // The time taken, and the rest as the workbooks done so far took it.
    if (const qint64 taken = m_now() - m_started; taken >= 1000) {
        text += QLatin1Char(' ') + duration(taken);
        if (m_done > 0 && m_done < m_total)
            text += QStringLiteral(" ~%1 left").arg(duration(taken * (m_total - m_done) / m_done));
    }
    if (!m_current.isEmpty())
        text += QLatin1Char(' ') + m_current;
    text = elide(text, room);
    // "\r" back to the line's start, ESC [K clears what a longer line left.
    m_write((QLatin1Char('\r') + text + QStringLiteral("\x1b[K")).toLocal8Bit());
    m_shown = true;
}

void ProgressLines::clear()
{
    if (m_shown)
        m_write("\r\x1b[K");
    m_shown = false;
}

bool ProgressLines::drawsInPlace(int fd)
{
    const QByteArray term = qgetenv("TERM");
    return ::isatty(fd) == 1 && !term.isEmpty() && term != "dumb";
}

int ProgressLines::terminalColumns(int fd)
{
    // Asks the terminal first, then COLUMNS, then falls back to 80.
    winsize size {};
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    bool ok = false;
    const int columns = qEnvironmentVariableIntValue("COLUMNS", &ok);
    return ok && columns > 0 ? columns : 80;
}

int ProgressLines::displayWidth(const QString& text)
{
    int width = 0;
    for (const auto c : text.toUcs4()) {
        const int w = ::wcwidth(wchar_t(c));
        // A character that wcwidth cannot measure counts as one column.
        width += w < 0 ? 1 : w;
    }
    return width;
}

QString ProgressLines::elide(const QString& text, int columns)
{
    if (displayWidth(text) <= columns)
        return text;
    // With 3 columns or fewer, only the leading dots fit.
    if (columns <= Ellipsis.size())
        return Ellipsis.left(columns);
    // Keep the start (the bar and the count) and the name's end (its
    // extension), dropping code points from the middle until it fits.
    using Points = decltype(text.toUcs4());
    auto toText = [](const Points& p) {
        return QString::fromUcs4(reinterpret_cast<const char32_t*>(p.constData()), p.size());
    };
    const Points points = text.toUcs4();
    // The tail gets a third of the room left after the ellipsis: 40 columns give (40-3)/3 = 12
    // columns of tail, and the head gets the rest.
    const int keepTail = (columns - int(Ellipsis.size())) / 3;
    Points tail = points.mid(std::max<qsizetype>(points.size() - keepTail, 0));
    // The tail is cut by code points from its front, because wide characters can make 12 code
    // points take more than 12 columns.
    while (!tail.isEmpty() && displayWidth(toText(tail)) > keepTail)
        tail.removeFirst();
    Points head = points.mid(0, points.size() - tail.size());
    const int tailWidth = displayWidth(toText(tail));
    while (!head.isEmpty() && displayWidth(toText(head)) + int(Ellipsis.size()) + tailWidth > columns)
        head.removeLast();
    return toText(head) + Ellipsis + toText(tail);
}
