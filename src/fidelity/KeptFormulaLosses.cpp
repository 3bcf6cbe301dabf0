#include "fidelity/KeptFormulaLosses.h"

#include "core/CellName.h"
#include "fidelity/FormulaCompatibility.h"
#include "xls/XlsWrittenFormulas.h"
#include "xls/XlsWorkbook.h"

#include <array>
#include <functional>

namespace {

enum Kind { Newer, Arguments, Nesting, Length, Beyond, Unwritten, Vanished, Kinds };

struct Tally {
    FirstFound all;
    FirstFound asErrors; // of them, written with an error in their place
};

QString firstWords(const QString& formula)
{
    constexpr int Shown = 40;
    return formula.size() <= Shown ? formula : formula.left(Shown) + QStringLiteral("…");
}

// How the written file holds a kind's formulas.
QString tail(const Tally& t, const QString& kept)
{
    if (!t.asErrors.count)
        return kept;
    return QStringLiteral("; LibreOffice wrote %1 of them (first: %2) with an error in their place that holds the "
                          "workbook's result, so they show that error wherever the file is calculated again")
        .arg(t.asErrors.count)
        .arg(t.asErrors.cell);
}

QString line(Kind kind, const Tally& t)
{
    const QString mayNot = QStringLiteral("; the .xls file keeps them, with the workbook's results, but Excel 97-2003 "
                                          "may not calculate them");
    switch (kind) {
    case Newer:
        return QStringLiteral("%1 formula(s) use functions Excel 97-2003 does not have (first: %2)%3.")
            .arg(t.all.count)
            .arg(t.all.detail,
                 tail(t, QStringLiteral("; the .xls file keeps them, with the workbook's results, and Excel 97-2003 "
                                        "shows #NAME? when it calculates them")));
    case Arguments:
        return QStringLiteral("%1 formula(s) give a function more than 30 arguments, more than Excel 97-2003 "
                              "allows%2.")
            .arg(t.all.count)
            .arg(tail(t, mayNot));
    case Nesting:
        return QStringLiteral("%1 formula(s) nest functions more than 7 levels deep, more than Excel 97-2003 "
                              "allows%2.")
            .arg(t.all.count)
            .arg(tail(t, mayNot));
    case Length:
        return QStringLiteral("%1 formula(s) are longer than Excel 97-2003 allows (1,024 characters, 1,800 bytes in "
                              "the file)%2.")
            .arg(t.all.count)
            .arg(tail(t, mayNot));
    case Beyond:
        return QStringLiteral("%1 formula(s) refer to cells beyond row 65,536 or column IV, which the .xls format "
                              "does not have%2.")
            .arg(t.all.count)
            .arg(tail(t, QStringLiteral("; the .xls file keeps them, with the workbook's results")));
    case Unwritten:
        return QStringLiteral("%1 formula(s) LibreOffice could not write to the .xls file (first: =%2); each was "
                              "written with an error in its place that holds the workbook's result, so it shows "
                              "that error wherever the file is calculated again.")
            .arg(t.all.count)
            .arg(t.all.detail);
    case Vanished:
        return QStringLiteral("%1 formula(s) of the workbook are no formulas in the .xls file (first: =%2); "
                              "LibreOffice wrote their values only.")
            .arg(t.all.count)
            .arg(t.all.detail);
    case Kinds: break;
    }
    return {};
}

} // namespace

QList<ContentLoss> KeptFormulaLosses(const PackageValues& values, const PackageSheets& sheets, const QByteArray& written,
                                     const QHash<sal_Int32, QSet<CellPlace>>& namedAlready)
{
    QList<ContentLoss> losses;
    if (!values.read || !sheets.matched())
        return losses;
    const std::optional<XlsWrittenFormulas> errors =
        written.isEmpty() ? std::nullopt : XlsWrittenFormulas::find(written);
    for (qsizetype i = 0; i < sheets.parts.size(); ++i) {
        const auto part = values.sheets.constFind(sheets.parts.at(i).part);
        if (part == values.sheets.constEnd() || !part->formulas)
            continue;
        const QSet<CellPlace> named = namedAlready.value(sal_Int32(i));
        const QHash<XlsWrittenFormulas::Place, XlsWrittenFormulas::Found> found =
            errors ? errors->sheets.value(int(i)) : QHash<XlsWrittenFormulas::Place, XlsWrittenFormulas::Found>();
        std::array<Tally, Kinds> tallies;
        QSet<CellPlace> caused; // formulas of a kind above: their errors are said with it
        auto add = [&](Kind kind, const CellPlace& at, bool asError, const QString& detail = {}) {
            tallies[kind].all.add(at.first, at.second, detail);
            if (asError)
                tallies[kind].asErrors.add(at.first, at.second);
        };
        for (const auto& [at, text] : part->formulaTexts) {
            if (named.contains(at))
                continue;
            const FormulaCompatibility c = FormulaCompatibility::of(text);
            const auto written = found.constFind({at.first, at.second});
            if (errors && written == found.constEnd()) {
                add(Vanished, at, false, firstWords(text));
                continue;
            }
            const bool asError = written != found.constEnd()
                && (written->kinds & (XlsWrittenFormulas::ErrorOnly | XlsWrittenFormulas::ReferenceErrors));
            const bool longTokens = written != found.constEnd() && (written->kinds & XlsWrittenFormulas::TooLong);
            bool cause = false;
            if (!c.newerFunction.isEmpty())
                add(Newer, at, asError, c.newerFunction), cause = true;
            if (c.manyArguments())
                add(Arguments, at, asError), cause = true;
            if (c.deepNesting())
                add(Nesting, at, asError), cause = true;
            if (c.tooLong || longTokens)
                add(Length, at, asError), cause = true;
            if (c.beyondGrid)
                add(Beyond, at, asError), cause = true;
            if (cause)
                caused.insert(at);
            else if (asError && !text.trimmed().startsWith(QLatin1Char('#'))
                     && !(written->kinds & XlsWrittenFormulas::ReferenceErrors && text.contains(QLatin1String("#REF!"))))
                add(Unwritten, at, true, firstWords(text));
        }
        for (int k = 0; k < Kinds; ++k)
            if (tallies[k].all.count)
                losses << ContentLoss{QString(), sheets.parts.at(i).name, tallies[k].all.cell, line(Kind(k), tallies[k])};
    }
    return losses;
}
