#pragma once

#include "xlsx/TableStyleLook.h"

#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>

// Writes a table's style into the formats of its cells, the only place the
// .xls format has for it. The parts of the style are laid over each other
// in their order, each setting only what it gives (a fill, bold text, a
// text colour, lines); then what the cells had of their own is put back,
// since a cell's own fill, text colour and lines show over a table style.
// Runs on the office thread; the document must allow changes.
class TableLookPainter {
public:
    TableLookPainter(const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& doc,
                     const com::sun::star::uno::Reference<com::sun::star::sheet::XSpreadsheet>& sheet,
                     sal_Int16 sheetIndex);

    void paint(const QRect& table, const QList<TableLookArea>& areas);

private:
    com::sun::star::uno::Reference<com::sun::star::lang::XComponent> m_doc;
    com::sun::star::uno::Reference<com::sun::star::sheet::XSpreadsheet> m_sheet;
    sal_Int16 m_sheetIndex = 0;
};
