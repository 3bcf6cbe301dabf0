#include "fidelity/SheetFeatureLosses.h"

#include "xls/XlsHeaderFooter.h"

#include <tuple>

QList<ContentLoss> SheetFeatureLosses(const SheetFeatures& features, const QString& sheet,
                                      const QSet<QPoint>& looksKept, const QSet<QPoint>& coloursNear,
                                      const QList<QRect>& linkPlacesKept, const QList<QRect>& linkTooltipsKept,
                                      bool chartSheetKept, bool picturesKept,
                                      bool picturesNamed)
{
    QList<ContentLoss> out;
    // The links to a place the export writes otherwise that were not given it back.
    LossTally escaped{features.escapedLinks};
    for (const SheetFeatures::LinkPlace& place : features.linkPlaces)
        if (!linkPlacesKept.contains(place.cells) && (place.inFile || place.escaped))
            escaped.add(place.cells.left(), place.cells.top());
    // The tooltips the links were not given.
    LossTally tooltips;
    for (const auto& [cells, tooltip] : features.linkTooltips)
        if (!linkTooltipsKept.contains(cells))
            tooltips.add(cells.left(), cells.top());
    // The patterns and alignments the .xls was not given, and the patterns
    // it holds with colours near the workbook's.
    LossTally patterns{features.patternCells}, centred{features.centredAcross}, nearColours;
    if (!looksKept.isEmpty()) {
        patterns = centred = {};
        for (const auto& [at, look] : features.looks) {
            if (looksKept.contains(at)) {
                if (coloursNear.contains(at))
                    nearColours.add(at.x(), at.y());
                continue;
            }
            if (!look.pattern.isEmpty())
                patterns.add(at.x(), at.y());
            if (look.centreAcross)
                centred.add(at.x(), at.y());
        }
    }
    if (features.chartSheet && !chartSheetKept)
        out << ContentLoss{
            QString(), sheet, QString(),
            LossText(QT_TRANSLATE_NOOP("Losses", "The chart sheet is written as a worksheet that "
                                                 "holds its chart: LibreOffice writes no chart sheets.")),
            LossKind::ChartSheet};
    if (features.headerFooterPictures && !picturesKept && !picturesNamed)
        out << ContentLoss{QString(), sheet, QString(),
                           LossText(QT_TRANSLATE_NOOP("Losses", "The pictures in the sheet's header or footer cannot "
                                                                "be kept; the header and footer keep their text.")),
                           LossKind::HeaderPicture};
    const SheetFeatures::OtherPages& pages = features.otherPages;
    const std::optional<QString> none;
    const std::optional<QString> evenHeader = pages.differentOddEven ? std::optional(pages.evenHeader) : none,
                                 evenFooter = pages.differentOddEven ? std::optional(pages.evenFooter) : none,
                                 firstHeader = pages.differentFirst ? std::optional(pages.firstHeader) : none,
                                 firstFooter = pages.differentFirst ? std::optional(pages.firstFooter) : none;
    for (const auto& [text, what, withPictures] :
         {std::tuple{&features.oddHeader, LossText(QT_TRANSLATE_NOOP("Losses", "header")), picturesKept},
          std::tuple{&features.oddFooter, LossText(QT_TRANSLATE_NOOP("Losses", "footer")), picturesKept},
          std::tuple{&evenHeader, LossText(QT_TRANSLATE_NOOP("Losses", "even pages' header")), false},
          std::tuple{&evenFooter, LossText(QT_TRANSLATE_NOOP("Losses", "even pages' footer")), false},
          std::tuple{&firstHeader, LossText(QT_TRANSLATE_NOOP("Losses", "first page's header")), false},
          std::tuple{&firstFooter, LossText(QT_TRANSLATE_NOOP("Losses", "first page's footer")), false}})
        if (*text && (withPictures ? **text : XlsHeaderFooter::WithoutPictures(**text)).size()
                         > XlsHeaderFooter::MostCharacters)
            out << ContentLoss{QString(), sheet, QString(),
                               LossText(QT_TRANSLATE_NOOP("Losses", "The sheet's %1 is longer than the 255 "
                                                                    "characters that the .xls format holds; it is "
                                                                    "cut there."))
                                   .arg(what),
                               LossKind::HeaderTooLong};
    if (features.pageLayoutView)
        out << ContentLoss{QString(), sheet, QString(),
                           LossText(QT_TRANSLATE_NOOP("Losses", "The sheet is shown in the page layout view, which "
                                                                "the .xls format does not have; it opens in the "
                                                                "normal view.")),
                           LossKind::PageLayoutView};
    if (features.protectionWithoutLegacyHash)
        out << ContentLoss{QString(), sheet, QString(),
                           LossText(QT_TRANSLATE_NOOP("Losses", "The sheet's protection password is kept only as a "
                                                                "hash (such as SHA-512) that the .xls format cannot "
                                                                "hold; the sheet stays protected, with a password no "
                                                                "one knows. To protect it with your own, unprotect "
                                                                "the sheet in the workbook and convert it again.")),
                           LossKind::SheetPasswordHash};
    out += LossTally{features.richValues}.said(
        sheet,
        LossText(QT_TRANSLATE_NOOP("Losses", "%1 cell(s) hold a picture or another rich value, which "
                                             "the .xls format cannot hold; the .xls file holds the "
                                             "value the workbook stores for them.")),
        LossKind::RichValue);
    out += LossTally{features.sparklines}.said(
        sheet, LossText(QT_TRANSLATE_NOOP("Losses", "%1 sparkline(s) cannot be kept in the .xls format.")),
        LossKind::Sparkline);
    out += LossTally{features.longValidationLists}.said(
        sheet,
        LossText(QT_TRANSLATE_NOOP("Losses", "%1 data validation list(s) are longer than the "
                                             "255 characters that the .xls format holds; they "
                                             "are cut there.")),
        LossKind::ValidationListTooLong);
    out += LossTally{features.numberFormatRules}.said(
        sheet,
        LossText(QT_TRANSLATE_NOOP("Losses", "%1 conditional format rule(s) set a number format, "
                                             "which a conditional format cannot in the .xls "
                                             "format; the rest of their formatting is kept.")),
        LossKind::ConditionalFormatNumberFormat);
    out += LossTally{features.sharedPriorityRules}.said(
        sheet,
        LossText(QT_TRANSLATE_NOOP("Losses", "%1 conditional format rule(s) have the priority of an earlier "
                                             "rule of the same range; LibreOffice reads one rule per "
                                             "priority, so they cannot be kept.")),
        LossKind::ConditionalFormatNotKept);
    out += LossTally{features.accountingUnderlined}.said(
        sheet,
        LossText(QT_TRANSLATE_NOOP("Losses", "%1 cell(s) are underlined as accounting (the line under the "
                                             "whole cell); LibreOffice writes a plain underline under their "
                                             "text.")),
        LossKind::AccountingUnderline);
    out += LossTally{features.gradientCells}.said(
        sheet,
        LossText(QT_TRANSLATE_NOOP("Losses", "%1 cell(s) are filled with a gradient, which the .xls "
                                             "format cannot hold; they are filled with one colour.")),
        LossKind::GradientFill);
    out += patterns.said(sheet,
                         LossText(QT_TRANSLATE_NOOP("Losses", "%1 cell(s) are filled with a pattern, which "
                                                              "LibreOffice holds only as one colour blended "
                                                              "of the pattern's two; the .xls file holds that "
                                                              "colour.")),
                         LossKind::PatternFill);
    out += nearColours.said(sheet,
                            LossText(QT_TRANSLATE_NOOP("Losses", "%1 cell(s) are filled with a pattern whose "
                                                                 "colours the .xls file's palette cannot all "
                                                                 "hold; they keep their pattern in the "
                                                                 "nearest colours it holds.")),
                            LossKind::PatternColours);
    out += centred.said(sheet,
                        LossText(QT_TRANSLATE_NOOP("Losses", "%1 cell(s) are set to centre across the "
                                                             "selection, which LibreOffice holds only as "
                                                             "centred in each cell; the .xls file holds them "
                                                             "so.")),
                        LossKind::CentreAcross);
    out += LossTally{features.longLinks}.said(
        sheet,
        LossText(QT_TRANSLATE_NOOP("Losses", "%1 hyperlink(s) are longer than the 255 characters that "
                                             "the .xls format holds; they are cut there.")),
        LossKind::LinkTooLong);
    out += tooltips.said(sheet,
                         LossText(QT_TRANSLATE_NOOP("Losses", "%1 hyperlink tooltip(s) could not be written "
                                                              "to the .xls file; the links are kept without "
                                                              "them.")),
                         LossKind::LinkTooltip);
    out += escaped.said(sheet,
                        LossText(QT_TRANSLATE_NOOP("Losses", "%1 hyperlink(s) lead to a place in another "
                                                             "file, or to one whose name has a space, '#' or "
                                                             "'%'; LibreOffice writes them so that they may "
                                                             "lead nowhere in the .xls file.")),
                        LossKind::LinkPlace);
    out += LossTally{features.checkboxCells}.said(
        sheet,
        LossText(QT_TRANSLATE_NOOP("Losses", "%1 cell(s) are shown as checkboxes, which the .xls "
                                             "format cannot hold; the cells keep their TRUE or FALSE "
                                             "values.")),
        LossKind::Checkbox);
    out += LossTally{features.deepIndents}.said(
        sheet,
        LossText(QT_TRANSLATE_NOOP("Losses", "%1 cell(s) are indented more than the 15 levels the .xls format "
                                             "holds; they are indented 15.")),
        LossKind::IndentCut);
    out += LossTally{features.phoneticCells}.said(
        sheet,
        LossText(QT_TRANSLATE_NOOP("Losses", "%1 cell(s) hold text with a phonetic reading (furigana), which "
                                             "LibreOffice does not write to the .xls file; the texts are kept "
                                             "without it.")),
        LossKind::PhoneticDropped);
    out += LossTally{features.otherCalendarCells}.said(
        sheet,
        LossText(QT_TRANSLATE_NOOP("Losses", "%1 cell(s) show dates in a calendar other than the Gregorian (such "
                                             "as the Hijri or the Japanese eras), which the .xls format does not "
                                             "keep; they show as Gregorian dates.")),
        LossKind::OtherCalendar);
    out += LossTally{features.stopIfTrueCleared}.said(
        sheet,
        LossText(QT_TRANSLATE_NOOP("Losses", "%1 conditional format rule(s) have \"Stop If True\" cleared, so "
                                             "that the rules after them apply as well; the .xls format stops "
                                             "at the first rule that is true.")),
        LossKind::ConditionalFormatStopIfTrueCleared);
    // What the sheet holds a number of, said with that number where it has any.
    auto counted = [&](int count, LossText what, LossKind kind) {
        if (count > 0)
            out << ContentLoss{QString(), sheet, QString(), what.arg(count), kind, count};
    };
    counted(features.slicers.count, LossText(QT_TRANSLATE_NOOP("Losses", "%1 slicer(s) cannot be kept in the .xls format.")),
            LossKind::Slicer);
    if (features.unkeptSort)
        out << ContentLoss{QString(), sheet, CellName(features.unkeptSort->x(), features.unkeptSort->y()),
                           LossText(QT_TRANSLATE_NOOP("Losses", "The sheet's sort settings (by more than three keys, "
                                                                "a custom list, a colour or an icon) cannot be kept "
                                                                "in the .xls format; the rows keep their order.")),
                           LossKind::SortNotKept};
    counted(features.customViews, LossText(QT_TRANSLATE_NOOP("Losses", "%1 custom view(s) of the sheet are not kept.")),
            LossKind::CustomView);
    counted(features.threadedComments,
            features.legacyComments
                ? LossText(QT_TRANSLATE_NOOP("Losses", "%1 threaded comment(s) are kept as the notes the workbook "
                                                       "holds for them; they can no longer be replied to."))
                : LossText(QT_TRANSLATE_NOOP("Losses", "%1 threaded comment(s) cannot be kept: the workbook holds no "
                                                       "notes for them.")),
            LossKind::ThreadedComment);
    counted(features.newerCharts,
            LossText(QT_TRANSLATE_NOOP("Losses", "%1 chart(s) of a kind Excel 97-2003 has not (waterfall, histogram, "
                                                 "treemap, sunburst, box and whisker, funnel, map) cannot be kept.")),
            LossKind::NewerChart);
    counted(features.shapeEffects,
            LossText(QT_TRANSLATE_NOOP("Losses", "%1 shape(s) have glow, soft edges or a bevel, which the .xls format "
                                                 "has not; they are drawn without them.")),
            LossKind::ShapeEffect);
    counted(features.textColumns,
            LossText(QT_TRANSLATE_NOOP("Losses", "%1 text box(es) set their text in columns, which the .xls format "
                                                 "has not; their text is in one column.")),
            LossKind::TextColumns);
    counted(features.longChartTexts,
            LossText(QT_TRANSLATE_NOOP("Losses", "%1 chart title(s) or data label(s) are longer than the 255 "
                                                 "characters the .xls format holds; they are cut there or left out.")),
            LossKind::ChartTextTooLong);
    counted(features.manySeriesCharts,
            LossText(QT_TRANSLATE_NOOP("Losses", "%1 chart(s) have more than the 255 data series a chart of the .xls "
                                                 "format holds; the series past them are left out.")),
            LossKind::ChartTooManySeries);
    counted(features.typedSeriesNames,
            LossText(QT_TRANSLATE_NOOP("Losses", "%1 chart series name(s) are typed in rather than taken from a cell; "
                                                 "LibreOffice writes them as #N/A, so the series have no names in the "
                                                 ".xls file.")),
            LossKind::ChartSeriesName);
    return out;
}
