#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QRect>
#include <QString>

#include <optional>

// Validation rules of many areas (ranges) as the workbook has them: the
// export writes a rule of more than a few hundred with only its first
// ones. The DV record of each rule given is written anew with all its
// areas, in as many DV records of the rule as they take (the count in the
// sheet's DVAL record follows); a rule to drop loses its DV record (and the
// sheet its DVAL, where no rule is left). A rule is found by the first
// cell of its record's first area. Records added or cut move the stream
// positions that records hold (see RecordInsertion).
class XlsValidationAreas {
public:
    // Sheets are 0-based, in the order of the substreams. Areas are x:
    // column, y: row, within the grid.
    void give(int sheet, const QList<QRect>& areas) { m_sheets[sheet].append({areas, false}); }
    void drop(int sheet, const QList<QRect>& areas) { m_sheets[sheet].append({areas, true}); }
    bool isEmpty() const { return m_sheets.isEmpty(); }

    std::optional<QByteArray> applyTo(const QByteArray& stream);
    QString error() const { return m_error; }
    // How many rules the last `applyTo` found and wrote anew or dropped.
    int found() const { return m_found; }

private:
    struct Rule {
        QList<QRect> areas;
        bool dropped = false;
    };
    QMap<int, QList<Rule>> m_sheets;
    QString m_error;
    int m_found = 0;
};
