#include "fidelity/KeptFormulaLosses.h"

#include "core/CellName.h"
#include "fidelity/FormulaCompatibility.h"
#include "fidelity/FormulaResultsForXls.h"
#include "xls/XlsWorkbook.h"

#include <array>
#include <utility>
#include <functional>

namespace {

enum Kind { Newer, Arguments, Nesting, Length, Beyond, Unwritten, Vanished, Kinds };
// Each kind's in the catalogue of losses.
constexpr LossKind LossKindOf[Kinds] = {LossKind::NewerFunction,         LossKind::TooManyArguments,
                                        LossKind::NestedTooDeep,         LossKind::FormulaTooLong,
                                        LossKind::ReferenceBeyondGrid,   LossKind::FormulaWrittenAsError,
                                        LossKind::FormulaAsValue};

struct Tally {
    FirstFound all;
    FirstFound asValues; // of them, written as values
    FirstFound asErrors; // written with an error in their place
};

// Whether the workbook's formula is itself an error constant, or writes
// #REF! where the written one has it.
bool errorAsWritten(const QString& text, bool referenceErrors)
{
    return XlsWorkbook::errorCode(text.trimmed()) >= 0 || (referenceErrors && text.contains(QLatin1String("#REF!")));
}

QString firstWords(const QString& formula)
{
    constexpr int Shown = 40;
    return formula.size() <= Shown ? formula : formula.left(Shown) + QStringLiteral("…");
}

// How the written file holds a kind's formulas: what is kept, then those
// written as values, then those written as errors, each a phrase that
// follows the sentence's first part.
LossText tail(const Tally& t, const LossText& kept)
{
    LossText values, errors;
    if (t.asValues.count)
        values = LossText(QT_TRANSLATE_NOOP("Losses", "; LibreOffice could not write %1 of them (first: %2): their "
                                                      "results from the workbook were kept as values, without the "
                                                      "formula"))
                     .arg(t.asValues.count)
                     .arg(t.asValues.cell);
    if (t.asErrors.count)
        errors = LossText(QT_TRANSLATE_NOOP("Losses", "; LibreOffice wrote %1 of them (first: %2) with an error in "
                                                      "their place that holds the workbook's result, so they show "
                                                      "that error wherever the file is calculated again"))
                     .arg(t.asErrors.count)
                     .arg(t.asErrors.cell);
    return LossText(QStringLiteral("%1%2%3"))
        .arg(t.asValues.count + t.asErrors.count < t.all.count ? kept : LossText(), values, errors);
}

LossText line(Kind kind, const Tally& t)
{
    const LossText mayNot = LossText(QT_TRANSLATE_NOOP("Losses", "; the .xls file keeps them, with the workbook's "
                                                                 "results, but Excel 97-2003 may not calculate them"));
    switch (kind) {
    case Newer:
        return LossText(QT_TRANSLATE_NOOP("Losses", "%1 formula(s) use functions Excel 97-2003 does not have (first: "
                                                    "%2)%3."))
            .arg(t.all.count)
            .arg(t.all.detail,
                 tail(t, LossText(QT_TRANSLATE_NOOP("Losses", "; the .xls file keeps them, with the workbook's "
                                                              "results, and Excel 97-2003 shows #NAME? when it "
                                                              "calculates them"))));
    case Arguments:
        return LossText(QT_TRANSLATE_NOOP("Losses", "%1 formula(s) give a function more than 30 arguments, more than "
                                                    "Excel 97-2003 allows%2."))
            .arg(t.all.count)
            .arg(tail(t, mayNot));
    case Nesting:
        return LossText(QT_TRANSLATE_NOOP("Losses", "%1 formula(s) nest functions more than 7 levels deep, more than "
                                                    "Excel 97-2003 allows%2."))
            .arg(t.all.count)
            .arg(tail(t, mayNot));
    case Length:
        return LossText(QT_TRANSLATE_NOOP("Losses", "%1 formula(s) are longer than Excel 97-2003 allows (1,024 "
                                                    "characters, 1,800 bytes in the file)%2."))
            .arg(t.all.count)
            .arg(tail(t, mayNot));
    case Beyond:
        return LossText(QT_TRANSLATE_NOOP("Losses", "%1 formula(s) refer to cells beyond row 65,536 or column IV, "
                                                    "which the .xls format does not have%2."))
            .arg(t.all.count)
            .arg(tail(t, LossText(QT_TRANSLATE_NOOP("Losses", "; the .xls file keeps them, with the workbook's "
                                                              "results"))));
    case Unwritten:
        if (t.asValues.count == t.all.count)
            return LossText(QT_TRANSLATE_NOOP("Losses", "%1 formula(s) LibreOffice could not write to the .xls file "
                                                        "(first: =%2); their results from the workbook were kept as "
                                                        "values, without the formula."))
                .arg(t.all.count)
                .arg(t.all.detail);
        if (t.asErrors.count == t.all.count)
            return LossText(QT_TRANSLATE_NOOP("Losses", "%1 formula(s) LibreOffice could not write to the .xls file "
                                                        "(first: =%2); each was written with an error in its place "
                                                        "that holds the workbook's result, so it shows that error "
                                                        "wherever the file is calculated again."))
                .arg(t.all.count)
                .arg(t.all.detail);
        return LossText(QT_TRANSLATE_NOOP("Losses", "%1 formula(s) LibreOffice could not write to the .xls file "
                                                    "(first: =%2)%3."))
            .arg(t.all.count)
            .arg(t.all.detail, tail(t, LossText()));
    case Vanished:
        return LossText(QT_TRANSLATE_NOOP("Losses", "%1 formula(s) of the workbook are no formulas in the .xls file "
                                                    "(first: =%2); LibreOffice wrote their values only."))
            .arg(t.all.count)
            .arg(t.all.detail);
    case Kinds: break;
    }
    return {};
}

// The office holds a boolean of the workbook as a formula, TRUE() or
// FALSE(), and an error as one that gives it (=1/0, =#VALUE!), which its
// export writes as such: each is written as the constant the workbook
// has, where the workbook has no formula (the cells of a formula the
// export shares among them all together, or none). The workbook's error
// constants are known from its plain cells, read when the written file is
// checked.
void constantsOfTheWorkbook(const SheetValues& part,
                            const QHash<XlsWrittenFormulas::Place, XlsWrittenFormulas::Found>& found, int sheet,
                            XlsFormulasAsValues& asValues)
{
    QHash<CellPlace, int> errors; // the error constants, by place: their codes
    for (const SheetValues::Plain& p : part.plain)
        if (p.kind == CachedCellValue::Kind::Error && !p.shared)
            if (const int code = XlsWorkbook::errorCode(part.texts.value(p.text)); code >= 0)
                errors.insert({p.column, p.row}, code);
    QSet<CellPlace> formulas;
    bool formulasRead = false;
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        const CellPlace at{it.key().first, it.key().second};
        XlsCell value;
        value.column = at.first;
        value.row = at.second;
        if (const auto error = errors.constFind(at); error != errors.constEnd()) {
            value.kind = XlsCell::Kind::Error; // a plain cell: no formula of the workbook's there
            value.number = *error;
        } else if (it->kinds & XlsWrittenFormulas::BooleanOnly) {
            if (!std::exchange(formulasRead, true) && part.formulas) {
                for (const auto& [place, text] : part.formulaTexts)
                    formulas.insert(place);
                for (const SheetValues::Cell& cell : part.cells)
                    if (cell.origin == SheetValues::Origin::Formula)
                        formulas.insert(cell.place);
            }
            if (formulas.contains(at))
                continue;
            value.kind = XlsCell::Kind::Boolean;
            value.number = it->error;
        } else {
            continue;
        }
        asValues.give(sheet, value);
    }
}

} // namespace

XlsFormulasAsValues FormulasWrittenAsValues(const PackageValues& values, const PackageSheets& sheets,
                                            const XlsWrittenFormulas& written,
                                            const QHash<sal_Int32, QSet<CellPlace>>& namedAlready)
{
    XlsFormulasAsValues asValues;
    if (!values.read || !sheets.matched())
        return asValues;
    for (qsizetype i = 0; i < sheets.parts.size(); ++i) {
        const auto part = values.sheets.constFind(sheets.parts.at(i).part);
        const auto found = written.sheets.constFind(int(i));
        if (part == values.sheets.constEnd() || found == written.sheets.constEnd())
            continue;
        constantsOfTheWorkbook(*part, *found, int(i), asValues);
        if (!part->formulas)
            continue;
        const QSet<CellPlace> named = namedAlready.value(sal_Int32(i));
        QSet<CellPlace> errorConstants; // written so where the workbook wrote no error constant
        for (const auto& [at, text] : part->formulaTexts) {
            const auto f = found->constFind({at.first, at.second});
            if (f != found->constEnd() && (f->kinds & XlsWrittenFormulas::ErrorOnly) && !named.contains(at)
                && !errorAsWritten(text, false))
                errorConstants.insert(at);
        }
        if (errorConstants.isEmpty())
            continue;
        for (const SheetValues::Cell& cell : part->cells) {
            XlsCell value;
            if (cell.origin == SheetValues::Origin::Formula && errorConstants.contains(cell.place)
                && FormulaResultsForXls::xlsValue(cell.value, cell.place, value))
                asValues.give(int(i), value);
        }
    }
    return asValues;
}

QList<ContentLoss> KeptFormulaLosses(const PackageValues& values, const PackageSheets& sheets,
                                     const XlsWrittenFormulas* written,
                                     const QHash<int, QList<QPair<int, int>>>& asValues,
                                     const QHash<sal_Int32, QSet<CellPlace>>& namedAlready)
{
    QList<ContentLoss> losses;
    if (!values.read || !sheets.matched())
        return losses;
    for (qsizetype i = 0; i < sheets.parts.size(); ++i) {
        const auto part = values.sheets.constFind(sheets.parts.at(i).part);
        if (part == values.sheets.constEnd() || !part->formulas)
            continue;
        const QSet<CellPlace> named = namedAlready.value(sal_Int32(i));
        const QHash<XlsWrittenFormulas::Place, XlsWrittenFormulas::Found> found =
            written ? written->sheets.value(int(i)) : QHash<XlsWrittenFormulas::Place, XlsWrittenFormulas::Found>();
        QSet<CellPlace> valuesNow;
        for (const QPair<int, int>& at : asValues.value(int(i)))
            valuesNow.insert(at);
        std::array<Tally, Kinds> tallies;
        for (const auto& [at, text] : part->formulaTexts) {
            if (named.contains(at))
                continue;
            const FormulaCompatibility c = FormulaCompatibility::of(text);
            const auto w = found.constFind({at.first, at.second});
            if (written && w == found.constEnd()) {
                tallies[Vanished].all.add(at.first, at.second, firstWords(text));
                continue;
            }
            const bool asValue = valuesNow.contains(at);
            const bool asError = !asValue && w != found.constEnd()
                && (w->kinds & (XlsWrittenFormulas::ErrorOnly | XlsWrittenFormulas::ReferenceErrors))
                && !errorAsWritten(text, w->kinds & XlsWrittenFormulas::ReferenceErrors);
            const bool longTokens = w != found.constEnd() && (w->kinds & XlsWrittenFormulas::TooLong);
            auto add = [&](Kind kind, const QString& detail = {}) {
                tallies[kind].all.add(at.first, at.second, detail);
                if (asValue)
                    tallies[kind].asValues.add(at.first, at.second);
                if (asError)
                    tallies[kind].asErrors.add(at.first, at.second);
            };
            bool cause = false;
            if (!c.newerFunction.isEmpty())
                add(Newer, c.newerFunction), cause = true;
            if (c.manyArguments())
                add(Arguments), cause = true;
            if (c.deepNesting())
                add(Nesting), cause = true;
            if (c.tooLong || longTokens)
                add(Length), cause = true;
            if (c.beyondGrid)
                add(Beyond), cause = true;
            if (!cause && (asValue || asError))
                add(Unwritten, firstWords(text));
        }
        for (int k = 0; k < Kinds; ++k)
            if (tallies[k].all.count)
                losses << ContentLoss{QString(), sheets.parts.at(i).name, tallies[k].all.cell, line(Kind(k), tallies[k]),
                                      LossKindOf[k], tallies[k].all.count};
    }
    return losses;
}
