#pragma once

// Small conversions between Qt and UNO that every part of the backend uses.

#include "core/ContentLoss.h"

#include <QFileInfo>
#include <QString>
#include <QUrl>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/sheet/XCellRangeFormula.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/uno/Any.hxx>
#include <com/sun/star/uno/Sequence.hxx>
#include <rtl/ustring.hxx>

#include <algorithm>
#include <vector>

inline rtl::OUString toOU(const QString& s)
{
    return rtl::OUString(reinterpret_cast<const sal_Unicode*>(s.utf16()), static_cast<sal_Int32>(s.size()));
}

// A plain copy of the UTF-16 units: QString::fromUtf16 would take a leading
// U+FEFF or U+FFFE for a byte order mark and drop it or swap every unit.
inline QString toQ(const rtl::OUString& s)
{
    return QString(reinterpret_cast<const QChar*>(s.getStr()), s.getLength());
}

// File URLs come from Qt, never from pasting strings, so spaces, '#', '%'
// and non-ASCII names survive.
inline rtl::OUString fileUrl(const QString& path)
{
    return toOU(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded));
}

inline com::sun::star::beans::PropertyValue prop(const char* name, const com::sun::star::uno::Any& value)
{
    com::sun::star::beans::PropertyValue p;
    p.Name = rtl::OUString::createFromAscii(name);
    p.Value = value;
    return p;
}

inline com::sun::star::uno::Sequence<com::sun::star::beans::PropertyValue>
props(const std::vector<com::sun::star::beans::PropertyValue>& list)
{
    return com::sun::star::uno::Sequence<com::sun::star::beans::PropertyValue>(
        list.data(), static_cast<sal_Int32>(list.size()));
}

// "A1"-style name of a cell, from 0-based column and row.
inline QString cellName(sal_Int32 column, sal_Int32 row)
{
    return CellName(column, row);
}

// A range in bands of whole rows of at most `maxCells` cells (one row at
// the least), for reads that must not take a huge range in one call.
inline std::vector<com::sun::star::table::CellRangeAddress>
RowBands(const com::sun::star::table::CellRangeAddress& range, sal_Int32 maxCells = 16384)
{
    const sal_Int32 width = range.EndColumn - range.StartColumn + 1;
    const sal_Int32 rows = std::max<sal_Int32>(1, maxCells / std::max<sal_Int32>(1, width));
    std::vector<com::sun::star::table::CellRangeAddress> bands;
    for (sal_Int32 top = range.StartRow; top <= range.EndRow; top += rows) {
        com::sun::star::table::CellRangeAddress band = range;
        band.StartRow = top;
        band.EndRow = std::min(range.EndRow, top + rows - 1);
        bands.push_back(band);
        if (band.EndRow == range.EndRow)
            break;
    }
    return bands;
}

// The formula texts of a range (a constant's text where there is no
// formula), in one call: give it one of RowBands() for a large range.
inline com::sun::star::uno::Sequence<com::sun::star::uno::Sequence<rtl::OUString>>
formulasOf(const com::sun::star::uno::Reference<com::sun::star::sheet::XSpreadsheet>& sheet,
           const com::sun::star::table::CellRangeAddress& range)
{
    return com::sun::star::uno::Reference<com::sun::star::sheet::XCellRangeFormula>(
               sheet->getCellRangeByPosition(range.StartColumn, range.StartRow, range.EndColumn, range.EndRow),
               com::sun::star::uno::UNO_QUERY_THROW)
        ->getFormulaArray();
}
