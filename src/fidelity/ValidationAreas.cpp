#include "fidelity/ValidationAreas.h"

#include "xls/XlsGrid.h"

ValidationAreas::ValidationAreas(const std::vector<const SheetFeatures*>& features, const QStringList& sheetNames)
{
    const QRect grid(0, 0, XlsGrid::Columns, XlsGrid::Rows);
    for (size_t i = 0; i < features.size() && qsizetype(i) < sheetNames.size(); ++i) {
        if (!features[i] || features[i]->manyAreaValidations.isEmpty())
            continue;
        LossTally dropped;
        for (const QList<QRect>& rule : features[i]->manyAreaValidations) {
            QList<QRect> areas;
            for (const QRect& area : rule)
                if (const QRect within = area & grid; !within.isEmpty())
                    areas << within;
            if (areas.isEmpty())
                continue;
            if (areas.size() > MostAreas) {
                m_patch.drop(int(i), areas);
                dropped.add(areas.first().left(), areas.first().top());
            } else {
                m_patch.give(int(i), areas);
            }
        }
        const QString sheet = sheetNames.at(qsizetype(i));
        m_sheets << sheet;
        m_losses += dropped.said(sheet,
                                 LossText(QT_TRANSLATE_NOOP("Losses", "%1 data validation rule(s) apply to "
                                                                      "more than the 8,192 areas (separate "
                                                                      "ranges of cells) that a rule of the "
                                                                      ".xls format holds; they are not kept, "
                                                                      "and their cells take any value.")),
                                 LossKind::ValidationTooManyAreas);
    }
}

QList<ContentLoss> ValidationAreas::notWritten(const QString& why) const
{
    QList<ContentLoss> out;
    for (const QString& sheet : m_sheets)
        out << ContentLoss{QString(), sheet, QString(),
                           LossText(QT_TRANSLATE_NOOP("Losses", "The sheet's data validation rules of many areas "
                                                                "could not be written to all their cells (%1); some "
                                                                "of their cells take any value."))
                               .arg(why),
                           LossKind::NotWritten};
    return out;
}
