#include "fidelity/LoneSurrogateRepair.h"

#include "fidelity/UnoConversions.h"
#include "fidelity/XlsPreparation.h"

#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/sheet/XSheetAnnotation.hpp>
#include <com/sun/star/sheet/XSheetAnnotationsSupplier.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/text/XTextRange.hpp>

#include <QMap>
#include <QSet>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY;
using com::sun::star::uno::UNO_QUERY_THROW;

namespace {

// A mended name that another sheet has already gets a number.
void rename(const Reference<sheet::XSpreadsheet>& sheet, const Reference<container::XNameAccess>& names,
            const QString& wanted)
{
    QString name = wanted;
    for (int n = 2; names.is() && names->hasByName(toOU(name)); ++n)
        name = QStringLiteral("%1 (%2)").arg(wanted).arg(n);
    Reference<container::XNamed>(sheet, UNO_QUERY_THROW)->setName(toOU(name));
}

void mendNote(const Reference<sheet::XSpreadsheet>& sheet, const TextMend& mend)
{
    Reference<sheet::XSheetAnnotationsSupplier> supplier(sheet, UNO_QUERY);
    if (!supplier.is())
        return;
    Reference<container::XIndexAccess> notes(supplier->getAnnotations(), UNO_QUERY_THROW);
    for (sal_Int32 i = 0; i < notes->getCount(); ++i) {
        Reference<sheet::XSheetAnnotation> note(notes->getByIndex(i), UNO_QUERY);
        if (!note.is())
            continue;
        const table::CellAddress at = note->getPosition();
        if (at.Column == mend.column && at.Row == mend.row) {
            Reference<text::XTextRange>(note, UNO_QUERY_THROW)->setString(toOU(mend.text));
            return;
        }
    }
}

} // namespace

QList<ContentLoss> MendText(const Reference<lang::XComponent>& doc, const LoneSurrogateFinds& found)
{
    QList<ContentLoss> losses;
    if (found.places.isEmpty())
        return losses; // the office is not asked at all
    Reference<sheet::XSpreadsheetDocument> spreadsheet(doc, UNO_QUERY);
    if (!spreadsheet.is())
        return losses;
    Reference<container::XIndexAccess> sheets(spreadsheet->getSheets(), UNO_QUERY_THROW);
    if (sheets->getCount() != found.sheetCount)
        return losses;
    const QList<TextMend>& mends = found.places;
    Reference<container::XNameAccess> names(sheets, UNO_QUERY);
    AllowDocumentChanges(doc);
    QMap<int, FirstFound> cells;
    QMap<int, FirstFound> notes;
    QSet<int> renamed;
    // Names first: every later line names its sheet, and reading a name
    // that still holds a lone surrogate would end the connection.
    for (const TextMend& mend : mends)
        if (mend.kind == TextMend::Kind::SheetName) {
            rename(Reference<sheet::XSpreadsheet>(sheets->getByIndex(mend.sheet), UNO_QUERY_THROW), names, mend.text);
            renamed.insert(mend.sheet);
        }
    for (const TextMend& mend : mends) {
        if (mend.kind == TextMend::Kind::SheetName)
            continue;
        Reference<sheet::XSpreadsheet> sheet(sheets->getByIndex(mend.sheet), UNO_QUERY_THROW);
        FirstFound& count = (mend.kind == TextMend::Kind::Cell ? cells : notes)[mend.sheet];
        if (mend.kind == TextMend::Kind::Cell)
            Reference<text::XTextRange>(sheet->getCellByPosition(mend.column, mend.row), UNO_QUERY_THROW)
                ->setString(toOU(mend.text));
        else
            mendNote(sheet, mend);
        count.add(mend.column, mend.row);
    }
    auto sheetName = [&](int index) {
        return toQ(Reference<container::XNamed>(sheets->getByIndex(index), UNO_QUERY_THROW)->getName());
    };
    const LossText invalid = LossText(QT_TRANSLATE_NOOP("Losses", "held an invalid character (a lone UTF-16 "
                                                                  "surrogate)"));
    for (int index : renamed)
        losses << ContentLoss{
            QString(), sheetName(index), QString(),
            LossText(QT_TRANSLATE_NOOP("Losses", "the sheet's name %1; it was replaced by U+FFFD.")).arg(invalid),
            LossKind::CharactersReplaced};
    for (auto it = cells.cbegin(); it != cells.cend(); ++it)
        losses << ContentLoss{QString(),
                              sheetName(it.key()),
                              it->cell,
                              LossText(QT_TRANSLATE_NOOP("Losses", "%1 text cell(s) %2; each was replaced by U+FFFD."))
                                  .arg(it->count)
                                  .arg(invalid),
                              LossKind::CharactersReplaced,
                              it->count};
    for (auto it = notes.cbegin(); it != notes.cend(); ++it)
        losses << ContentLoss{QString(),
                              sheetName(it.key()),
                              it->cell,
                              LossText(QT_TRANSLATE_NOOP("Losses", "%1 note(s) %2; each was replaced by U+FFFD."))
                                  .arg(it->count)
                                  .arg(invalid),
                              LossKind::CharactersReplaced,
                              it->count};
    return losses;
}
