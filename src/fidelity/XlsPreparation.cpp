#include "fidelity/XlsPreparation.h"

#include "fidelity/VolatileFormulaResults.h"
#include "fidelity/TextResultsAsValues.h"
#include "core/Timing.h"
#include "fidelity/UnoConversions.h"
#include "xls/XlsGrid.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/lang/Locale.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/FormulaResult.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangeFormula.hpp>
#include <com/sun/star/sheet/XCellRangeMovement.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XSheetAnnotation.hpp>
#include <com/sun/star/sheet/XSheetAnnotations.hpp>
#include <com/sun/star/sheet/XSheetAnnotationsSupplier.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/table/CellAddress.hpp>
#include <com/sun/star/util/NumberFormat.hpp>
#include <com/sun/star/util/XNumberFormatTypes.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>

#include <QRegularExpression>

#include <functional>
#include <optional>
#include <memory>
#include <vector>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY;
using com::sun::star::uno::UNO_QUERY_THROW;
using rtl::OUString;

namespace {

// Functions newer than the office carry a prefix; the cube functions (as
// old as the format) do not, and the office has none of them.
bool noteUnknownFunction(FirstFound& finding, const QString& formula, sal_Int32 column, sal_Int32 row)
{
    static const QRegularExpression unknown(
        QStringLiteral("_xlfn\\.(?:_xlws\\.)?([A-Za-z0-9_.]+)|(?<![A-Za-z0-9_.])(CUBE(?:KPIMEMBER|MEMBERPROPERTY|"
                       "MEMBER|RANKEDMEMBER|SETCOUNT|SET|VALUE))\\s*\\("),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = unknown.match(formula);
    if (!m.hasMatch())
        return false;
    finding.add(column, row, (m.hasCaptured(1) ? m.captured(1) : m.captured(2)).toUpper());
    return true;
}

LossText unknownFunctionsLine(const FirstFound& finding)
{
    return LossText(QT_TRANSLATE_NOOP("Losses", "%1 formula(s) with functions LibreOffice does not know (first: %2); "
                                                "they show #NAME? wherever the .xls file is calculated again."))
        .arg(finding.count)
        .arg(finding.detail);
}

class SheetPreparation {
public:
    SheetPreparation(const Reference<sheet::XSpreadsheet>& sheet, sal_Int32 index, SheetContents contents,
                     const std::function<Reference<util::XNumberFormats>()>& formats,
                     const std::function<void()>& allowChanges, VolatileFormulaResults& cached)
        : m_sheet(sheet), m_index(index), m_contents(contents), m_formats(formats), m_allowChanges(allowChanges),
          m_cached(&cached), m_textResults(sheet, allowChanges)
    {
    }

    // Functions the office does not know are said later, not by report().
    void sayUnknownLater() { m_unknownLater = true; }
    bool hasUnknownFunctions() const { return m_unknown.count > 0; }
    const QSet<CellPlace>& unknownFunctionCells() const { return m_unknownCells; }
    // The results of text formulas are given to the written file (the
    // workbook's own), not made to be written by the export.
    void leaveTextResults() { m_textResultsGiven = true; }
    sal_Int32 index() const { return m_index; }

    // Every sheet is scanned before any is prepared.
    void scan() { m_hasFormulas = m_contents.formulas && findFormulaLosses(); }

    // After every sheet was prepared: the results kept from the file that
    // were calculated anew all the same.
    QList<ContentLoss> recalculated()
    {
        return m_hasFormulas && m_cached->holding() ? m_cached->report(m_index, sheetName()) : QList<ContentLoss>();
    }

    QList<ContentLoss> run()
    {
        if (m_hasFormulas) {
            m_cached->calculateMissing(m_index);
            if (!m_textResultsGiven)
                keepTextResults();
        }
        if (m_contents.notes)
            removeNotesBeyondLimits();
        return report();
    }

private:
    // Functions the office does not know, from the formula texts.
    // Answers whether the sheet has formulas at all.
    bool findFormulaLosses()
    {
        Reference<sheet::XSheetCellRanges> cells =
            Reference<sheet::XCellRangesQuery>(m_sheet, UNO_QUERY_THROW)->queryContentCells(sheet::CellFlags::FORMULA);
        const uno::Sequence<table::CellRangeAddress> ranges = cells->getRangeAddresses();
        for (const table::CellRangeAddress& whole : ranges) {
            m_cached->noteFormulas(m_sheet, whole);
            for (const table::CellRangeAddress& range : RowBands(whole)) {
                const auto formulas = formulasOf(m_sheet, range);
                for (sal_Int32 r = 0; r < formulas.getLength(); ++r)
                    for (sal_Int32 c = 0; c < formulas[r].getLength(); ++c) {
                        const QString formula = toQ(formulas[r][c]);
                        m_cached->noteFormula(range.Sheet, range.StartColumn + c, range.StartRow + r, formula);
                        if (noteUnknownFunction(m_unknown, formula, range.StartColumn + c, range.StartRow + r))
                            m_unknownCells.insert({range.StartColumn + c, range.StartRow + r});
                    }
            }
        }
        return ranges.hasElements();
    }

    // Each range of text results is copied onto itself: the copies are new,
    // dirty cells, so the export evaluates them (or they are evaluated here,
    // while calculation is held) and learns that their result is text. A
    // range that holds array formulas or touches a merged area cannot be
    // copied (the office refuses without a word); its cells are set one by
    // one, array cells excepted.
    void keepTextResults()
    {
        Reference<sheet::XSheetCellRanges> texts = Reference<sheet::XCellRangesQuery>(m_sheet, UNO_QUERY_THROW)
                                                       ->queryFormulaCells(sheet::FormulaResult::STRING);
        Reference<sheet::XCellRangeMovement> movement(m_sheet, UNO_QUERY_THROW);
        Reference<sheet::XCellRangeAddressable> sheetAddress(m_sheet, UNO_QUERY_THROW);
        const uno::Sequence<table::CellRangeAddress> ranges = texts->getRangeAddresses();
        if (ranges.hasElements())
            m_allowChanges();
        for (const table::CellRangeAddress& range : ranges) {
            Reference<table::XCellRange> cells =
                m_sheet->getCellRangeByPosition(range.StartColumn, range.StartRow, range.EndColumn, range.EndRow);
            noteTextFormatted(cells, range);
            const auto formulas = formulasOf(m_sheet, range);
            bool array = false;
            for (const auto& row : formulas)
                for (const rtl::OUString& f : row)
                    array = array || f.startsWith("{");
            if (!array && !touchesMergedArea(cells, range)) {
                table::CellAddress to;
                to.Sheet = range.Sheet;
                to.Column = range.StartColumn;
                to.Row = range.StartRow;
                movement->copyRange(to, range);
                continue;
            }
            for (sal_Int32 r = 0; r < formulas.getLength(); ++r)
                for (sal_Int32 c = 0; c < formulas[r].getLength(); ++c) {
                    if (formulas[r][c].startsWith("{")) {
                        m_textResults.noteArrayCell(range.StartColumn + c, range.StartRow + r);
                        continue;
                    }
                    Reference<table::XCell> cell =
                        m_sheet->getCellByPosition(range.StartColumn + c, range.StartRow + r);
                    cell->setFormula(formulas[r][c]);
                }
        }
        if (m_cached->holding())
            m_cached->calculating([&] {
                for (const table::CellRangeAddress& range : ranges)
                    Reference<sheet::XCellRangeData>(m_sheet->getCellRangeByPosition(range.StartColumn, range.StartRow,
                                                                                     range.EndColumn, range.EndRow),
                                                     UNO_QUERY_THROW)
                        ->getDataArray();
            });
        m_textResults.keep();
    }

    bool touchesMergedArea(const Reference<table::XCellRange>& cells, const table::CellRangeAddress& range)
    {
        Reference<sheet::XSheetCellCursor> cursor =
            m_sheet->createCursorByRange(Reference<sheet::XSheetCellRange>(cells, UNO_QUERY_THROW));
        cursor->collapseToMergedArea();
        const table::CellRangeAddress grown = Reference<sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
        return grown.StartColumn != range.StartColumn || grown.StartRow != range.StartRow
            || grown.EndColumn != range.EndColumn || grown.EndRow != range.EndRow;
    }

    // A text result in a cell formatted as Text is written as 0 whatever
    // is done: noted, range by range, to be kept as a value.
    void noteTextFormatted(const Reference<table::XCellRange>& cells, const table::CellRangeAddress& range)
    {
        const Reference<util::XNumberFormats> formats = m_formats();
        if (!formats.is())
            return;
        const qint64 count = qint64(range.EndRow - range.StartRow + 1) * (range.EndColumn - range.StartColumn + 1);
        auto isText = [&](const Reference<beans::XPropertySet>& props) {
            sal_Int32 key = 0;
            if (!(props->getPropertyValue(OUString("NumberFormat")) >>= key))
                return false;
            sal_Int16 type = 0;
            formats->getByKey(key)->getPropertyValue(OUString("Type")) >>= type;
            return (type & util::NumberFormat::TEXT) != 0;
        };
        if (count > 64) { // one format for the whole range, or none said
            if (isText(Reference<beans::XPropertySet>(cells, UNO_QUERY_THROW)))
                m_textResults.noteTextFormatted(range);
            return;
        }
        for (sal_Int32 r = range.StartRow; r <= range.EndRow; ++r)
            for (sal_Int32 c = range.StartColumn; c <= range.EndColumn; ++c)
                if (isText(Reference<beans::XPropertySet>(m_sheet->getCellByPosition(c, r), UNO_QUERY_THROW))) {
                    table::CellRangeAddress cell = range;
                    cell.StartColumn = cell.EndColumn = c;
                    cell.StartRow = cell.EndRow = r;
                    m_textResults.noteTextFormatted(cell);
                }
    }

    void removeNotesBeyondLimits()
    {
        Reference<sheet::XSheetAnnotationsSupplier> supplier(m_sheet, UNO_QUERY);
        if (!supplier.is())
            return;
        Reference<sheet::XSheetAnnotations> notes = supplier->getAnnotations();
        Reference<container::XIndexAccess> list(notes, UNO_QUERY_THROW);
        for (sal_Int32 i = list->getCount() - 1; i >= 0; --i) {
            Reference<sheet::XSheetAnnotation> note(list->getByIndex(i), UNO_QUERY);
            if (!note.is())
                continue;
            const table::CellAddress at = note->getPosition();
            if (at.Row < XlsGrid::Rows && at.Column < XlsGrid::Columns)
                continue;
            m_notes.add(at.Column, at.Row);
            m_allowChanges();
            notes->removeByIndex(i);
        }
    }

    // The sheet's name is asked for only when there is something to say.
    QList<ContentLoss> report() const
    {
        QList<ContentLoss> losses = m_textResults.report(QString());
        auto add = [&](const FirstFound& finding, const LossText& what, LossKind kind) {
            if (finding.count)
                losses << ContentLoss{QString(), QString(), finding.cell, what, kind, finding.count};
        };
        if (!m_unknownLater)
            add(m_unknown, unknownFunctionsLine(m_unknown), LossKind::FormulaAsValue);
        add(m_notes,
            LossText(QT_TRANSLATE_NOOP("Losses", "%1 note(s) beyond row 65,536 or column IV; the .xls format cannot "
                                                 "hold them, so they were left out."))
                .arg(m_notes.count),
            LossKind::NoteBeyondGrid);
        if (!losses.isEmpty()) {
            const QString sheet = sheetName();
            for (ContentLoss& loss : losses)
                loss.sheet = sheet;
        }
        return losses;
    }

    QString sheetName() const { return toQ(Reference<container::XNamed>(m_sheet, UNO_QUERY_THROW)->getName()); }

    Reference<sheet::XSpreadsheet> m_sheet;
    sal_Int32 m_index = 0;
    SheetContents m_contents;
    std::function<Reference<util::XNumberFormats>()> m_formats; // asked for at the first text result
    std::function<void()> m_allowChanges; // before the first change to the document
    VolatileFormulaResults* m_cached;
    bool m_hasFormulas = false;
    bool m_unknownLater = false; // said after the results are checked, by then fewer
    bool m_textResultsGiven = false;
    FirstFound m_unknown, m_notes;
    QSet<CellPlace> m_unknownCells;
    TextResultsAsValues m_textResults;
};

} // namespace

void AllowDocumentChanges(const Reference<lang::XComponent>& doc)
{
    Reference<beans::XPropertySet>(doc, UNO_QUERY_THROW)
        ->setPropertyValue(OUString("IsChangeReadOnlyEnabled"), uno::Any(true));
}

std::function<void()> AllowChangesOnce(const Reference<lang::XComponent>& doc)
{
    return [doc, allowed = std::make_shared<bool>(false)] {
        if (!*allowed)
            AllowDocumentChanges(doc);
        *allowed = true;
    };
}

std::function<sal_Int32()> BooleanFormatOnce(const Reference<lang::XComponent>& doc)
{
    return [doc, key = std::make_shared<std::optional<sal_Int32>>()]() -> sal_Int32 {
        if (!*key) {
            *key = -1;
            Reference<util::XNumberFormatsSupplier> formats(doc, UNO_QUERY);
            Reference<util::XNumberFormatTypes> types(formats.is() ? formats->getNumberFormats() : nullptr, UNO_QUERY);
            if (types.is())
                *key = types->getStandardFormat(util::NumberFormat::LOGICAL, lang::Locale());
        }
        return **key;
    };
}

// The sheets' names come in their order, and each sheet by its name: one
// call fewer than by index, which needs the sheets asked for another
// interface and their count.
DocumentSheets SheetsOf(const Reference<lang::XComponent>& doc)
{
    DocumentSheets all;
    Reference<sheet::XSpreadsheetDocument> spreadsheet(doc, UNO_QUERY);
    if (!spreadsheet.is())
        return all;
    const Reference<sheet::XSpreadsheets> sheets = spreadsheet->getSheets();
    for (const OUString& name : sheets->getElementNames())
        all.emplace_back(sheets->getByName(name), UNO_QUERY);
    return all;
}

QList<ContentLoss> PrepareForXls(const Reference<lang::XComponent>& doc, const DocumentSheets& sheets,
                                 ResultsChecked checked, QList<sal_Int32>* unknownFunctionSheets,
                                 const std::vector<SheetContents>& contents,
                                 QHash<sal_Int32, QSet<CellPlace>>* unknownFunctionCells)
{
    QList<ContentLoss> losses;
    if (sheets.empty())
        return losses;
    const std::function<void()> allowChanges = AllowChangesOnce(doc);
    const std::function<Reference<util::XNumberFormats>()> formats =
        [doc, known = std::make_shared<std::optional<Reference<util::XNumberFormats>>>()] {
            if (!*known) {
                Reference<util::XNumberFormatsSupplier> supplier(doc, UNO_QUERY);
                *known = supplier.is() ? supplier->getNumberFormats() : nullptr;
            }
            return **known;
        };
    VolatileFormulaResults cached(doc, allowChanges);
    std::vector<SheetPreparation> preparations;
    for (sal_Int32 i = 0; i < sal_Int32(sheets.size()); ++i)
        if (sheets[i].is())
            preparations.emplace_back(sheets[i], i, contents.size() == sheets.size() ? contents[size_t(i)] : SheetContents(),
                                      formats, allowChanges, cached);
    {
        StageTimer timer("prepare-scan", QString());
        for (SheetPreparation& p : preparations)
            p.scan();
    }
    cached.hold();
    if (checked == ResultsChecked::After)
        for (SheetPreparation& p : preparations) {
            p.sayUnknownLater();
            p.leaveTextResults();
        }
    StageTimer timer("prepare-run", QString());
    for (SheetPreparation& p : preparations)
        losses += p.run();
    if (checked == ResultsChecked::Not)
        for (SheetPreparation& p : preparations)
            losses += p.recalculated();
    for (const SheetPreparation& p : preparations)
        if (checked == ResultsChecked::After && p.hasUnknownFunctions()) {
            if (unknownFunctionSheets)
                unknownFunctionSheets->append(p.index());
            if (unknownFunctionCells)
                unknownFunctionCells->insert(p.index(), p.unknownFunctionCells());
        }
    return losses;
}

QList<ContentLoss> UnknownFunctionLosses(const DocumentSheets& sheets, const QList<sal_Int32>& sheetIndices)
{
    QList<ContentLoss> losses;
    for (sal_Int32 index : sheetIndices) {
        const Reference<sheet::XSpreadsheet>& sheet = sheets.at(size_t(index));
        FirstFound unknown;
        const uno::Sequence<table::CellRangeAddress> ranges =
            Reference<sheet::XCellRangesQuery>(sheet, UNO_QUERY_THROW)
                ->queryContentCells(sheet::CellFlags::FORMULA)
                ->getRangeAddresses();
        for (const table::CellRangeAddress& whole : ranges)
            for (const table::CellRangeAddress& range : RowBands(whole)) {
                const auto formulas = formulasOf(sheet, range);
                for (sal_Int32 r = 0; r < formulas.getLength(); ++r)
                    for (sal_Int32 c = 0; c < formulas[r].getLength(); ++c)
                        noteUnknownFunction(unknown, toQ(formulas[r][c]), range.StartColumn + c, range.StartRow + r);
            }
        if (unknown.count)
            losses << ContentLoss{QString(), toQ(Reference<container::XNamed>(sheet, UNO_QUERY_THROW)->getName()),
                                  unknown.cell, unknownFunctionsLine(unknown), LossKind::FormulaAsValue, unknown.count};
    }
    return losses;
}
