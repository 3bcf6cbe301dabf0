/*
 * For each workbook, in list order, a Plan is built from the target that `targetOf` gives, and it
 * is marked as failing, colliding or replacing. Only targets of plans that do not fail are
 * remembered, so a failing workbook never collides and is never collided with. failing() and
 * colliding() count the plans after construction, and entry() turns one plan into its report line.
 */
#include "command/DryRun.h"

#include "convert/ConversionJob.h"

#include <QFileInfo>
#include <QHash>

DryRun::DryRun(const QStringList& workbooks, const std::function<QString(const QString& source)>& targetOf)
{
    QHash<QString, QString> firstOf; // target -> the first workbook writing it
    for (const QString& source : workbooks) {
        Plan plan;
        plan.source = source;
        plan.target = targetOf(source);
        plan.fails = SamePlace(source, plan.target);
        plan.replaces = !plan.fails && QFileInfo::exists(plan.target);
        // Targets are compared by absolute path, so a relative and an absolute spelling of one
        // file collide.
        const QString key = QFileInfo(plan.target).absoluteFilePath();
        // Only the first workbook of a target is inserted, so with A, B and C on one target, both
        // B and C collide with A.
        if (const auto earlier = firstOf.constFind(key); earlier != firstOf.cend() && !plan.fails)
            plan.collidesWith = *earlier;
        else if (!plan.fails)
            firstOf.insert(key, source);
        // A failure outranks a collision, and a collision outranks a replacement; a plan with none
        // of these keeps an empty message.
        if (plan.fails)
            plan.message = QStringLiteral("\"%1\" would not be converted: its converted copy would replace the "
                                          "workbook itself.")
                               .arg(source);
        else if (!plan.collidesWith.isEmpty())
            plan.message = QStringLiteral("\"%1\" would replace the result of \"%2\", converted earlier in this run: "
                                          "both workbooks give that name, and the later one in the list is kept.")
                               .arg(plan.target, plan.collidesWith);
        else if (plan.replaces)
            plan.message = QStringLiteral("\"%1\" would be replaced.").arg(plan.target);
        m_plans << plan;
    }
}

int DryRun::failing() const
{
    return int(std::count_if(m_plans.cbegin(), m_plans.cend(), [](const Plan& p) { return p.fails; }));
}

int DryRun::colliding() const
{
    return int(std::count_if(m_plans.cbegin(), m_plans.cend(), [](const Plan& p) { return !p.collidesWith.isEmpty(); }));
}

ReportEntry DryRun::entry(const Plan& plan) const
{
    return {plan.source, plan.target, plan.fails ? QStringLiteral("failed") : QStringLiteral("planned"), plan.message};
}
