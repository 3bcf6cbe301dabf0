/*
 * Builds the main window in code. buildLayout fixes the window's size and places each control at a
 * twips rectangle converted to pixels. It sets fonts, colours, accessible names and tab order,
 * then wires each control's signals and the list view's callbacks to Form1's handlers and to the
 * list and reorder helpers. Buttons, frames and option buttons get mouse tracking and Form1 as
 * their event filter, which is how eventFilter learns what the pointer is over.
 */
#include "gui/Form1.h"

#include "gui/FileListView.h"
#include "gui/ReadableColours.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>

// The window's controls, their positions, fonts and tab order, and the
// wiring of their events to the handlers.

namespace {

// Positions are kept in twips, as designed; 15 twips make one pixel.
QRect twips(int left, int top, int width, int height)
{
    // lround rounds to the nearest pixel, halves away from zero: the list's height of 2535 becomes
    // 169, and the buttons' top of 2750 is 183.33 and becomes 183.
    auto px = [](int t) { return int(std::lround(t / 15.0)); };
    return QRect(px(left), px(top), px(width), px(height));
}

void makeWhite(QWidget* w)
{
    // White as designed, with text that reads on it whatever the desktop's theme.
    SetReadableBackground(w, Qt::white);
    w->setBackgroundRole(QPalette::Window); // buttons fill with the button colour otherwise
    // Without auto-fill the widget paints nothing behind its children, so the parent's background
    // would show through instead of the white set in the palette.
    w->setAutoFillBackground(true);
}

} // namespace

// Uses ListView1 without creating it, so the list view must already exist; every other control is
// created here and owned by the window or a frame.
void Form1::buildLayout()
{
    setObjectName(QStringLiteral("Form1"));
    // The twips layout fits this size: the full-width controls run from 120 to 7920 twips, 8 to
    // 528 pixels, leaving 8 pixels on each side of the 536.
    setFixedSize(536, 446);
    QFont windowFont(QStringLiteral("Arial"));
    windowFont.setPointSizeF(9);
    windowFont.setBold(true);
    setFont(windowFont);
    makeWhite(this);
    // Tracking delivers moves with no button held, so mouseMoveEvent can put back the default
    // pointer over the bare window unless a run is busy.
    setMouseTracking(true);

    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setGeometry(twips(120, 120, 7800, 2535));
    ListView1->setToolTip(tr(ListHintText));
    ListView1->setAccessibleName(tr("Workbooks to convert"));
    ListView1->setAccessibleDescription(
        tr("Delete removes the selected workbook; Ctrl+Up and Ctrl+Down move it up and down the list."));
    ListView1->setColumnCount(0);
    ListView1->setHeaderHidden(false);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(twips(120, 6170, 7800, 405));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    // With no %p in the format, the bar shows this fixed caption rather than a percentage.
    ProgressBar1->setFormat(tr("Progress Bar"));
    ProgressBar1->setAccessibleName(tr("Conversion progress"));
    ProgressBar1->setTextVisible(true);
    ProgressBar1->setAlignment(Qt::AlignCenter);

    QFont buttonFont(QStringLiteral("Arial"));
    buttonFont.setPointSizeF(11.25);
    buttonFont.setBold(true);
    // Every button made here shares the bold 11.25-point font and reports its moves to
    // eventFilter, which gives it the hand pointer.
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
    // Each caption has a mnemonic (Alt and the underlined letter).
    PushButton1 = button("PushButton1", tr("&Add XLSX File(s)"), twips(120, 2750, 3840, 405), this);
    // Paired buttons sit in two columns, 120 to 3960 and 4080 to 7920 twips, with an 8-pixel gap
    // between them.
    PushButton4 = button("PushButton4", tr("Add All XLSX Files In &Folder"), twips(4080, 2750, 3840, 405), this);
    PushButton2 = button("PushButton2", tr("&Start Converting To XLS"), twips(120, 5650, 7800, 405), this);
    PushButton8 = button("PushButton8", tr("&Clear List"), twips(120, 3260, 3840, 405), this);
    PushButton9 = button("PushButton9", tr("&Load Sample/Example Files"), twips(4080, 3260, 3840, 405), this);

    Frame2 = new QGroupBox(tr("Save Option"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(twips(120, 3720, 7800, 1815));
    // Both option buttons have Frame2 as parent, so checking one clears the other; their
    // rectangles are relative to the frame.
    Option1 = new QRadioButton(tr("Save results &to this folder:"), Frame2);
    Option1->setObjectName(QStringLiteral("Option1"));
    Option1->setGeometry(twips(240, 300, 3615, 255));
    Option2 = new QRadioButton(tr("Save results in folder of &original file"), Frame2);
    Option2->setObjectName(QStringLiteral("Option2"));
    Option2->setGeometry(twips(240, 1410, 3615, 255));
    Option1->setChecked(true);
    // Frame3 holds the folder box and its browse button, whose rectangles are relative to Frame3,
    // which itself sits inside Frame2.
    Frame3 = new QFrame(Frame2);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    Frame3->setGeometry(twips(480, 510, 6840, 810));
    Frame3->setAccessibleName(tr("Output folder"));
    Text1 = new QLineEdit(Frame3);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(twips(240, 300, 5670, 345));
    Text1->setAccessibleName(tr("Output folder"));
    PushButton3 = button("PushButton3", tr("..."), twips(6000, 300, 600, 345), Frame3);
    PushButton3->setAccessibleName(tr("Browse for the output folder"));
    PushButton3->setToolTip(tr("Browse for the output folder"));
    // The option buttons' circles are drawn on their own white too (only
    // theirs: the folder box inherits from the frames and keeps the theme's).
    for (QRadioButton* option : {Option1, Option2})
        SetReadableField(option, Qt::white);
    // The frames and option buttons report moves to eventFilter, which restores the default
    // pointer over them; stopping propagation keeps those moves from also reaching the window.
    for (QWidget* w : {static_cast<QWidget*>(Frame2), static_cast<QWidget*>(Frame3),
                       static_cast<QWidget*>(Option1), static_cast<QWidget*>(Option2)}) {
        makeWhite(w);
        w->setMouseTracking(true);
        w->setAttribute(Qt::WA_NoMousePropagation);
        w->installEventFilter(this);
    }

    // Focus runs through the list, the five main buttons, the folder box and its browse button,
    // then the two options.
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

    // A press always reaches ListView1_MouseDown, but it reaches ListView1_ItemClick only when it
    // lands on a row; a press on the empty area below the last row skips it.
    ListView1->onPress = [this](QMouseEvent* e) {
        ListView1_MouseDown();
        if (ListView1->itemAt(e->position().toPoint()))
            ListView1_ItemClick();
    };
    ListView1->onMove = [this](QMouseEvent* e) { ListView1_MouseMove(e->position().toPoint()); };
    ListView1->onRelease = [this](QMouseEvent*) { ListView1_MouseUp(); };
    ListView1->onDoubleClick = [this] { m_list.RemoveSelectedFile(); };
    ListView1->onKey = [this](QKeyEvent*) { m_list.RemoveSelectedFile(); };
    // The step comes straight from the view; moveSelected ignores any step that would leave the
    // list.
    ListView1->onMoveKey = [this](int step) { m_reorder.moveSelected(step); };
    // Entering and moving during a drag go to the same handler, so both are accepted or refused by
    // one rule.
    ListView1->onDragEnter = [this](QDragEnterEvent* e) { ListView1_OLEDragOver(e); };
    ListView1->onDragMove = [this](QDragMoveEvent* e) { ListView1_OLEDragOver(e); };
    ListView1->onDrop = [this](QDropEvent* e) { ListView1_OLEDragDrop(e); };
}
