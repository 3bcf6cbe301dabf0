#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Something of a workbook that the .xls format could not keep, found while
// converting it: where (sheet and first cell, either may be empty when the
// loss is not of one place) and what, in one sentence. Plain data, so that
// the window's list and a printed report say the same lines.
struct ContentLoss {
    QString file;  // the source workbook; filled in by the conversion
    QString sheet;
    QString cell;  // "A1" style
    QString what;

    bool operator==(const ContentLoss&) const = default;
};

// One line per loss: the file, the sheet, the cell, then what was lost.
QString LossLine(const ContentLoss& loss);
QStringList LossLines(const QList<ContentLoss>& losses);

// The caption and the first line of the window that lists the losses of a run.
QString LossListTitle();
QString LossListIntro(int files);
