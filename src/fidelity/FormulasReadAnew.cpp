#include "fidelity/FormulasReadAnew.h"

#include "fidelity/AutomaticCalculation.h"
#include "fidelity/UnoConversions.h"
#include "fidelity/XlsPreparation.h"
#include "xlsx/StructuredReferences.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/AddressConvention.hpp>
#include <com/sun/star/sheet/FormulaLanguage.hpp>
#include <com/sun/star/sheet/FormulaMapGroup.hpp>
#include <com/sun/star/sheet/XFormulaOpCodeMapper.hpp>
#include <com/sun/star/sheet/XFormulaParser.hpp>
#include <com/sun/star/sheet/XFormulaTokens.hpp>
#include <com/sun/star/table/CellAddress.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/text/XText.hpp>

#include <cmath>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY_THROW;
using rtl::OUString;

namespace {

// A parser of formulas as the package writes them: English names, commas
// between arguments, "Sheet!A1" references, "_xlfn." prefixes.
Reference<sheet::XFormulaParser> packageFormulaParser(const Reference<lang::XComponent>& doc)
{
    const Reference<lang::XMultiServiceFactory> factory(doc, UNO_QUERY_THROW);
    const Reference<sheet::XFormulaOpCodeMapper> mapper(
        factory->createInstance(OUString("com.sun.star.sheet.FormulaOpCodeMapper")), UNO_QUERY_THROW);
    const Reference<sheet::XFormulaParser> parser(factory->createInstance(OUString("com.sun.star.sheet.FormulaParser")),
                                                  UNO_QUERY_THROW);
    const Reference<beans::XPropertySet> settings(parser, UNO_QUERY_THROW);
    settings->setPropertyValue(OUString("CompileEnglish"), uno::Any(true));
    settings->setPropertyValue(OUString("FormulaConvention"), uno::Any(sheet::AddressConvention::XL_OOX));
    settings->setPropertyValue(
        OUString("OpCodeMap"),
        uno::Any(mapper->getAvailableMappings(sheet::FormulaLanguage::OOXML, sheet::FormulaMapGroup::ALL_EXCEPT_SPECIAL)));
    return parser;
}

// What a formula cell shows, to tell whether two formulas calculate alike.
struct Shown {
    sal_Int32 error = 0;
    double value = 0;
    QString text;

    explicit Shown(const Reference<table::XCell>& cell)
        : error(cell->getError())
        , value(cell->getValue())
        , text(toQ(Reference<text::XText>(cell, UNO_QUERY_THROW)->getString()))
    {
    }
    // Whether it is the workbook's own result (errors aside, which the
    // office may count otherwise).
    bool is(const CachedCellValue& cached) const
    {
        if (error != 0)
            return false;
        switch (cached.kind) {
        case CachedCellValue::Kind::Number:
        case CachedCellValue::Kind::Boolean:
            return SameNumber(value, cached.number);
        case CachedCellValue::Kind::Text:
            return text == cached.text;
        case CachedCellValue::Kind::Error:
            break;
        }
        return false;
    }
    bool operator==(const Shown& o) const
    {
        return error == o.error && text == o.text
            && (value == o.value || std::abs(value - o.value) <= 1e-12 * std::max(std::abs(value), std::abs(o.value)));
    }
};

bool inArray(const SheetValues& values, const CellPlace& at)
{
    return std::any_of(values.arrays.cbegin(), values.arrays.cend(),
                       [&](const QRect& r) { return r.contains(at.first, at.second); });
}

} // namespace

FormulasReadAnew::FormulasReadAnew(const PackageSheets& sheets, const PackageValues& values,
                                   const QList<QList<XlsxTable>>& tables, const QStringList& renamedSheets)
    : m_sheets(sheets)
    , m_values(values)
    , m_tables(tables)
    , m_renamed(renamedSheets)
{
}

bool FormulasReadAnew::RefersToSheet(const QString& formula, const QString& sheet)
{
    QString quoted = sheet;
    quoted.replace(QLatin1String("'"), QLatin1String("''"));
    return formula.contains(sheet + QLatin1Char('!'), Qt::CaseInsensitive)
        || formula.contains(QLatin1Char('\'') + quoted + QLatin1String("'!"), Qt::CaseInsensitive)
        || formula.contains(QLatin1Char(':') + quoted + QLatin1String("'!"), Qt::CaseInsensitive); // 'A:B'! of several sheets
}

int FormulasReadAnew::readAnew(const Reference<lang::XComponent>& doc,
                               const QHash<sal_Int32, QSet<CellPlace>>& skipped)
{
    if (!m_sheets.matched() || !m_values.read)
        return 0;
    bool anyTable = false;
    QList<StructuredReferences::Table> tables;
    for (qsizetype i = 0; i < m_tables.size() && i < m_sheets.parts.size(); ++i)
        for (const XlsxTable& t : m_tables.at(i)) {
            tables.append({t, m_sheets.parts.at(i).name});
            anyTable = true;
        }
    if (!anyTable && m_renamed.isEmpty())
        return 0;
    auto mentionsRenamed = [&](const QString& formula) {
        return std::any_of(m_renamed.cbegin(), m_renamed.cend(),
                           [&](const QString& sheet) { return RefersToSheet(formula, sheet); });
    };
    // The formulas that may name a table, by sheet.
    struct Candidate {
        sal_Int32 sheet;
        CellPlace at;
        const QString* formula;
        const CachedCellValue* cached; // the workbook's result; null when it holds none
    };
    std::vector<Candidate> candidates;
    for (qsizetype i = 0; i < m_sheets.parts.size(); ++i) {
        const auto values = m_values.sheets.constFind(m_sheets.parts.at(i).part);
        if (values == m_values.sheets.constEnd())
            continue;
        const QSet<CellPlace> skip = skipped.value(sal_Int32(i));
        QHash<CellPlace, const CachedCellValue*> results;
        for (const auto& [at, formula] : values->formulaTexts)
            if (((anyTable && StructuredReferences::MayReferToTable(formula)) || mentionsRenamed(formula))
                && !skip.contains(at) && !inArray(*values, at)) {
                if (results.isEmpty())
                    for (const SheetValues::Cell& cell : values->cells)
                        results.insert(cell.place, &cell.value);
                candidates.push_back({sal_Int32(i), at, &formula, results.value(at)});
            }
    }
    if (candidates.empty())
        return 0;

    const StructuredReferences references(tables);
    Reference<sheet::XFormulaParser> parser;
    const std::function<void()> allowChanges = AllowChangesOnce(doc);
    int spelt = 0;
    // Each formula as the package writes it, with its tables spelt out.
    std::vector<std::pair<const Candidate*, QString>> pending;
    for (const Candidate& c : candidates) {
        StructuredReferences::Result result =
            references.spellOut(*c.formula, m_sheets.parts.at(c.sheet).name, c.at.first, c.at.second);
        if (result.outcome == StructuredReferences::Outcome::SpeltOut)
            pending.emplace_back(&c, std::move(result.formula));
        else if (result.outcome == StructuredReferences::Outcome::None && mentionsRenamed(*c.formula))
            pending.emplace_back(&c, *c.formula);
    }
    // A formula that reads another one named here calculates as the
    // workbook did only once that one is spelt out: those that did not are
    // tried again while each round spells out more.
    AutomaticCalculation(doc).whileOn([&](bool) {
        for (int round = 0; round < 3 && !pending.empty(); ++round) {
            decltype(pending) again;
            for (auto& [c, formula] : pending) {
                if (!parser.is())
                    parser = packageFormulaParser(doc);
                const Reference<table::XCell> cell =
                    m_sheets.sheets[size_t(c->sheet)]->getCellByPosition(c->at.first, c->at.second);
                const Shown before(cell);
                const OUString was = cell->getFormula();
                const uno::Sequence<sheet::FormulaToken> tokens =
                    parser->parseFormula(toOU(formula), table::CellAddress(c->sheet, c->at.first, c->at.second));
                allowChanges();
                Reference<sheet::XFormulaTokens>(cell, UNO_QUERY_THROW)->setTokens(tokens);
                const Shown after(cell);
                if (after == before || (c->cached && after.is(*c->cached))) {
                    ++spelt;
                    continue;
                }
                cell->setFormula(was); // read or calculated otherwise: as it was
                again.emplace_back(c, std::move(formula));
            }
            const bool progress = again.size() < pending.size();
            pending = std::move(again);
            if (!progress)
                break;
        }
    });
    return spelt;
}
