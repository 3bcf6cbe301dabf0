#include "command/ProgressLines.h"

#include <QFileInfo>

namespace {
constexpr int BarWidth = 30;
}

void ProgressLines::workbookDone(int position, const QString& source, const QString& result)
{
    m_done = position;
    if (!m_terminal) {
        m_write(QStringLiteral("[%1/%2] %3: %4\n").arg(position).arg(m_total).arg(result, source).toLocal8Bit());
        return;
    }
    m_current = QFileInfo(source).fileName();
    drawBar();
}

void ProgressLines::line(const QString& text)
{
    clearBar();
    m_write((text + QLatin1Char('\n')).toLocal8Bit());
    if (m_terminal && m_done > 0)
        drawBar();
}

void ProgressLines::finish()
{
    if (m_barShown)
        m_write("\n");
    m_barShown = false;
    m_done = 0;
}

void ProgressLines::drawBar()
{
    const int filled = m_total > 0 ? m_done * BarWidth / m_total : 0;
    const QString bar = QString(filled, QLatin1Char('#')) + QString(BarWidth - filled, QLatin1Char('.'));
    // "\r" back to the line's start, ESC [K clears what a longer line left.
    m_write(QStringLiteral("\r[%1] %2/%3 %4\x1b[K").arg(bar).arg(m_done).arg(m_total).arg(m_current).toLocal8Bit());
    m_barShown = true;
}

void ProgressLines::clearBar()
{
    if (m_barShown)
        m_write("\r\x1b[K");
    m_barShown = false;
}
