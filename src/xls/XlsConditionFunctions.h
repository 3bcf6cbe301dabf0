#pragma once

#include "xls/RecordInsertion.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

// Conditional formats whose formulas call add-in functions (ISEVEN(ROW())
// to shade every other row, EDATE, …), as LibreOffice writes them: it
// compiles these formulas after it has written the workbook's lists of
// books and names that formulas refer to, so such a call points past them
// (at an EXTERNSHEET entry or an add-in's name that is not there), which
// readers refuse or read as another function.
//
// Told which functions each sheet's conditional formats call, the lists
// are made whole (the add-ins' SUPBOOK, its names, its EXTERNSHEET entry)
// and the calls pointed at them. Where that cannot be done surely (the
// calls told do not match the formulas one for one, or a formula refers to
// a sheet the file does not list), the rules that hold such calls are
// taken out, to be named.
namespace XlsConditionFunctions {

struct DroppedRules {
    int sheet = 0;    // 0-based, in the order of the substreams
    QString sheetName;
    int rules = 0;
    int row = 0, column = 0; // the first cell of the first format that lost one
};

struct Mend {
    QList<RecordInsertion> changes; // none when nothing is to mend
    int callsMended = 0;
    QList<DroppedRules> dropped;
};

// `calls`: for each sheet, the functions its conditional formats' formulas
// call (every function, in capitals), format after format as the export
// writes them, the first formula before the second, each in the order its
// text names them. Throws BiffError when the stream cannot be read.
Mend mend(const QByteArray& stream, const QList<QStringList>& calls);

} // namespace XlsConditionFunctions
