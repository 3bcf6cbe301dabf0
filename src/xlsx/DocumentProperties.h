#pragma once

#include "xls/DocumentSummary.h"

class XlsxPackage;

// The workbook's category (the core properties' <cp:category>), manager
// and company (the extended properties' <Manager> and <Company>), read from
// the package's two small property parts only. Empty where the package
// has none. `keywords`, when given, is set to the core properties'
// <cp:keywords> as written.
DocumentSummary ReadDocumentProperties(const XlsxPackage& package, QString* keywords = nullptr);
