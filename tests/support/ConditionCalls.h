#pragma once

#include "xls/BiffRecords.h"
#include "xls/FormulaTokens.h"
#include "xls/LittleEndian.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

// Each conditional format rule of a sheet of a workbook stream, as the
// names its calls by name (tNameX) come to through the file's lists
// (SUPBOOK, EXTERNNAME, EXTERNSHEET), joined by commas; "?" for a call
// that comes to none. Read here apart from the program's own mend.
inline QStringList ConditionRuleCalls(const QByteArray& stream, int sheet)
{
    QList<int> entryBooks;
    QList<QStringList> bookNames;
    QStringList out;
    SheetRecordWalk walk(stream);
    BiffRecord r;
    while (walk.next(r)) {
        if (!walk.own(r))
            continue;
        const QByteArray data(reinterpret_cast<const char*>(r.data), r.size);
        if (r.type == 0x01AE && walk.sheet() < 0) {
            bookNames << QStringList();
        } else if (r.type == 0x0023 && walk.sheet() < 0 && !bookNames.isEmpty()) {
            bookNames.last() << QString::fromLatin1(data.mid(8, quint8(data.at(6))));
        } else if (r.type == 0x0017 && walk.sheet() < 0) {
            for (int i = 0; i < u16At(data, 0); ++i)
                entryBooks << u16At(data, 2 + 6 * i);
        } else if (r.type == 0x01B1 && walk.sheet() == sheet) {
            const QByteArray formula = data.right(u16At(data, 2) + u16At(data, 4)).left(u16At(data, 2));
            QStringList names;
            FormulaTokens::forEach(formula, [&](const FormulaTokens::Token& t) {
                if (t.base != 0x39)
                    return;
                const int entry = u16At(formula, t.at + 1), name = u16At(formula, t.at + 3);
                const int book = entry < entryBooks.size() ? entryBooks.at(entry) : -1;
                names << (book >= 0 && book < bookNames.size() && name >= 1 && name <= bookNames.at(book).size()
                              ? bookNames.at(book).at(name - 1)
                              : QStringLiteral("?"));
            });
            out << names.join(u',');
        }
    }
    return out;
}
