#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The skin control: loads a skin file (a Qt style sheet) and applies it to
// a window. It keeps a log of the calls made on it, in order.
class SkinFramework {
public:
    void LoadSkin(const QString& path, const QString& section);
    int options() const { return m_options; }
    void setOptions(int flags);
    void setApplyOptions(bool on);   // the Boolean option with dispatch id 5
    void setAutoApply(bool on);      // the Boolean option with dispatch id 10
    void ApplyWindow(QWidget* window);

    const QStringList& calls() const { return m_calls; }
    const QString& styleSheet() const { return m_sheet; }

private:
    QString m_sheet;
    int m_options = 0;
    QStringList m_calls;
};
