/*
 * Builds at most one loss line each for too many cell formats and for too many fonts, judged from
 * the written workbook's own counts.
 */
#include "fidelity/CellFormatLimit.h"

#include "xls/XlsCellFormats.h"
#include "xls/XlsWorkbook.h"

QList<ContentLoss> FormatsBeyondTheLimit(int cellFormats, const XlsWorkbook& book)
{
    // Named only when the source has more than MostFormats and the written file has at least that
    // many. For example, 5,000 formats but an xfCount of 3,000 names nothing.
    if (cellFormats <= XlsCellFormats::MostFormats || book.xfCount() < XlsCellFormats::MostFormats)
        return {};
    return {ContentLoss{QString(), QString(), QString(),
                        LossText(QT_TRANSLATE_NOOP("Losses", "The workbook has %1 cell formats, more than the 4,050 "
                                                             "that an .xls file holds; cells of the formats beyond "
                                                             "them show the default format."))
                            .arg(cellFormats),
                        LossKind::TooManyFormats}};
}

QList<ContentLoss> FontsBeyondTheLimit(const XlsWorkbook& book)
{
    constexpr int MostFonts = 512;
    // Exactly 512 fonts names nothing.
    if (book.fontCount() <= MostFonts)
        return {};
    return {ContentLoss{QString(), QString(), QString(),
                        LossText(QT_TRANSLATE_NOOP("Losses", "The .xls file holds %1 fonts, more than the 512 that "
                                                             "Excel 97-2003 keeps in a workbook; it may show the "
                                                             "cells of some of them in another font."))
                            .arg(book.fontCount()),
                        LossKind::TooManyFonts}};
}
