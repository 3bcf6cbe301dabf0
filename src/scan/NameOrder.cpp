#include "scan/NameOrder.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>

void SortNamesForDisplay(QStringList& names)
{
    if (names.size() < 2)
        return;
    // The C locale's collator compares code points and ignores the numeric
    // mode, so it stands in for no language at all: use English rules there.
    QLocale locale = QLocale::system();
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        const int order = collator.compare(a, b);
        return order != 0 ? order < 0 : a < b;
    });
}
