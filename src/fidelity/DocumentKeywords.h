#pragma once

#include <QString>

#include <com/sun/star/lang/XComponent.hpp>

// The office holds a workbook's keywords as a list, which its import makes
// by splitting the package's text (at commas, and at spaces too), and its
// .xls export writes joined by ", ": "quarterly report" would come out as
// "quarterly, report". Before the store, the document's keywords are made
// the package's text, whole, so that the .xls holds it as written. Runs on
// the office thread.
void KeepKeywordsAsWritten(const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& doc,
                           const QString& keywords);
