#include "fidelity/NoteLooks.h"

#include "fidelity/UnoConversions.h"
#include "xlsx/NoteRuns.h"
#include "xlsx/XlsxPackage.h"

#include <com/sun/star/awt/FontSlant.hpp>
#include <com/sun/star/awt/FontStrikeout.hpp>
#include <com/sun/star/awt/FontUnderline.hpp>
#include <com/sun/star/awt/FontWeight.hpp>
#include <com/sun/star/beans/XMultiPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/sheet/XSheetAnnotation.hpp>
#include <com/sun/star/sheet/XSheetAnnotationsSupplier.hpp>
#include <com/sun/star/text/XSimpleText.hpp>
#include <com/sun/star/text/XTextCursor.hpp>

#include <QHash>
#include <QPoint>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY;

namespace {

// The run's look as the text's character properties, names sorted as a
// multi-property set wants them.
void lookOf(const NoteRun& run, uno::Sequence<rtl::OUString>& names, uno::Sequence<uno::Any>& values)
{
    std::vector<std::pair<const char*, uno::Any>> set;
    set.emplace_back("CharColor", uno::Any(sal_Int32(run.colour ? sal_Int32(*run.colour) : -1)));
    if (!run.font.isEmpty())
        set.emplace_back("CharFontName", uno::Any(toOU(run.font)));
    if (run.size > 0)
        set.emplace_back("CharHeight", uno::Any(float(run.size)));
    set.emplace_back("CharPosture", uno::Any(run.italic ? awt::FontSlant_ITALIC : awt::FontSlant_NONE));
    set.emplace_back("CharStrikeout", uno::Any(sal_Int16(run.strike ? awt::FontStrikeout::SINGLE : awt::FontStrikeout::NONE)));
    set.emplace_back("CharUnderline", uno::Any(sal_Int16(run.underline ? awt::FontUnderline::SINGLE : awt::FontUnderline::NONE)));
    set.emplace_back("CharWeight", uno::Any(float(run.bold ? awt::FontWeight::BOLD : awt::FontWeight::NORMAL)));
    names.realloc(sal_Int32(set.size()));
    values.realloc(sal_Int32(set.size()));
    for (size_t i = 0; i < set.size(); ++i) {
        names.getArray()[i] = rtl::OUString::createFromAscii(set[i].first);
        values.getArray()[i] = set[i].second;
    }
}

// The note's text without the carriage returns the office drops.
QString plain(const QString& text)
{
    QString out = text;
    out.remove(QLatin1Char('\r'));
    return out;
}

void giveLooks(const Reference<sheet::XSheetAnnotation>& note, const PackageNote& runs)
{
    Reference<text::XSimpleText> text(note, UNO_QUERY);
    if (!text.is() || toQ(text->getString()) != plain(runs.text()))
        return;
    Reference<text::XTextCursor> cursor = text->createTextCursor();
    Reference<beans::XMultiPropertySet> properties(cursor, UNO_QUERY);
    if (!cursor.is() || !properties.is())
        return;
    cursor->gotoStart(false);
    uno::Sequence<rtl::OUString> names;
    uno::Sequence<uno::Any> values;
    for (const NoteRun& run : runs.runs) {
        const sal_Int32 length = sal_Int32(plain(run.text).size());
        if (length == 0)
            continue;
        cursor->collapseToEnd();
        for (sal_Int32 left = length; left > 0; left -= 0x7FFF)
            if (!cursor->goRight(sal_Int16(qMin<sal_Int32>(left, 0x7FFF)), true))
                return;
        lookOf(run, names, values);
        properties->setPropertyValues(names, values);
    }
}

} // namespace

void KeepNoteLooks(const XlsxPackage& package, const PackageSheets& sheets)
{
    if (!sheets.matched())
        return;
    for (qsizetype i = 0; i < sheets.parts.size(); ++i) {
        const QList<PackageNote> notes = ReadNoteRuns(package, sheets.parts.at(i).part);
        QHash<QPoint, const PackageNote*> styled;
        for (const PackageNote& n : notes)
            if (n.styled())
                styled.insert(QPoint(n.column, n.row), &n);
        if (styled.isEmpty())
            continue;
        Reference<sheet::XSheetAnnotationsSupplier> supplier(sheets.sheets.at(size_t(i)), UNO_QUERY);
        Reference<container::XIndexAccess> list(supplier.is() ? supplier->getAnnotations() : nullptr, UNO_QUERY);
        for (sal_Int32 k = 0; list.is() && k < list->getCount(); ++k) {
            Reference<sheet::XSheetAnnotation> note(list->getByIndex(k), UNO_QUERY);
            if (!note.is())
                continue;
            const table::CellAddress at = note->getPosition();
            if (const PackageNote* runs = styled.value(QPoint(at.Column, at.Row)))
                giveLooks(note, *runs);
        }
    }
}
