#pragma once

#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/XComponentContext.hpp>

// The office's table of function names in the ODF formula language. The
// .xlsx import asks for it several times per workbook, and the office
// builds it anew for each question and drops it again, unless a document
// in that language has made it: from then on the office keeps it for as
// long as it runs. That rebuilding was about a twentieth of the office's
// work per workbook on the speed set.
namespace FormulaNameTable {

// Loads a tiny spreadsheet with one formula, from memory, into the office
// and closes it again: its formula makes the table the office keeps. True
// when the office loaded it. Nothing is written anywhere.
bool keepInOffice(const com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext>& remote);

} // namespace FormulaNameTable
