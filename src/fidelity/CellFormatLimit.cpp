#include "fidelity/CellFormatLimit.h"

#include "xls/XlsCellFormats.h"
#include "xls/XlsWorkbook.h"

QList<ContentLoss> FormatsBeyondTheLimit(int cellFormats, const XlsWorkbook& book)
{
    if (cellFormats <= XlsCellFormats::MostFormats || book.formatCount() < XlsCellFormats::MostFormats)
        return {};
    return {ContentLoss{QString(), QString(), QString(),
                        LossText(QT_TRANSLATE_NOOP("Losses", "The workbook has %1 cell formats, more than the 4,050 "
                                                             "that an .xls file holds; cells of the formats beyond "
                                                             "them show the default format."))
                            .arg(cellFormats),
                        LossKind::TooManyFormats}};
}
