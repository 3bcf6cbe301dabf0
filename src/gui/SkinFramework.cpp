/*
 * Every call appends an entry to m_calls in call order, whatever else it does; only LoadSkin and
 * ApplyWindow touch styling. LoadSkin reads the whole file as UTF-8 into m_sheet, and ApplyWindow
 * hands the window the sheet held at that moment, so loading must come first.
 */
#include "gui/SkinFramework.h"

#include "core/AppError.h"

#include <QFile>
#include <QWidget>

void SkinFramework::LoadSkin(const QString& path, const QString& section)
{
    m_calls << QStringLiteral("LoadSkin");
    Q_UNUSED(section)
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw AppError(QStringLiteral("The skin file \"%1\" could not be read: %2").arg(path, file.errorString()));
    m_sheet = QString::fromUtf8(file.readAll());
}

void SkinFramework::setOptions(int flags)
{
    m_calls << QStringLiteral("Options=%1").arg(flags);
    m_options = flags;
}

void SkinFramework::setApplyOptions(bool on)
{
    m_calls << QStringLiteral("ApplyOptions=%1").arg(on);
}

void SkinFramework::setAutoApply(bool on)
{
    m_calls << QStringLiteral("AutoApply=%1").arg(on);
}

void SkinFramework::ApplyWindow(QWidget* window)
{
    m_calls << QStringLiteral("ApplyWindow");
    window->setStyleSheet(m_sheet);
}
