// Drives the program as a user would, from inside the program as built: a
// Qt generic plugin, loaded into the real executable by
// QT_QPA_GENERIC_PLUGINS=pelorinrundriver (with QT_PLUGIN_PATH naming the
// folder that holds generic/libpelorin_rundriver.so). Nothing of the
// program is changed or rebuilt for it.
//
// Once the window shows and holds the expected number of items (given on
// the command line; or fewer, once the list has not grown for 20 s), it
// waits until the expected offices listen, types the output folder,
// presses Start and answers every box and window; at "Done." it writes
// what it saw to a file (the text of every box, and the title, introducing
// sentence and every line of every other window, such as the list of
// losses) and closes the window, which ends the program.
//
// Environment:
//   PELORIN_DRIVE_RESULT   file that receives key=value lines
//   PELORIN_DRIVE_OUT      output folder to type into the window
//   PELORIN_DRIVE_COUNT    items the list must hold before Start
//   PELORIN_DRIVE_OFFICES  listening offices to wait for before Start (at most 30 s)
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGenericPlugin>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <unistd.h>

namespace {

// Offices of this process that listen: each has its pipe socket in /tmp
// ("OSL_PIPE_<uid>_pelorin_<our pid>_...") once it accepts connections.
// One line of the result file: line breaks as spaces.
QString flat(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

int listeningOffices()
{
    const QString mark = QStringLiteral("_pelorin_%1_").arg(getpid());
    int count = 0;
    for (const QString& name : QDir(QStringLiteral("/tmp")).entryList({QStringLiteral("OSL_PIPE_*")}, QDir::System))
        if (name.contains(mark))
            ++count;
    return count;
}

// Office processes that are children of this process.
int officeChildren()
{
    int count = 0;
    const QString self = QString::number(getpid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!pid.front().isDigit())
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (line.mid(open + 1, close - open - 1) == "soffice.bin" && rest.value(1) == self.toLatin1())
            ++count;
    }
    return count;
}

class RunDriver : public QObject {
public:
    RunDriver()
    {
        m_clock.start();
        m_expected = qEnvironmentVariableIntValue("PELORIN_DRIVE_COUNT");
        m_offices = qEnvironmentVariableIntValue("PELORIN_DRIVE_OFFICES");
        connect(&m_tick, &QTimer::timeout, this, [this] { tick(); });
        m_tick.start(10);
    }

private:
    enum class State { Waiting, Running, Finished };

    QWidget* form() const
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("Form1") && w->isVisible())
                return w;
        return nullptr;
    }

    void tick()
    {
        const qint64 now = m_clock.elapsed();
        if (m_state == State::Running && m_lastTick >= 0)
            m_longestGap = std::max(m_longestGap, now - m_lastTick);
        m_lastTick = now;
        if (now - m_lastOfficeCount >= 200) {
            m_lastOfficeCount = now;
            m_runningOffices = officeChildren();
            if (m_state == State::Running)
                m_maxOffices = std::max(m_maxOffices, m_runningOffices);
        }
        if (m_state == State::Waiting)
            maybeStart(now);
        else if (m_state == State::Running)
            answerBoxes(now);
    }

    void maybeStart(qint64 now)
    {
        QWidget* w = form();
        if (!w)
            return;
        if (m_shownAt < 0)
            m_shownAt = now;
        auto* list = w->findChild<QTreeWidget*>(QStringLiteral("ListView1"));
        if (!list)
            return;
        // Fewer items than expected (the program left some out): Start
        // once the list has not grown for 20 s.
        const int count = list->topLevelItemCount();
        if (count != m_listed) {
            m_listed = count;
            m_listedAt = now;
        }
        if (count < m_expected && (count == 0 || now - m_listedAt < 20000))
            return;
        if (listeningOffices() < m_offices && now - m_shownAt < 30000)
            return;
        if (m_readyAt < 0)
            m_readyAt = now;
        w->findChild<QRadioButton*>(QStringLiteral("Option1"))->click();
        w->findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(qEnvironmentVariable("PELORIN_DRIVE_OUT"));
        m_state = State::Running;
        m_startedAt = m_clock.elapsed();
        m_lastTick = m_startedAt;
        w->findChild<QPushButton*>(QStringLiteral("PushButton2"))->click();
    }

    void answerBoxes(qint64 now)
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog == m_lastBox)
            return;
        m_lastBox = dialog;
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (!box) {
            // Any other window, such as the list of losses: its title, its
            // introducing sentence and every line of its list.
            QStringList intro;
            for (QLabel* label : dialog->findChildren<QLabel*>())
                if (!label->text().isEmpty())
                    intro << label->text();
            m_lists << dialog->windowTitle() + QStringLiteral(": ") + flat(intro.join(QLatin1Char(' ')));
            if (auto* lines = dialog->findChild<QPlainTextEdit*>())
                for (const QString& line : lines->toPlainText().split(QLatin1Char('\n')))
                    if (!line.isEmpty())
                        m_lists << QStringLiteral("line=") + flat(line);
            dialog->accept();
            return;
        }
        if (box->text() == QLatin1String("Done.")) {
            m_state = State::Finished;
            finish(now);
            box->accept();
            if (QWidget* w = form())
                QTimer::singleShot(0, w, [w] { w->close(); });
            return;
        }
        m_boxes << box->windowTitle() + QStringLiteral(": ") + flat(box->text());
        if (QAbstractButton* yes = box->button(QMessageBox::Yes))
            yes->click();
        else
            box->accept();
    }

    void finish(qint64 now)
    {
        QFile out(qEnvironmentVariable("PELORIN_DRIVE_RESULT"));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        QStringList lines{
            QStringLiteral("shown=%1").arg(m_shownAt),
            QStringLiteral("ready=%1").arg(m_readyAt),
            QStringLiteral("run=%1").arg(now - m_startedAt),
            QStringLiteral("gap=%1").arg(m_longestGap),
            QStringLiteral("offices=%1").arg(m_maxOffices),
            QStringLiteral("listed=%1").arg(m_listed),
        };
        for (const QString& b : std::as_const(m_boxes))
            lines << QStringLiteral("box=") + b;
        for (const QString& l : std::as_const(m_lists))
            lines << (l.startsWith(QLatin1String("line=")) ? l : QStringLiteral("list=") + l);
        out.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    }

    QElapsedTimer m_clock;
    QTimer m_tick;
    State m_state = State::Waiting;
    int m_expected = 0;
    int m_offices = 0;
    int m_listed = 0;
    qint64 m_listedAt = 0;
    int m_runningOffices = 0;
    int m_maxOffices = 0;
    qint64 m_shownAt = -1;
    qint64 m_readyAt = -1;
    qint64 m_startedAt = 0;
    qint64 m_lastTick = -1;
    qint64 m_lastOfficeCount = -1000;
    qint64 m_longestGap = 0;
    QStringList m_boxes;
    QStringList m_lists; // "<title>: <intro>" of each list window, then "line=<line>" for each of its lines
    QPointer<QDialog> m_lastBox; // cleared when that window goes
};

} // namespace

class RunDriverPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "RunDriver.json")
public:
    QObject* create(const QString& key, const QString&) override
    {
        return key.compare(QLatin1String("pelorinrundriver"), Qt::CaseInsensitive) == 0 ? new RunDriver : nullptr;
    }
};

#include "RunDriver.moc"
