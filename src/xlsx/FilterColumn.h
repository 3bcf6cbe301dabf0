#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QXmlStreamReader;

// One column's criterion of an autofilter (<filterColumn>), as the package
// states it.
struct FilterColumn {
    enum class Kind {
        Values,  // a list of values to show (<filters>), and perhaps the blanks
        Custom,  // one or two comparisons (<customFilters>)
        Top10,   // the top or bottom items or percent (<top10>)
        Dates,   // dates grouped by year, month, day… (<dateGroupItem>)
        Colour,  // by cell or font colour (<colorFilter>)
        Icon,    // by a conditional format's icon (<iconFilter>)
        Dynamic, // above average, this month… (<dynamicFilter>)
        None,    // no criterion (a column with only a button setting)
    };
    struct Comparison {
        QString op = QStringLiteral("equal"); // lessThan, lessThanOrEqual, equal, notEqual, greaterThanOrEqual, greaterThan
        QString value;
    };

    int column = 0; // colId: from the filter's first column
    Kind kind = Kind::None;
    QStringList values;  // Values: the shown values' texts
    bool blank = false;  // Values: the blank cells are shown too
    QList<Comparison> comparisons; // Custom
    bool all = false;    // Custom: both comparisons must hold (and="1"), otherwise either
    bool top = true, percent = false; // Top10
    double count = 10;   // Top10: how many items (or percent)
    QString dynamicType; // Dynamic: "aboveAverage", "thisMonth"…

    // Reads a <filterColumn> the reader is on, to its end.
    static FilterColumn Read(QXmlStreamReader& xml);
};
