#include "gui/Form1.h"

#include "scan/AddFolder.h"
#include "core/AppError.h"
#include "core/DialogService.h"
#include "core/ErrorReport.h"
#include "convert/ExcelChecks.h"
#include "gui/FileListView.h"
#include "scan/FileProbes.h"
#include "scan/FolderScan.h"
#include "convert/OffThreadCall.h"
#include "core/PathHelpers.h"
#include "core/ProgramFolder.h"
#include "gui/ProgramIcon.h"
#include "scan/SampleFiles.h"
#include "core/SettingsStore.h"
#include "convert/SpreadsheetApp.h"
#include "core/StepTrap.h"
#include "scan/TreeFiles.h"
#include "convert/WorkbookConversion.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTreeWidget>
#include <cmath>

namespace {

// Positions are kept in twips, as designed; 15 twips make one pixel.
QRect twips(int left, int top, int width, int height)
{
    auto px = [](int t) { return int(std::lround(t / 15.0)); };
    return QRect(px(left), px(top), px(width), px(height));
}

void makeWhite(QWidget* w)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, Qt::white);
    w->setPalette(p);
    w->setBackgroundRole(QPalette::Window); // buttons fill with the button colour otherwise
    w->setAutoFillBackground(true);
}

const QString TooManyFilesMessage = QStringLiteral(
    "You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button.");
constexpr qsizetype FileNameBuffer = 30000;

} // namespace

Form1::Form1(Form1Services services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowCloseButtonHint),
      ListView1(new FileListView(this)),
      m_services(std::move(services)),
      m_dialogs(*m_services.dialogs),
      m_list(*ListView1, [this] { return busy(); })
{
    if (!m_services.cursorPos)
        m_services.cursorPos = [] { return QCursor::pos(); };
    buildLayout();
}

Form1::~Form1() = default;

void Form1::buildLayout()
{
    setObjectName(QStringLiteral("Form1"));
    setFixedSize(536, 446);
    QFont windowFont(QStringLiteral("Arial"));
    windowFont.setPointSizeF(9);
    windowFont.setBold(true);
    setFont(windowFont);
    makeWhite(this);
    setMouseTracking(true);

    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setGeometry(twips(120, 120, 7800, 2535));
    ListView1->setToolTip(ListHint);
    ListView1->setColumnCount(0);
    ListView1->setHeaderHidden(false);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(twips(120, 6170, 7800, 405));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setFormat(QStringLiteral("Progress Bar"));
    ProgressBar1->setTextVisible(true);
    ProgressBar1->setAlignment(Qt::AlignCenter);

    QFont buttonFont(QStringLiteral("Arial"));
    buttonFont.setPointSizeF(11.25);
    buttonFont.setBold(true);
    auto button = [&](const char* name, const QString& caption, QRect geometry, QWidget* parent) {
        auto* b = new QPushButton(caption, parent);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(geometry);
        b->setFont(buttonFont);
        b->setMouseTracking(true);
        b->setAttribute(Qt::WA_NoMousePropagation); // the window's own hover rule must not follow
        b->installEventFilter(this);
        return b;
    };
    PushButton1 = button("PushButton1", QStringLiteral("Add XLSX File(s)"), twips(120, 2750, 3840, 405), this);
    PushButton4 = button("PushButton4", QStringLiteral("Add All XLSX Files In Folder"), twips(4080, 2750, 3840, 405), this);
    PushButton2 = button("PushButton2", QStringLiteral("Start Converting To XLS"), twips(120, 5650, 7800, 405), this);
    PushButton8 = button("PushButton8", QStringLiteral("Clear List"), twips(120, 3260, 3840, 405), this);
    PushButton9 = button("PushButton9", QStringLiteral("Load Sample/Example Files"), twips(4080, 3260, 3840, 405), this);

    Frame2 = new QGroupBox(QStringLiteral("Save Option"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(twips(120, 3720, 7800, 1815));
    Option1 = new QRadioButton(QStringLiteral("Save results to this folder:"), Frame2);
    Option1->setObjectName(QStringLiteral("Option1"));
    Option1->setGeometry(twips(240, 300, 3615, 255));
    Option2 = new QRadioButton(QStringLiteral("Save results in folder of original file"), Frame2);
    Option2->setObjectName(QStringLiteral("Option2"));
    Option2->setGeometry(twips(240, 1410, 3615, 255));
    Option1->setChecked(true);
    Frame3 = new QFrame(Frame2);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    Frame3->setGeometry(twips(480, 510, 6840, 810));
    Text1 = new QLineEdit(Frame3);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(twips(240, 300, 5670, 345));
    PushButton3 = button("PushButton3", QStringLiteral("..."), twips(6000, 300, 600, 345), Frame3);
    for (QWidget* w : {static_cast<QWidget*>(Frame2), static_cast<QWidget*>(Frame3),
                       static_cast<QWidget*>(Option1), static_cast<QWidget*>(Option2)}) {
        makeWhite(w);
        w->setMouseTracking(true);
        w->setAttribute(Qt::WA_NoMousePropagation);
        w->installEventFilter(this);
    }

    setTabOrder(ListView1, PushButton1);
    setTabOrder(PushButton1, PushButton4);
    setTabOrder(PushButton4, PushButton2);
    setTabOrder(PushButton2, PushButton8);
    setTabOrder(PushButton8, PushButton9);
    setTabOrder(PushButton9, Text1);
    setTabOrder(Text1, PushButton3);
    setTabOrder(PushButton3, Option1);
    setTabOrder(Option1, Option2);

    connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Click(); });
    connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Click(); });
    connect(PushButton3, &QPushButton::clicked, this, [this] { PushButton3_Click(); });
    connect(PushButton4, &QPushButton::clicked, this, [this] { PushButton4_Click(); });
    connect(PushButton8, &QPushButton::clicked, this, [this] { PushButton8_Click(); });
    connect(PushButton9, &QPushButton::clicked, this, [this] { PushButton9_Click(); });
    connect(Option1, &QRadioButton::clicked, this, [this] { Option_Click(); });
    connect(Option2, &QRadioButton::clicked, this, [this] { Option_Click(); });
    connect(Text1, &QLineEdit::textChanged, this, [this] { Text1_Change(); });

    ListView1->onPress = [this](QMouseEvent* e) {
        ListView1_MouseDown();
        if (ListView1->itemAt(e->position().toPoint()))
            ListView1_ItemClick();
    };
    ListView1->onMove = [this](QMouseEvent* e) { ListView1_MouseMove(e->position().toPoint()); };
    ListView1->onRelease = [this](QMouseEvent*) { ListView1_MouseUp(); };
    ListView1->onDoubleClick = [this] { m_list.RemoveSelectedFile(); };
    ListView1->onKey = [this](QKeyEvent*) { m_list.RemoveSelectedFile(); };
    ListView1->onDragEnter = [this](QDragEnterEvent* e) { ListView1_OLEDragOver(e); };
    ListView1->onDragMove = [this](QDragMoveEvent* e) { ListView1_OLEDragOver(e); };
    ListView1->onDrop = [this](QDropEvent* e) { ListView1_OLEDragDrop(e); };
}

// ---- start-up ----

void Form1::Form_Load()
{
    StepTrap trap(m_dialogs, ErrorLocation::FormLoad);
    trap.run(100, [&] { ApplySkin(); });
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
        if (SettingsStore::Get(QStringLiteral("Snapshot"), QString()).isEmpty())
            RecordSampleFiles([this] { scanYield(); });
    });
    trap.run(130, [&] {
        setWindowTitle(ProductTitle);
        setWindowIcon(ProgramIcon());
        SetAppTitle();
    });
    trap.run(132, [&] {
        ListView1->setColumnCount(1);
        ListView1->setHeaderLabels({QStringLiteral("XLSX File(s)")});
    });
    trap.run(134, [&] { ListView1->header()->resizeSection(0, int(std::lround(7000 / 15.0))); });
    trap.run(136, [&] {
        const QString desktop = m_services.desktopFolder();
        Text1->setText(SettingsStore::Get(QStringLiteral("Text1"), desktop));
    });
    trap.run(138, [&] { setOptionValue(Option1, SettingToBool(SettingsStore::Get(QStringLiteral("Option1"), 1))); });
    trap.run(140, [&] { setOptionValue(Option2, SettingToBool(SettingsStore::Get(QStringLiteral("Option2"), 0))); });
    if (trap.test(142, [&] { return Option1->isChecked(); }))
        trap.run(144, [&] { Frame3->setEnabled(true); });
    else
        trap.run(146, [&] { Frame3->setEnabled(false); });
    trap.run(148, [&] { CheckInstalled(); });
}

void Form1::ApplySkin()
{
    const QString skin = ProgramFile(QStringLiteral("x/o.cjs"));
    if (!QFileInfo(skin).isFile())
        return;
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    auto paint = [&](QWidget* w) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, buttonFace);
        w->setPalette(p);
    };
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
    const double r = m_services.random ? m_services.random() : 0.0;
    const int n = int(std::floor(r * 100)) + 1;
    if (n == 7)
        m_dialogs.openUrl(QUrl(HomePage));
}

QString Form1::AppTitleFor(const QString& productTitle)
{
    QString t = productTitle;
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
    if (m_services.endProgram)
        m_services.endProgram();
}

void Form1::closeEvent(QCloseEvent* event)
{
    endNow(); // the program ends here; nothing is saved
    event->accept();
}

void Form1::yield()
{
    QCoreApplication::processEvents();
}

// The scans yield once per folder and the scrambling once per character.
// Letting events through at most every 15 ms keeps the window just as
// responsive, while the list, which lays itself out again after each pass
// of the event loop, is not laid out thousands of times in one scan.
void Form1::scanYield()
{
    if (m_lastScanYield.isValid() && m_lastScanYield.elapsed() < 15)
        return;
    QCoreApplication::processEvents();
    m_lastScanYield.restart();
}

// ---- pointer feedback ----

void Form1::setMousePointer(int value)
{
    m_pointer = value;
    if (value == PointerBusy)
        setCursor(Qt::WaitCursor);
    else if (value == PointerCustom && m_handCursor)
        setCursor(*m_handCursor);
    else
        unsetCursor();
    updateListCursor();
}

void Form1::updateListCursor()
{
    // The list's own pointer shows only while the window's is the default.
    QWidget* viewport = ListView1->viewport();
    if (m_pointer == PointerDefault && m_listPointer == ListPointer::Drag && m_dragCursor)
        viewport->setCursor(*m_dragCursor);
    else if (m_pointer == PointerDefault && m_listPointer == ListPointer::Arrow)
        viewport->setCursor(Qt::ArrowCursor);
    else
        viewport->unsetCursor();
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove && !busy()) {
        if (qobject_cast<QPushButton*>(watched))
            setMousePointer(PointerCustom);
        else if (watched == Frame2 || watched == Frame3 || watched == Option1 || watched == Option2)
            setMousePointer(PointerDefault);
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::mouseMoveEvent(QMouseEvent* event)
{
    if (!busy())
        setMousePointer(PointerDefault);
    QWidget::mouseMoveEvent(event);
}

// ---- output options ----

void Form1::reportUntrapped(const QString& location, int step)
{
    ErrorReport(m_dialogs, DescribeCurrentException(), location, step);
}

void Form1::Option_Click()
{
    const QString location = QStringLiteral("Tovanel2021/08/31.Form1.Option_Click");
    try {
        SettingsStore::Save(QStringLiteral("Option1"), BoolSettingText(Option1->isChecked()));
        SettingsStore::Save(QStringLiteral("Option2"), BoolSettingText(Option2->isChecked()));
    } catch (...) {
        reportUntrapped(location, 100);
    }
    Frame3->setEnabled(Option1->isChecked());
}

void Form1::Text1_Change()
{
    try {
        SettingsStore::Save(QStringLiteral("Text1"), Text1->text());
    } catch (...) {
        reportUntrapped(QStringLiteral("Tovanel2021/08/31.Form1.Text1_Change"), 100);
    }
}

void Form1::PushButton3_Click()
{
    StepTrap trap(m_dialogs, ErrorLocation::BrowseOutput);
    QString result;
    trap.run(100, [&] {
        result = BrowseForFolder(m_dialogs, BrowsePrompt, SettingsStore::Get(QStringLiteral("LastFolder"), QString()));
    });
    if (trap.lineTest(102, [&] { return result.isEmpty(); }))
        return;
    if (trap.test(104, [&] { return !result.endsWith(PathSeparator()); }))
        trap.run(106, [&] { Text1->setText(result + PathSeparator()); });
    else
        trap.run(108, [&] { Text1->setText(result); });
}

// ---- file list ----

void Form1::PushButton8_Click()
{
    StepTrap trap(m_dialogs, ErrorLocation::ClearList);
    if (trap.test(100, [&] { return !busy(); }))
        trap.run(100, [&] { m_list.ClearFileList(); });
}

void Form1::ListView1_MouseDown()
{
    m_listButtonDown = true;
}

void Form1::ListView1_ItemClick()
{
    const QString icon = ProgramFile(QStringLiteral("drag.ico"));
    if (!m_dragCursor && QFileInfo(icon).isFile()) {
        QPixmap picture(icon);
        if (!picture.isNull())
            m_dragCursor = QCursor(picture);
    }
    m_listPointer = m_dragCursor ? ListPointer::Drag : ListPointer::Default;
    updateListCursor();
    const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
    m_draggedItem = selected.isEmpty() ? QPersistentModelIndex()
                                       : QPersistentModelIndex(ListView1->indexFromItem(selected.front()));
}

void Form1::ListView1_MouseMove(const QPoint& position)
{
    if (!busy())
        setMousePointer(PointerDefault);
    if (!m_listButtonDown)
        return;
    QTreeWidgetItem* hover = ListView1->itemAt(position);
    QTreeWidgetItem* dragged = m_draggedItem.isValid() ? ListView1->itemFromIndex(m_draggedItem) : nullptr;
    if (!hover || !dragged)
        return;
    if (hover->text(0) == dragged->text(0))
        return;
    const int draggedPos = ListView1->indexOfTopLevelItem(dragged) + 1;
    const int hoverPos = ListView1->indexOfTopLevelItem(hover) + 1;
    const QString moving = dragged->text(0);
    m_list.setItemText(draggedPos, hover->text(0));
    m_list.setItemText(hoverPos, moving);
    ListView1->setCurrentItem(hover);
    m_draggedItem = QPersistentModelIndex(ListView1->indexFromItem(hover));
    const int y = m_services.cursorPos().y();
    if (y < 305 && hoverPos > 1)
        ListView1->scrollToItem(ListView1->topLevelItem(hoverPos - 2));
    else if (y > 364 && hoverPos + 1 <= m_list.count())
        ListView1->scrollToItem(ListView1->topLevelItem(hoverPos));
}

void Form1::ListView1_MouseUp()
{
    m_listButtonDown = false;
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
    trap.run(116, [&] { parts = fileName.split(QChar(0)); });
    if (trap.test(118, [&] { return parts.size() == 1; })) {
        QString path;
        trap.run(120, [&] { path = parts.at(0); });
        trap.run(122, [&] { m_list.AddFileToList(path); });
        return;
    }
    trap.run(126, [] {});
    trap.run(128, [] {});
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
    AddAllFilesInFolder add{env, [this](const QString& p) { m_list.AddFileToList(p); },
                            [this](int v) { setMousePointer(v); }};
    add();
}

void Form1::ListView1_OLEDragOver(QDragMoveEvent* event)
{
    if (!event->mimeData()->hasUrls()) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void Form1::ListView1_OLEDragDrop(QDropEvent* event)
{
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const QList<QUrl> urls = event->mimeData()->urls();
    auto add = [this](const QString& p) { m_list.AddFileToList(p); };
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        int step = 100;
        try {
            const bool folder = IsFolder(path) && (FileAttributes(path) & FileAttribute::Directory);
            if (!folder) {
                m_list.AddFileToList(path);
                continue;
            }
            step = 102;
            QStringList folders{path + PathSeparator()};
            ScanEnvironment env(m_dialogs, [this] { scanYield(); });
            GetSubDirectories2016(folders, true, env);
            step = 104;
            AddTreeFiles(folders, QStringLiteral("*.*"), add, [](int, const std::function<void()>& s) { s(); });
        } catch (...) {
            reportUntrapped(ErrorLocation::DropOnList, step);
        }
    }
}

void Form1::PushButton9_Click()
{
    StepTrap trap(m_dialogs, ErrorLocation::LoadSamples);
    trap.run(100, [&] {
        LoadSampleFiles load{m_dialogs, [this](const QString& p) { return m_list.FileListContains(p); },
                             [this](const QString& p) { m_list.AddFileToList(p); }, [this] { scanYield(); }};
        load();
    });
}

// ---- the conversion run ----

OutputChoice Form1::readOutputChoice() const
{
    return OutputChoice{Option1->isChecked(), Text1->text(), Option2->isChecked()};
}

void Form1::PushButton2_Click()
{
    StepTrap trap(m_dialogs, ErrorLocation::ConversionRun);
    if (trap.lineTest(100, [&] { return m_converting; }))
        return;
    trap.run(102, [&] { m_converting = true; });
    enum class Exit { Done, NoFiles, NoFolder, Declined } exit = Exit::Done;
    if (trap.lineTest(104, [&] { return m_list.count() == 0; }))
        exit = Exit::NoFiles;
    else if (trap.lineTest(106, [&] { return !IsFolder(Text1->text()) && !Option2->isChecked(); }))
        exit = Exit::NoFolder;
    else if (trap.lineTest(108, [&] { return CancelForOpenExcel(*m_services.spreadsheet, m_dialogs); }))
        exit = Exit::Declined;
    if (exit == Exit::Done) {
        ConversionContext context{m_dialogs, *m_services.spreadsheet, [this] { return readOutputChoice(); },
                                  [this] { yield(); },
                                  [](const std::function<void()>& f) { CallOffUiThread(f); }};
        int count = 0;
        trap.run(110, [&] { setMousePointer(PointerBusy); });
        trap.run(112, [&] {
            count = m_list.count();
            ProgressBar1->setMaximum(count);
        });
        for (int position = 1; position <= count && !m_ended; ++position) { // 114
            trap.run(116, [&] { yield(); });
            if (m_ended)
                return; // the window was closed: the program is over
            trap.run(118, [&] { setMousePointer(PointerBusy); });
            QString source;
            trap.run(120, [&] { source = m_list.itemText(position); });
            trap.run(122, [&] { DoItByFile(source, context); });
            if (m_ended)
                return;
            trap.run(124, [&] { ProgressBar1->setValue(position); });
        } // 126
        trap.run(128, [&] { setMousePointer(PointerDefault); });
        trap.run(130, [&] { ProgressBar1->setValue(0); });
        trap.run(132, [&] { ProgressBar1->setFormat(QStringLiteral("Progress Bar")); });
        trap.run(134, [&] { m_dialogs.message(QStringLiteral("Done.")); });
    } else if (exit == Exit::NoFolder) {
        trap.run(136, [&] { m_dialogs.message(QStringLiteral("Folder does not exist. Please select another folder.")); });
    } else if (exit == Exit::NoFiles) {
        trap.run(138, [&] { m_dialogs.message(QStringLiteral("No files added.")); });
    }
    trap.run(140, [&] { m_converting = false; });
}
