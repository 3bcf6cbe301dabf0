#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// Scenarios taken out of a written file's sheets, by name: the SCENARIO
// record of each goes, the sheet's SCENMAN record counts the others (its
// current and shown scenario moved with them), and goes too where none is
// left. Records cut move the stream positions that records hold (see
// RecordInsertion).
class XlsScenarios {
public:
    // Sheets are 0-based, in the order of the substreams.
    void drop(int sheet, const QString& name) { m_sheets[sheet] << name; }
    bool isEmpty() const { return m_sheets.isEmpty(); }

    std::optional<QByteArray> applyTo(const QByteArray& stream);
    QString error() const { return m_error; }

    // The name of a SCENARIO record's scenario; none when the record is
    // shorter than it says.
    static std::optional<QString> NameOf(const QByteArray& data);

private:
    QMap<int, QStringList> m_sheets;
    QString m_error;
};
