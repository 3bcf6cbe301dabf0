#pragma once

#include "core/CellName.h"
#include "core/CellTally.h"
#include "core/LossKinds.h"
#include "core/LossText.h"

#include <QList>
#include <QString>
#include <QStringList>

// Something of a workbook that the .xls format could not keep, found while
// converting it: where (sheet and first cell, either may be empty when the
// loss is not of one place), what, in one sentence, its kind and how many
// of it the sentence tells. Plain data, so that the window's list and a
// printed report say the same lines (the window in the user's language).
struct ContentLoss {
    QString file;  // the source workbook; filled in by the conversion
    QString sheet;
    QString cell;  // "A1" style
    LossText what;
    LossKind kind = LossKind::Other;
    int count = 1;

    bool operator==(const ContentLoss&) const = default;
};

// How many of one kind of loss a sheet has, and the first of them (by row,
// then column), to be said in one line.
struct LossTally : CellTally {
    // The loss, its text given with its last "%n" for the count; none when
    // there is none.
    QList<ContentLoss> said(const QString& sheet, const LossText& what, LossKind kind = LossKind::Other) const;
};

// How many of one kind of finding a sheet has, and the first of them in the
// order they were found, with what was found there, to be said in one line.
// (LossTally names the topmost instead, whatever the order.)
struct FirstFound {
    int count = 0;
    QString cell;   // "A1" style
    QString detail; // what the first one was, where a line says it
    void add(int column, int row, const QString& what = QString())
    {
        if (count++ == 0) {
            cell = CellName(column, row);
            detail = what;
        }
    }
};

// One line per loss: the file, the sheet, the cell, then what was lost, in
// English (reports, printed lines).
QString LossLine(const ContentLoss& loss);
QStringList LossLines(const QList<ContentLoss>& losses);

// The lines of the window that lists the losses of a run: each workbook's
// path, then its losses under it, indented, each with its sheet and cell;
// workbooks in the order of their first loss; in the user's language where
// the catalogue has the sentences.
QStringList LossListLines(const QList<ContentLoss>& losses);

// The caption and the first line of the window that lists the losses of a run.
QString LossListTitle();
QString LossListIntro(int files);
