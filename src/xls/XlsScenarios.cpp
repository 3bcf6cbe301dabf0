#include "xls/XlsScenarios.h"

#include "xls/BiffIds.h"
#include "xls/BiffRecords.h"
#include "xls/LittleEndian.h"
#include "xls/SheetRecordEdits.h"

#include <QList>

#include <algorithm>

using namespace Biff::ScenarioLayout;

std::optional<QString> XlsScenarios::NameOf(const QByteArray& data)
{
    if (data.size() < NameAt)
        return std::nullopt;
    const int length = quint8(data.at(NameLengthAt));
    const bool wide = quint8(data.at(NameFlagsAt)) & 1;
    if (data.size() < NameAt + length * (wide ? 2 : 1))
        return std::nullopt;
    QString name;
    for (int i = 0; i < length; ++i)
        name += wide ? QChar(u16At(data, NameAt + 2 * i)) : QChar(quint8(data.at(NameAt + i)));
    return name;
}

std::optional<QByteArray> XlsScenarios::applyTo(const QByteArray& stream)
{
    m_error.clear();
    SheetRecordEdits edits;
    const QStringList* wanted = nullptr;
    qsizetype manager = -1; // the sheet's SCENMAN record
    QByteArray managerData;
    int index = 0; // of the scenario, in the sheet's order
    QList<int> dropped;
    edits.wants = [&](int sheet) {
        const auto found = m_sheets.constFind(sheet);
        wanted = found == m_sheets.constEnd() ? nullptr : &*found;
        manager = -1;
        index = 0;
        dropped.clear();
        return wanted != nullptr;
    };
    edits.record = [&](const BiffRecord& r, const QByteArray& data) {
        if (r.type == Biff::ScenMan && r.size >= ManagerSize) {
            manager = r.offset;
            managerData = QByteArray(data.constData(), data.size());
        } else if (r.type == Biff::Scenario) {
            const std::optional<QString> name = NameOf(data);
            if (manager >= 0 && name && wanted->contains(*name)) {
                dropped << index;
                edits.edits << RecordInsertion{r.offset, QByteArray(), 4 + qsizetype(r.size)};
            }
            ++index;
        }
    };
    edits.end = [&](qsizetype) {
        if (manager < 0 || dropped.isEmpty())
            return;
        const int count = u16At(managerData, CountAt) - int(dropped.size());
        if (count <= 0) {
            edits.edits << RecordInsertion{manager, QByteArray(), 4 + managerData.size()};
            return;
        }
        QByteArray d = managerData;
        put16(d, CountAt, quint16(count));
        for (const int at : {CurrentAt, ShownAt}) {
            const int was = u16At(d, at);
            const int before = int(std::count_if(dropped.begin(), dropped.end(), [was](int i) { return i < was; }));
            put16(d, at, quint16(dropped.contains(was) ? 0 : was - before));
        }
        edits.edits << RecordInsertion{manager, WholeRecord(Biff::ScenMan, d), 4 + d.size()};
    };
    return edits.applyTo(stream, &m_error);
}
