#pragma once

#include "convert/ContentLoss.h"

#include <QString>

#include <com/sun/star/lang/XComponent.hpp>
#include <rtl/ustring.hxx>

// Formulas that the office calculates into an error where the workbook
// holds another result: functions it does not implement (the cube
// functions), formats its TEXT() does not read, errors it gives otherwise
// (#NAME? for #N/A). A program that reads the .xls without calculating
// must see what the workbook held, so each such formula is replaced by the
// result the source package holds for it: a text, a number or a boolean as
// a value, an error by a formula that gives exactly that error. An array
// formula is replaced whole, when each of its cells is such an error;
// otherwise its cells are only said.
//
// Runs on the office thread after the preparation for .xls, when every
// result the export will write is there. The package is read only when a
// sheet has error results, and only the parts of such sheets; nothing is
// changed when `source` is no .xlsx package or its sheets are not the
// document's. Answers one loss per sheet and kind, with its first cell.
QList<ContentLoss> KeepResultsOverErrors(const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& doc,
                                         const QString& source);

// A formula that gives exactly that error ("#N/A", as an .xlsx writes it),
// and that the export writes with that error as its result; empty for
// errors the .xls format has not.
rtl::OUString ErrorFormula(const QString& error);
