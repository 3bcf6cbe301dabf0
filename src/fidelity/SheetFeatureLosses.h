#pragma once

#include "core/ContentLoss.h"
#include "xlsx/SheetFeatures.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QString>

// Each feature of a sheet that the .xls format cannot hold, in one line of
// its own; the sheet protection's line says what was done. The cells among
// the features' looks that the .xls was given their look are not named;
// those whose colours it holds only as the nearest are. Nor are the links
// to a place within their target over the cells in `linkPlacesKept`, nor
// the links' tooltips over those in `linkTooltipsKept`, nor
// a chart sheet written as one (`chartSheetKept`), nor the pictures of
// the header and footer when they were written (`picturesKept`) or their
// loss is named for the whole workbook (`picturesNamed`).
QList<ContentLoss> SheetFeatureLosses(const SheetFeatures& features, const QString& sheet,
                                      const QSet<QPoint>& looksKept = {}, const QSet<QPoint>& coloursNear = {},
                                      const QList<QRect>& linkPlacesKept = {}, const QList<QRect>& linkTooltipsKept = {},
                                      bool chartSheetKept = false,
                                      bool picturesKept = false, bool picturesNamed = false);
