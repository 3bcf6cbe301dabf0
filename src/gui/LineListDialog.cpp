/*
 * Shows lines in a modal dialog: an intro label above a read-only text view wrapped at its width,
 * OK to close, and buttons to copy or save the list. Copy and save both use text(), so they carry
 * a break after every line, while the view shows the lines joined without a final break. Save gets
 * its path from chooseFile, which tests can replace, and writes through QSaveFile.
 */
#include "gui/LineListDialog.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QVBoxLayout>

LineListDialog::LineListDialog(const QString& intro, const QStringList& lines, const QString& title, QWidget* parent)
    : QDialog(parent), m_lines(lines)
{
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(intro, this);
    label->setWordWrap(true);
    layout->addWidget(label);
    list = new QPlainTextEdit(this);
    list->setReadOnly(true);
    list->setLineWrapMode(QPlainTextEdit::WidgetWidth); // a long line is read whole, not cut at the edge
    list->setPlainText(lines.join(QLatin1Char('\n')));
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    copyButton = buttons->addButton(tr("&Copy List"), QDialogButtonBox::ActionRole);
    saveButton = buttons->addButton(tr("&Save List..."), QDialogButtonBox::ActionRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(copyButton, &QPushButton::clicked, this, &LineListDialog::copy);
    connect(saveButton, &QPushButton::clicked, this, &LineListDialog::save);
    chooseFile = [this] {
        return QFileDialog::getSaveFileName(this, tr("Save List"),
                                            QDir::home().filePath(QStringLiteral("not-kept.txt")),
                                            tr("Text files (*.txt)"));
    };
    // As large as a list wants, but never past the screen: at 200 % a
    // 1280-pixel screen is 640 wide.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // With no screen at all, the dialog falls back to its full 760 by 420.
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 760, 420);
    // Nine tenths of the width and eight tenths of the height cap the size: 640 by 360 of room
    // gives 576 by 288, and 1920 by 1040 gives the full 760 by 420.
    resize(qMin(760, room.width() * 9 / 10), qMin(420, room.height() * 8 / 10));
}

QString LineListDialog::text() const
{
    QString out;
    for (const QString& line : m_lines)
        out += line + QLatin1Char('\n');
    return out;
}

void LineListDialog::copy()
{
    QGuiApplication::clipboard()->setText(text());
}

// Written whole or not at all: an existing file is replaced only by the
// complete list.
void LineListDialog::save()
{
    // An unset chooseFile counts as a cancel.
    const QString path = chooseFile ? chooseFile() : QString();
    if (path.isEmpty())
        return;
    QSaveFile file(path);
    // Each step runs only if the one before it succeeded, and only commit replaces the target; an
    // uncommitted QSaveFile is discarded when it goes out of scope, so a failure leaves the old
    // file as it was.
    if (file.open(QIODevice::WriteOnly) && file.write(text().toUtf8()) >= 0 && file.commit())
        return;
    QMessageBox::warning(this, windowTitle(),
                         tr("The list could not be saved to \"%1\": %2").arg(path, file.errorString()));
}
