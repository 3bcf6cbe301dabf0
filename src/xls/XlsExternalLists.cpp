/*
 * Reads a workbook stream's globals once and keeps what formulas refer to through them: the
 * SUPBOOK books with their EXTERNNAME names, the EXTERNSHEET entries, the count of NAME records
 * and the sheets' names. It also records the offsets where new list records can go. Reading stops
 * at the first record placed in a sheet, and namesOf and resolves answer from these lists alone.
 */
#include "xls/XlsExternalLists.h"

#include "xls/BiffIds.h"
#include "xls/BiffRecords.h"
#include "xls/FormulaTokens.h"
#include "xls/LittleEndian.h"

namespace {

// A name as SUPBOOK's neighbours hold it from `at`: a count of characters,
// a byte of flags (bit 0: two bytes wide), the characters.
QString shortName(const QByteArray& data, qsizetype at)
{
    // Data too short for the count and flags gives an empty name. A two-byte name is cut to the
    // characters the data holds: a count of 5 with 6 bytes left gives 3 characters.
    if (data.size() < at + 2)
        return {};
    const int chars = quint8(data.at(at));
    if (data.at(at + 1) & 0x01)
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(data.constData() + at + 2),
                                  qMin<qsizetype>(chars, (data.size() - at - 2) / 2));
    return QString::fromLatin1(data.mid(at + 2, chars));
}

} // namespace

XlsExternalLists::XlsExternalLists(const QByteArray& stream)
{
    SheetRecordWalk walk(stream);
    BiffRecord r;
    // The loop reads only while walk.sheet() is negative, ending at the first record placed in a
    // sheet.
    while (walk.next(r) && walk.sheet() < 0) {
        if (r.type == Biff::Eof && listsAt < 0)
            listsAt = r.offset;
        if (!walk.own(r))
            continue;
        const QByteArray data(reinterpret_cast<const char*>(r.data), r.size);
        // The first NAME, MSODRAWINGGROUP, SST or EXTSST sets listsAt; the globals' EOF is taken
        // only when none of these came first.
        if (listsAt < 0
            && (r.type == Biff::Name || r.type == Biff::MsoDrawingGroup || r.type == Biff::Sst || r.type == Biff::ExtSst))
            listsAt = r.offset;
        switch (r.type) {
        case Biff::BoundSheet:
            sheets << shortName(data, 6); // after the position, the state and the kind
            break;
        case Biff::SupBook:
            // A SUPBOOK under 4 bytes is left out, so later EXTERNNAMEs go to the book before it;
            // a book's end starts after its SUPBOOK and moves past each of its names.
            if (data.size() >= 4) {
                const quint16 marks = u16At(data, 2);
                books.append({marks == Biff::SupBookSelf     ? BookKind::Self
                                  : marks == Biff::SupBookAddIns ? BookKind::AddIns
                                                                 : BookKind::Other,
                              r.offset + 4 + r.size, {}});
            }
            break;
        case Biff::ExternName:
            if (!books.isEmpty()) {
                books.last().names << shortName(data, 6).toUpper(); // after the options and 4 reserved bytes
                books.last().end = r.offset + 4 + r.size;
            }
            break;
        case Biff::ExternSheet:
            if (data.size() >= 2) {
                externSheetAt = r.offset;
                const int count = u16At(data, 0);
                // Entries stop at the stated count or where the data runs out, whichever comes
                // first.
                for (int i = 0; i < count && 2 + 6 * (i + 1) <= data.size(); ++i)
                    entries.append({u16At(data, 2 + 6 * i), u16At(data, 4 + 6 * i), u16At(data, 6 + 6 * i)});
            }
            break;
        case Biff::Name:
            ++selfNames;
            break;
        default:
            break;
        }
    }
}

int XlsExternalLists::namesOf(int book) const
{
    if (book < 0 || book >= books.size())
        return 0;
    // The workbook's own names are its NAME records, another book counts its EXTERNNAMEs, and a
    // book outside the list has none.
    return books.at(book).kind == BookKind::Self ? selfNames : int(books.at(book).names.size());
}

bool XlsExternalLists::resolves(const QByteArray& formula) const
{
    using namespace Biff::Ptg;
    bool all = true;
    FormulaTokens::forEach(formula, [&](const FormulaTokens::Token& t) {
        if (t.base != NameX && t.base != Ref3d && t.base != Area3d && t.base != RefErr3d && t.base != AreaErr3d)
            return;
        const quint16 entry = u16At(formula, t.at + 1);
        // An entry past the list fails any of these tokens; only calls by name check a name, which
        // is 1-based, so 0 fails.
        if (entry >= entries.size()) {
            all = false;
        } else if (t.base == NameX) {
            const quint16 name = u16At(formula, t.at + 3); // 1-based
            const int book = entries.at(entry).book;
            if (name == 0 || book >= books.size() || name > namesOf(book))
                all = false;
        }
    });
    return all;
}
