/*
 * Finds the cells of one sheet that carry notes, asking the office only on the first call and
 * keeping that set for every later one; anyIn tests a rectangle against the same stored set.
 */
#include "fidelity/SheetNotes.h"

#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/sheet/XSheetAnnotation.hpp>
#include <com/sun/star/sheet/XSheetAnnotations.hpp>
#include <com/sun/star/sheet/XSheetAnnotationsSupplier.hpp>

#include <algorithm>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY;

const QSet<CellPlace>& SheetNotes::places()
{
    if (m_places)
        return *m_places;
    // The set is made before the office is asked, so a sheet that offers no notes still counts as
    // looked up, and later calls return the empty set without asking again.
    m_places.emplace();
    Reference<sheet::XSheetAnnotationsSupplier> supplier(m_sheet, UNO_QUERY);
    Reference<container::XIndexAccess> notes(supplier.is() ? supplier->getAnnotations() : nullptr, UNO_QUERY);
    for (sal_Int32 i = 0; notes.is() && i < notes->getCount(); ++i) {
        Reference<sheet::XSheetAnnotation> note(notes->getByIndex(i), UNO_QUERY);
        if (note.is())
            m_places->insert({note->getPosition().Column, note->getPosition().Row});
    }
    return *m_places;
}

bool SheetNotes::anyIn(int left, int top, int right, int bottom)
{
    const QSet<CellPlace>& all = places();
    return std::any_of(all.cbegin(), all.cend(), [&](const CellPlace& p) {
        // Bounds are inclusive: a note at column 2, row 5 lies in the rectangle from (2,3) to
        // (2,5).
        return p.first >= left && p.first <= right && p.second >= top && p.second <= bottom;
    });
}
