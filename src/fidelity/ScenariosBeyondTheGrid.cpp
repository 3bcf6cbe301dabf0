#include "fidelity/ScenariosBeyondTheGrid.h"

ScenariosBeyondTheGrid::ScenariosBeyondTheGrid(const QList<XlsxPackage::Sheet>& parts, const PackageValues& values)
{
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const auto found = values.sheets.constFind(parts.at(i).part);
        if (found == values.sheets.constEnd() || found->features.scenariosBeyondTheGrid.isEmpty())
            continue;
        const QList<QPair<QString, QString>>& scenarios = found->features.scenariosBeyondTheGrid;
        for (const auto& [name, cell] : scenarios)
            m_patch.drop(int(i), name);
        m_sheets << parts.at(i).name;
        m_losses << ContentLoss{QString(),
                                parts.at(i).name,
                                scenarios.first().second,
                                LossText(QT_TRANSLATE_NOOP("Losses", "%1 scenario(s) change cells beyond row 65,536 "
                                                                     "or column IV, which the .xls format has not "
                                                                     "(first: \"%2\"); they are not kept."))
                                    .arg(scenarios.size())
                                    .arg(scenarios.first().first),
                                LossKind::ScenarioBeyondGrid,
                                int(scenarios.size())};
    }
}

QList<ContentLoss> ScenariosBeyondTheGrid::notWritten(const QString& why) const
{
    QList<ContentLoss> out;
    for (const QString& sheet : m_sheets)
        out << ContentLoss{QString(), sheet, QString(),
                           LossText(QT_TRANSLATE_NOOP("Losses", "The sheet's scenarios that change cells beyond row "
                                                                "65,536 or column IV could not be taken out of the "
                                                                ".xls file (%1): they change cells of the grid's "
                                                                "last rows or columns instead."))
                               .arg(why),
                           LossKind::NotWritten};
    return out;
}
