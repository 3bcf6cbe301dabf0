#include "gui/Form1.h"

#include "gui/FileListView.h"

#include <QFrame>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

// Pointer feedback: the window-wide pointer (default, busy, hand) and the
// list's own pointer, which shows only while the window's is the default.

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
