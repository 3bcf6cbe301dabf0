#pragma once

#include "convert/RunObserver.h"
#include "gui/FileList.h"
#include "core/ListLock.h"
#include "gui/ListReorder.h"
#include "gui/SkinFramework.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QPoint>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class DialogService;
class FileListView;
class QFrame;
class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class ConversionRun;
class SpreadsheetAppFactory;
struct OutputChoice;

// What the main window needs from outside; tests replace each piece.
struct Form1Services {
    DialogService* dialogs = nullptr;
    SpreadsheetAppFactory* spreadsheet = nullptr;
    std::function<double()> random;          // uniform in [0, 1)
    std::function<QString()> desktopFolder;  // the desktop with one trailing separator; throws when unknown
    std::function<void()> endProgram;        // ends the program at once
    std::function<QPoint()> cursorPos;       // the pointer in screen coordinates
    // The desktop's notice of a run's end, a title and a line; none where
    // the desktop takes none.
    std::function<void(const QString& title, const QString& body)> notify;
    std::function<qint64()> clockMs;          // a steady clock, in milliseconds
};

// The main window: the file list, the adders, the output options and the
// start button. It shows how a run goes (RunObserver): its pointer, its
// progress bar and the run's last box.
class Form1 : public QWidget, private RunObserver {
    Q_OBJECT
public:
    // A run at least this long tells the desktop when it ends, should the
    // window not be the active one then.
    static constexpr qint64 NoticeAfterMs = 5000;
    static inline const QString ProductTitle = QStringLiteral("Pelorin Workbook Downgrade Tool");
    static inline const QString HomePage = QStringLiteral("https://www.varnholt.example/");
    static constexpr const char* ListHintText = QT_TRANSLATE_NOOP(
        "Form1", "Drag and drop files here. Double-click item to remove it. Move | line to right and out of "
                 "window to reveal full names.");
    static inline const QString ListHint = QString::fromLatin1(ListHintText);

    // Window-wide pointer values.
    static constexpr int PointerDefault = 0;
    static constexpr int PointerBusy = 11;
    static constexpr int PointerCustom = 99;

    explicit Form1(Form1Services services, QWidget* parent = nullptr);
    ~Form1() override;

    // The load-time set-up, steps 100 to 148. May end the program.
    void Form_Load();
    bool programEnded() const { return m_ended; }

    // The application title derived from a product title: the last word
    // goes, and more words while it is longer than 40 characters.
    static QString AppTitleFor(const QString& productTitle);

    int mousePointer() const { return m_pointer; }
    void setMousePointer(int value);
    // The list is locked (by a run or a scan) or the busy pointer shows.
    bool busy() const { return m_listLock.held() || m_pointer == PointerBusy; }
    bool hasCustomPointer() const { return m_handCursor.has_value(); }
    bool listHasDragPointer() const { return m_listPointer == ListPointer::Drag; }

    FileList& fileList() { return m_list; }
    bool converting() const;
    ConversionRun& conversionRun() { return *m_run; }

    // The controls, by their designer names.
    FileListView* ListView1;
    QProgressBar* ProgressBar1;
    QPushButton* PushButton1;
    QPushButton* PushButton2;
    QPushButton* PushButton3;
    QPushButton* PushButton4;
    QPushButton* PushButton8;
    QPushButton* PushButton9;
    QGroupBox* Frame2;
    QFrame* Frame3;
    QRadioButton* Option1;
    QRadioButton* Option2;
    QLineEdit* Text1;
    SkinFramework SkinFramework1;

    // Adds files and folder trees as a drop of them on the list does: files
    // as given, folders scanned for every file. URLs that are no local files
    // are passed over.
    void AddDroppedFiles(const QList<QUrl>& urls);
    // Files and folders that a second start of the program handed over:
    // added as a drop adds them, and the window comes to the front.
    void AddHandedFiles(const QList<QUrl>& urls);

    // Handlers.
    void PushButton1_Click();
    void PushButton2_Click();
    void PushButton3_Click();
    void PushButton4_Click();
    void PushButton8_Click();
    void PushButton9_Click();
    void Option_Click();
    void Text1_Change();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class ListPointer { Default, Drag, Arrow };

    void buildLayout();
    void ApplySkin();
    void MaybeOpenHomePage();
    void SetAppTitle();
    void CheckInstalled();
    void setOptionValue(QRadioButton* option, bool value);
    void updateListCursor();
    void endNow();
    OutputChoice readOutputChoice() const;
    ConversionRun* makeRun();
    // How the run goes, shown.
    void working(bool busy) override;
    void runStarted(int total) override;
    void workbookFinished(int position, const ConversionOutcome& outcome) override;
    void progressed(int done) override;
    void progressCleared() override;
    void allDone(const RunCounts& counts) override;
    void runEnded(const RunCounts& counts) override;
    void scanYield();

    // The list's own events.
    void ListView1_MouseDown();
    void ListView1_ItemClick();
    void ListView1_MouseMove(const QPoint& position);
    void ListView1_MouseUp();
    void ListView1_OLEDragOver(class QDragMoveEvent* event);
    void ListView1_OLEDragDrop(class QDropEvent* event);
    void reportUntrapped(const QString& location, int step);

    Form1Services m_services;
    DialogService& m_dialogs;
    FileList m_list;
    int m_pointer = PointerDefault;
    std::optional<QCursor> m_handCursor;
    std::optional<QCursor> m_dragCursor;
    ListPointer m_listPointer = ListPointer::Default;
    QElapsedTimer m_lastScanYield;
    bool m_ended = false;
    ListLock m_listLock;
    ConversionRun* m_run = nullptr;
    bool m_folderSaveFailed = false; // the last save of the output folder failed and was reported
    // When the run started and where its results go, for the end's notice
    // and its button to open the folder.
    qint64 m_runStartedAt = 0;
    QString m_runFolder;

    ListReorder m_reorder;
};
