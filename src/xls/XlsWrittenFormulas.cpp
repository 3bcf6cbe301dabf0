#include "xls/XlsWrittenFormulas.h"

#include "xls/BiffIds.h"
#include "xls/BiffRecords.h"
#include "xls/FormulaTokens.h"
#include "xls/LittleEndian.h"

#include <QtEndian>

namespace {

// The tokens of a reference the export could not write: tRefErr,
// tAreaErr and their 3-D forms, by their base ids.
bool isReferenceError(quint8 base)
{
    using namespace Biff::Ptg;
    return base == RefErr || base == AreaErr || base == RefErr3d || base == AreaErr3d;
}

using namespace Biff::FormulaLayout;

} // namespace

namespace {

XlsWrittenFormulas::Found kindsOf(const QByteArray& tokens)
{
    XlsWrittenFormulas::Found f;
    if (tokens.size() > XlsWrittenFormulas::LongestTokens)
        f.kinds |= XlsWrittenFormulas::TooLong;
    if (tokens.size() == 2 && quint8(tokens.at(0)) == Biff::Ptg::Err) {
        f.kinds |= XlsWrittenFormulas::ErrorOnly;
        f.error = quint8(tokens.at(1));
    } else if (tokens.size() == 2 && quint8(tokens.at(0)) == Biff::Ptg::Bool) {
        f.kinds |= XlsWrittenFormulas::BooleanOnly;
        f.error = quint8(tokens.at(1)) != 0 ? 1 : 0;
    } else {
        FormulaTokens::forEach(tokens, [&](const FormulaTokens::Token& t) {
            if (isReferenceError(t.base))
                f.kinds |= XlsWrittenFormulas::ReferenceErrors;
        });
    }
    return f;
}


} // namespace

std::optional<XlsWrittenFormulas> XlsWrittenFormulas::find(const QByteArray& stream)
{
    XlsWrittenFormulas found;
    // The cells that hold only a reference to the formula they share (their
    // master's place, by sheet), and the formulas shared, by their master.
    QHash<int, QList<QPair<Place, Place>>> sharing;
    QHash<int, QHash<Place, Found>> shared;
    try {
        SheetRecordWalk records(stream);
        BiffRecord r;
        Place last{-1, -1}; // the last formula's place: a SHRFMLA or ARRAY after it is its master's
        while (records.next(r)) {
            if (!records.own(r))
                continue;
            const qsizetype data = r.offset + 4;
            if ((r.type == Biff::ShrFmla && r.size >= SharedTokensAt) || (r.type == Biff::Array && r.size >= ArrayTokensAt)) {
                const int at = r.type == Biff::ShrFmla ? SharedTokensAt : ArrayTokensAt;
                const int length = u16At(stream, data + (r.type == Biff::ShrFmla ? SharedLengthAt : ArrayLengthAt));
                if (at + length <= r.size)
                    shared[records.sheet()].insert(last, kindsOf(stream.mid(data + at, length)));
                continue;
            }
            if (r.type != Biff::Formula || r.size < CellTokensAt)
                continue;
            const int length = u16At(stream, data + CellLengthAt);
            if (CellTokensAt + length > r.size)
                continue; // the structure check names it
            const QByteArray tokens = stream.mid(data + CellTokensAt, length);
            last = {int(u16At(stream, data + 2)), int(u16At(stream, data))};
            if (length == PointerLength && quint8(tokens.at(0)) == Biff::Ptg::Exp) // tExp: row, then column
                sharing[records.sheet()] << QPair<Place, Place>(
                    last, {int(qFromLittleEndian<quint16>(tokens.constData() + 3)),
                           int(qFromLittleEndian<quint16>(tokens.constData() + 1))});
            found.sheets[records.sheet()].insert(last, kindsOf(tokens));
        }
    } catch (const BiffError&) {
        return std::nullopt;
    }
    for (auto it = sharing.cbegin(); it != sharing.cend(); ++it) {
        const QHash<Place, Found>& masters = shared[it.key()];
        for (const auto& [cell, master] : *it)
            if (const auto f = masters.constFind(master); f != masters.constEnd()) {
                Found& held = found.sheets[it.key()][cell];
                held = *f;
                held.sharedWith = master;
            }
    }
    return found;
}
