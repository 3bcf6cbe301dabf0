/*
 * Runs the main window: it loads settings and runs checks in Form_Load, fills the file list from
 * the add buttons, the folder scan, the samples and drops, and starts conversions. Start-up and
 * most button handlers go through a StepTrap, with a numbered step for each action. The
 * ConversionRun made in the constructor reads the list and the output choice through callbacks and
 * reports back through the RunObserver methods, which drive the pointer and the progress bar. The
 * list lock and the busy pointer together make busy(), which the list, the reorder helper and the
 * handlers check before changing the list. endNow ends the program.
 */
#include "gui/Form1.h"

#include "core/TemporaryJournal.h"

#include "convert/ConversionRun.h"
#include "convert/ExcelChecks.h"
#include "convert/SpreadsheetApp.h"
#include "core/AppError.h"
#include "core/DialogService.h"
#include "core/ErrorReport.h"
#include "core/PathHelpers.h"
#include "core/ProgramFolder.h"
#include "core/SettingsStore.h"
#include "core/StepTrap.h"
#include "core/TemporaryJournal.h"
#include "gui/FileListView.h"
#include "gui/ProgramIcon.h"
#include "gui/ReadableColours.h"
#include "scan/AddFolder.h"
#include "scan/FolderScan.h"
#include "scan/SampleFiles.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPixmap>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTreeWidget>
#include <cmath>

namespace {

const QString TooManyFilesMessage = QStringLiteral(
    "You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button.");
// Characters the open-files answer may fill, its terminating NUL included.
constexpr qsizetype FileNameBuffer = 30000;

} // namespace

// ListView1 is declared before the private members, so it already exists when m_list and m_reorder
// bind to it.
Form1::Form1(Form1Services services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowCloseButtonHint),
      ListView1(new FileListView(this)),
      m_services(std::move(services)),
      m_dialogs(*m_services.dialogs),
      m_list(*ListView1, [this] { return busy(); }),
      m_reorder(*ListView1, m_list, [this] { return m_services.cursorPos(); }, [this] { return busy(); })
{
    // The run is made in the body, after every member it points at (the dialogs, the list lock,
    // the list) has been built.
    m_run = makeRun();
    // m_reorder's cursor callback reads m_services.cursorPos only when it is called, so filling in
    // the default here, after its construction, still takes effect.
    if (!m_services.cursorPos)
        m_services.cursorPos = [] { return QCursor::pos(); };
    buildLayout();
}

Form1::~Form1() = default;

// ---- start-up ----

void Form1::Form_Load()
{
    // The spreadsheet check comes last; it can end the program through endNow.
    StepTrap trap(m_dialogs, ErrorLocation::FormLoad);
    trap.run(100, [&] { ApplySkin(); });
    // The hand cursor is read only when its file exists; a file that exists but does not load as a
    // picture throws inside step 104.
    if (trap.test(102, [&] { return PathExists(ProgramFile(QStringLiteral("HAND-M.CUR"))); })) {
        trap.run(104, [&] {
            QPixmap hand(ProgramFile(QStringLiteral("HAND-M.CUR")));
            if (hand.isNull())
                throw AppError(QStringLiteral("Invalid picture: %1").arg(ProgramFile(QStringLiteral("HAND-M.CUR"))));
            m_handCursor = QCursor(hand, 0, 0);
        });
    }
    trap.run(106, [&] { MaybeOpenHomePage(); });
    trap.run(108, [&] {
        // Sample files are recorded only while the Snapshot setting is empty, and the scan yields
        // through scanYield so the window stays live.
        if (SettingsStore::Get(QStringLiteral("Snapshot"), QString()).isEmpty())
            RecordSampleFiles([this] { scanYield(); });
    });
    trap.run(130, [&] {
        setWindowTitle(ProductTitle);
        setWindowIcon(ProgramIcon());
        // AppTitleFor throws when the product title cannot be cut, which fails this step after the
        // title and icon are already set.
        SetAppTitle();
    });
    trap.run(132, [&] {
        ListView1->setColumnCount(1);
        ListView1->setHeaderLabels({tr("XLSX File(s)")});
    });
    // 7000 / 15.0 is 466.67, which rounds to a 467-pixel column.
    trap.run(134, [&] { ListView1->header()->resizeSection(0, int(std::lround(7000 / 15.0))); });
    trap.run(136, [&] {
        const QString desktop = m_services.desktopFolder();
        // desktopFolder is called even when a folder is already stored, so an unknown desktop
        // fails this step either way.
        Text1->setText(SettingsStore::Get(QStringLiteral("Text1"), desktop));
    });
    // When nothing is stored, Option1 defaults to 1 and Option2 to 0.
    trap.run(138, [&] { setOptionValue(Option1, SettingToBool(SettingsStore::Get(QStringLiteral("Option1"), 1))); });
    trap.run(140, [&] { setOptionValue(Option2, SettingToBool(SettingsStore::Get(QStringLiteral("Option2"), 0))); });
    // Frame3 follows Option1 here, as Option_Click keeps it later.
    if (trap.test(142, [&] { return Option1->isChecked(); }))
        trap.run(144, [&] { Frame3->setEnabled(true); });
    else
        trap.run(146, [&] { Frame3->setEnabled(false); });
    trap.run(148, [&] { CheckInstalled(); });
}

void Form1::ApplySkin()
{
    const QString skin = ProgramFile(QStringLiteral("x/o.cjs"));
    // Without the skin file, the window keeps its plain look and nothing is repainted.
    if (!QFileInfo(skin).isFile())
        return;
    // Before the skin is applied, the window, its radio buttons, group boxes, Frame3, check boxes
    // and labels get a background readable against the palette's button colour.
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    auto paint = [&](QWidget* w) { SetReadableBackground(w, buttonFace); };
    paint(this);
    for (QWidget* w : findChildren<QWidget*>()) {
        if (qobject_cast<QRadioButton*>(w) || qobject_cast<QGroupBox*>(w) || w == Frame3
            || w->inherits("QCheckBox") || w->inherits("QLabel"))
            paint(w);
    }
    SkinFramework1.LoadSkin(skin, QString());
    SkinFramework1.setOptions(SkinFramework1.options() | 1);
    SkinFramework1.setApplyOptions(true);
    SkinFramework1.setAutoApply(true);
    SkinFramework1.ApplyWindow(this);
}

void Form1::MaybeOpenHomePage()
{
    // r in [0, 1) gives n from 1 to 100, so one draw in a hundred opens the page: r = 0.065 gives
    // floor(6.5) + 1 = 7. Without a random source, r is 0 and n is 1, so nothing opens.
    const double r = m_services.random ? m_services.random() : 0.0;
    const int n = int(std::floor(r * 100)) + 1;
    if (n == 7)
        m_dialogs.openUrl(QUrl(HomePage));
}

QString Form1::AppTitleFor(const QString& productTitle)
{
    QString t = productTitle;
    // The last word always goes, even from a short title: "Alpha Beta" gives "Alpha". A title with
    // no space left to cut at throws, so a one-word title fails, and so does one whose remaining
    // words cannot bring it down to 40 characters.
    do {
        const qsizetype p = t.lastIndexOf(QLatin1Char(' '));
        if (p < 0)
            throw AppError(QStringLiteral("Invalid procedure call or argument"));
        t = t.left(p);
    } while (t.size() > 40);
    return t;
}

void Form1::SetAppTitle()
{
    m_dialogs.setApplicationTitle(AppTitleFor(ProductTitle));
}

void Form1::CheckInstalled()
{
    // A failed check marks the program ended; the callback passed in lets the check end it at once
    // through endNow.
    if (!CheckExcelInstalled(*m_services.spreadsheet, m_dialogs, [this] { endNow(); }))
        m_ended = true;
}

void Form1::setOptionValue(QRadioButton* option, bool value)
{
    if (value) {
        option->setChecked(true); // the other one clears itself
        return;
    }
    // An exclusive group refuses to clear its checked button by itself.
    option->setAutoExclusive(false);
    option->setChecked(false);
    option->setAutoExclusive(true);
}

void Form1::endNow()
{
    m_ended = true;
    // The conversions under way stop with the office; what they were
    // writing beside the user's files goes, also what a store finished
    // just before the office was stopped.
    m_run->abort();
    if (m_services.spreadsheet)
        m_services.spreadsheet->shutdown();
    m_run->abort();
    // Nothing writes our temporaries any more: the journal goes with them.
    TemporaryJournal::finish();
    // Without endProgram, the window only marks itself ended, which programEnded reports.
    if (m_services.endProgram)
        m_services.endProgram();
}

// Escape stops a run after the workbooks at work, which are put in place
// whole; Ctrl+Z undoes the last removal from the list. The list and the
// buttons leave these keys to the window.
void Form1::keyPressEvent(QKeyEvent* event)
{
    // Escape counts only with no modifier and only while converting; otherwise it goes on to
    // QWidget.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_run->converting()) {
        m_run->stop();
        event->accept();
        return;
    }
    // Ctrl+Z puts back what the last removal or clearing of the list took.
    if (event->matches(QKeySequence::Undo)) {
        // The result is ignored: with nothing to undo, or while busy, Ctrl+Z is still consumed.
        m_list.UndoRemoval();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Form1::closeEvent(QCloseEvent* event)
{
    endNow(); // the program ends here; nothing is saved
    event->accept();
}

// The scans yield once per folder and the scrambling once per character.
// Letting events through at most every 15 ms keeps the window just as
// responsive, while the list, which lays itself out again after each pass
// of the event loop, is not laid out thousands of times in one scan.
void Form1::scanYield()
{
    // The first call finds the timer invalid and always yields; after that, it yields at most once
    // per 15 ms. Calls at 0, 5 and 16 ms yield at 0 and at 16.
    if (m_lastScanYield.isValid() && m_lastScanYield.elapsed() < 15)
        return;
    QCoreApplication::processEvents();
    m_lastScanYield.restart();
}

// ---- output options ----

void Form1::reportUntrapped(const QString& location, int step)
{
    // Both callers are catch handlers, so this reports the exception they caught.
    ErrorReport(m_dialogs, DescribeCurrentException(), location, step);
}

void Form1::Option_Click()
{
    const QString location = QStringLiteral("Tovanel2021/08/31.Form1.Option_Click");
    try {
        // Both options are saved on either click; if a save fails it is reported, and Frame3 still
        // follows Option1 below.
        SettingsStore::Save(QStringLiteral("Option1"), BoolSettingText(Option1->isChecked()));
        SettingsStore::Save(QStringLiteral("Option2"), BoolSettingText(Option2->isChecked()));
    } catch (...) {
        reportUntrapped(location, 100);
    }
    Frame3->setEnabled(Option1->isChecked());
}

void Form1::Text1_Change()
{
    // Every keystroke saves. A store that cannot be written is reported
    // once, not on every key, and again only after a save has succeeded.
    try {
        SettingsStore::Save(QStringLiteral("Text1"), Text1->text());
        m_folderSaveFailed = false;
    } catch (...) {
        if (!m_folderSaveFailed) {
            m_folderSaveFailed = true;
            reportUntrapped(QStringLiteral("Tovanel2021/08/31.Form1.Text1_Change"), 100);
        }
    }
}

void Form1::PushButton3_Click()
{
    StepTrap trap(m_dialogs, ErrorLocation::BrowseOutput);
    QString result;
    trap.run(100, [&] {
        // The browse starts from the LastFolder setting, which is empty when unset.
        result = BrowseForFolder(m_dialogs, BrowsePrompt, SettingsStore::Get(QStringLiteral("LastFolder"), QString()));
    });
    // An empty result leaves Text1 unchanged.
    if (trap.lineTest(102, [&] { return result.isEmpty(); }))
        return;
    // A folder without a trailing separator gets one added; a folder that already ends in one is
    // taken as is.
    if (trap.test(104, [&] { return !result.endsWith(PathSeparator()); }))
        trap.run(106, [&] { Text1->setText(result + PathSeparator()); });
    else
        trap.run(108, [&] { Text1->setText(result); });
}

// ---- file list ----

void Form1::PushButton8_Click()
{
    StepTrap trap(m_dialogs, ErrorLocation::ClearList);
    // Busy is tested here under the trap, because ClearFileList itself does no busy check.
    if (trap.test(100, [&] { return !busy(); }))
        trap.run(100, [&] { m_list.ClearFileList(); });
}

void Form1::ListView1_MouseDown()
{
    m_reorder.press();
}

void Form1::ListView1_ItemClick()
{
    // The drag cursor is loaded once, on the first item click where drag.ico exists and loads as a
    // picture; until then the list keeps its default pointer.
    const QString icon = ProgramFile(QStringLiteral("drag.ico"));
    if (!m_dragCursor && QFileInfo(icon).isFile()) {
        QPixmap picture(icon);
        if (!picture.isNull())
            m_dragCursor = QCursor(picture);
    }
    m_listPointer = m_dragCursor ? ListPointer::Drag : ListPointer::Default;
    updateListCursor();
    m_reorder.pick();
}

void Form1::ListView1_MouseMove(const QPoint& position)
{
    // While busy, the pointer is left alone, so the busy pointer set by a run or a scan survives
    // mouse movement.
    if (!busy())
        setMousePointer(PointerDefault);
    m_reorder.move(position);
}

void Form1::ListView1_MouseUp()
{
    m_reorder.release();
    // After a release, the list shows the arrow rather than the drag pointer chosen on click.
    m_listPointer = ListPointer::Arrow;
    updateListCursor();
}

void Form1::PushButton1_Click()
{
    StepTrap trap(m_dialogs, ErrorLocation::AddFiles);
    QString fileName;
    QString title;
    QString filter;
    bool tooMany = false;
    trap.run(104, [&] { fileName.clear(); });
    trap.run(106, [] {}); // multiple selection, no existence check: the seam's fixed behaviour
    trap.run(108, [&] { title = QStringLiteral("Add File(s) - Hold Ctrl to select multiple files"); });
    trap.run(110, [&] { filter = QStringLiteral("Excel Files (*.xlsx)|*.xlsx|"); });
    trap.run(112, [&] {
        const QString answer = m_dialogs.openFiles(title, filter);
        // The names and their terminating NUL must fit the dialog's buffer.
        tooMany = answer.size() + 1 > FileNameBuffer;
        // An answer of 29,999 characters plus its NUL makes exactly 30,000 and passes; 30,000
        // characters is refused, and only TooManyFilesMessage is shown.
        if (!tooMany)
            fileName = answer;
    });
    if (tooMany) {
        m_dialogs.message(TooManyFilesMessage);
        return;
    }
    if (trap.lineTest(114, [&] { return fileName.isEmpty(); }))
        return;
    QStringList parts;
    // The answer is NUL-separated: a single part is a full path and is added as is, while several
    // parts are a folder followed by file names.
    trap.run(116, [&] { parts = fileName.split(QChar(0)); });
    if (trap.test(118, [&] { return parts.size() == 1; })) {
        QString path;
        trap.run(120, [&] { path = parts.at(0); });
        trap.run(122, [&] { m_list.AddFileToList(path); });
        return;
    }
    trap.run(126, [] {});
    trap.run(128, [] {});
    // Parts from index 1 on are joined to the folder in part 0 and normalised: parts {F, a.xlsx,
    // b.xlsx} add F + separator + a.xlsx and F + separator + b.xlsx.
    for (qsizetype i = 1; i < parts.size(); ++i) { // 134
        QString path;
        trap.run(136, [&] { path = parts.at(0) + PathSeparator() + parts.at(i); });
        trap.run(138, [&] { path = NormalizePath(path); });
        trap.run(140, [&] { m_list.AddFileToList(path); });
    } // 142
}

// ---- folders and samples ----

void Form1::PushButton4_Click()
{
    ScanEnvironment env(m_dialogs, [this] { scanYield(); });
    // The scan holds the list while it runs; when it ends during a
    // conversion run, the run's hold (and busy pointer) stays.
    bool holding = false;
    // setPointer turns the scan's pointer requests into holds on the list lock: the first busy
    // request takes one hold, the next non-busy request gives it back, and repeats of either
    // change nothing.
    auto setPointer = [this, &holding](int v) {
        if (v == PointerBusy && !holding) {
            holding = true;
            m_listLock.acquire();
        } else if (v != PointerBusy && holding) {
            holding = false;
            m_listLock.release();
        }
        // While anyone still holds the lock, a conversion run for instance, the pointer stays busy
        // whatever the scan asks for.
        setMousePointer(m_listLock.held() ? PointerBusy : v);
    };
    AddAllFilesInFolder add{env, [this](const QString& p) { m_list.AddFileToList(p); }, setPointer};
    add();
    // A scan that ends while still asking for busy has not given back its hold, so it is released
    // here; otherwise the list would stay locked.
    if (holding)
        m_listLock.release();
}

void Form1::PushButton9_Click()
{
    StepTrap trap(m_dialogs, ErrorLocation::LoadSamples);
    trap.run(100, [&] {
        // The loader reaches the list only through these callbacks: the exact-match test, the
        // adder and the yield.
        LoadSampleFiles load{m_dialogs, [this](const QString& p) { return m_list.FileListContains(p); },
                             [this](const QString& p) { m_list.AddFileToList(p); }, [this] { scanYield(); }};
        load();
    });
}

// ---- the conversion run ----

OutputChoice Form1::readOutputChoice() const
{
    // Option1 says whether results go to a folder, and Text1 names that folder.
    return OutputChoice{Option1->isChecked(), Text1->text(), Option2->isChecked()};
}

ConversionRun* Form1::makeRun()
{
    // The run reaches the window only through this environment: the dialogs, the spreadsheet
    // factory, the list lock, the list by position from 1, the output choice, and this window as
    // its observer.
    RunEnvironment env;
    env.dialogs = &m_dialogs;
    env.factory = m_services.spreadsheet;
    env.listLock = &m_listLock;
    env.itemCount = [this] { return m_list.count(); };
    env.itemText = [this](int position) { return m_list.itemText(position); };
    env.readOutputChoice = [this] { return readOutputChoice(); };
    env.observer = this;
    return new ConversionRun(std::move(env), this);
}

void Form1::working(bool busy)
{
    // The run's busy state maps straight onto the window-wide pointer, which busy() also reads.
    setMousePointer(busy ? PointerBusy : PointerDefault);
}

void Form1::runStarted(int total)
{
    ProgressBar1->setMaximum(total);
    // The bar shows, for example, "3 of 12": %v is the value and %m the maximum.
    ProgressBar1->setFormat(tr("%v of %m"));
    // The start time and the folder are taken now, so later edits to the options change neither
    // the end's notice nor its Open Folder button.
    m_runStartedAt = m_services.clockMs ? m_services.clockMs() : 0;
    const OutputChoice choice = readOutputChoice();
    // Writing beside the source files leaves the folder empty, which later rules out the Open
    // Folder button.
    m_runFolder = choice.toFolder ? choice.folderText : QString();
}

void Form1::workbookFinished(int, const ConversionOutcome&)
{
    // Each workbook's failures were shown in boxes of their own.
}

void Form1::progressed(int done)
{
    ProgressBar1->setValue(done);
}

void Form1::progressCleared()
{
    // Only the text changes to a fixed label; the value and maximum are left as they were.
    ProgressBar1->setFormat(QStringLiteral("Progress Bar"));
}

void Form1::allDone(const RunCounts& counts)
{
    // For example, "5 converted, 1 with losses, 0 failed; stopped before 3 more." The same text
    // goes into the box and the desktop notice. The notice is sent for a run started at 1,000 ms
    // that ends at 7,000 ms (6,000 ≥ NoticeAfterMs) while the window is not active.
    const QString detail = counts.stopped > 0
        ? tr("%1 converted, %2 with losses, %3 failed; stopped before %4 more.")
              .arg(counts.converted)
              .arg(counts.withLosses)
              .arg(counts.failed)
              .arg(counts.stopped)
        : tr("%1 converted, %2 with losses, %3 failed.")
              .arg(counts.converted)
              .arg(counts.withLosses)
              .arg(counts.failed);
    // Someone who turned to other work while a long run went on hears of
    // its end from the desktop.
    if (m_services.notify && m_services.clockMs && !isActiveWindow()
        && m_services.clockMs() - m_runStartedAt >= NoticeAfterMs)
        m_services.notify(QCoreApplication::translate("Messages", "Done."), detail);
    // Only written workbooks count, converted or with losses: 0 converted, 0 with losses and 2
    // failed give the plain box.
    const bool written = counts.converted + counts.withLosses > 0;
    // The Open Folder button needs a written workbook, a run to a folder, and that folder still
    // being a directory now.
    if (!written || m_runFolder.isEmpty() || !QFileInfo(m_runFolder).isDir()) {
        m_dialogs.messageWithDetail(QStringLiteral("Done."), detail);
        return;
    }
    // The folder opens only when the user picks the action button.
    if (m_dialogs.messageWithAction(QStringLiteral("Done."), detail, tr("Open Folder")))
        m_dialogs.openUrl(QUrl::fromLocalFile(QDir(m_runFolder).absolutePath()));
}

// Left empty: the window shows a run's end in allDone.
void Form1::runEnded(const RunCounts&)
{
}

bool Form1::converting() const
{
    return m_run->converting();
}

void Form1::PushButton2_Click()
{
    m_run->start();
}
