#include "xls/XlsWrittenFormulas.h"

#include "xls/BiffIds.h"
#include "xls/BiffRecords.h"
#include "xls/FormulaTokens.h"
#include "xls/LittleEndian.h"

namespace {

// The tokens of a reference the export could not write: tRefErr,
// tAreaErr and their 3-D forms, by their base ids.
bool isReferenceError(quint8 base)
{
    return base == 0x2A || base == 0x2B || base == 0x3C || base == 0x3D;
}

constexpr quint8 ErrorToken = 0x1C; // tErr
constexpr int TokensAt = 22;        // in a FORMULA record: its length, then its tokens

} // namespace

std::optional<XlsWrittenFormulas> XlsWrittenFormulas::find(const QByteArray& stream)
{
    XlsWrittenFormulas found;
    try {
        SheetRecordWalk records(stream);
        BiffRecord r;
        while (records.next(r)) {
            if (!records.own(r) || r.type != Biff::Formula || r.size < TokensAt)
                continue;
            const qsizetype data = r.offset + 4;
            const int length = u16At(stream, data + 20);
            if (TokensAt + length > r.size)
                continue; // the structure check names it
            const QByteArray tokens = stream.mid(data + TokensAt, length);
            Found f;
            if (length > LongestTokens)
                f.kinds |= TooLong;
            if (length == 2 && quint8(tokens.at(0)) == ErrorToken) {
                f.kinds |= ErrorOnly;
                f.error = quint8(tokens.at(1));
            } else {
                FormulaTokens::forEach(tokens, [&](const FormulaTokens::Token& t) {
                    if (isReferenceError(t.base))
                        f.kinds |= ReferenceErrors;
                });
            }
            found.sheets[records.sheet()].insert({int(u16At(stream, data + 2)), int(u16At(stream, data))}, f);
        }
    } catch (const BiffError&) {
        return std::nullopt;
    }
    return found;
}
