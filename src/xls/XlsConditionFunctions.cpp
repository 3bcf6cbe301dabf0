/*
 * Finds conditional-format rules whose formulas reach through EXTERNSHEET entries or external
 * names that the globals do not hold, and plans record changes that either mend or remove them.
 * The first pass walks each sheet's own records, grouping CF records under the CONDFMT before them
 * and noting every call by name and 3-D reference. The second pairs each sheet's calls, in order,
 * with the add-in names the caller gave. The third adds the lacking SUPBOOK, EXTERNNAME and
 * EXTERNSHEET records, and the last rewrites or deletes each unresolved rule and fixes its
 * CONDFMT's rule count. Nothing is written here: the result is a list of offset-keyed changes.
 */
#include "xls/XlsConditionFunctions.h"

#include "xls/AddInFunctions.h"
#include "xls/BiffIds.h"
#include "xls/BiffRecords.h"
#include "xls/FormulaTokens.h"
#include "xls/LittleEndian.h"
#include "xls/XlsExternalLists.h"

#include <QHash>
#include <QMap>
#include <QSet>


namespace XlsConditionFunctions {

namespace {

using Biff::SupBook, Biff::ExternName, Biff::ExternSheet, Biff::CondFmt, Biff::Cf, Biff::SupBookSelf,
    Biff::SupBookAddIns, Biff::WholeWorkbook;

// Copies the record's bytes into an owned array, so slices and token edits do not depend on the
// walk's buffer.
QByteArray dataOf(const BiffRecord& r)
{
    return QByteArray(reinterpret_cast<const char*>(r.data), r.size);
}

// Two bytes holding v in the order put16 writes them, used to assemble record data piece by piece.
QByteArray u16Bytes(quint16 v)
{
    QByteArray b(2, '\0');
    put16(b, 0, v);
    return b;
}

// An add-in's name as Excel writes it: no options, a reference error for
// a formula.
QByteArray externNameRecord(const QString& name)
{
    // The character count is a single byte, so a name is cut at 255 Latin-1 characters; the flags
    // byte of 0 marks one byte per character, which is how shortName reads it back.
    const QByteArray chars = name.toLatin1().left(255);
    QByteArray data(6, '\0');
    data += char(chars.size());
    data += '\0';
    data += chars;
    // The formula that follows is two bytes long: the error token and its code.
    data += u16Bytes(2);
    data += char(Biff::Ptg::Err);
    data += char(0x17); // #REF!
    return WholeRecord(ExternName, data);
}

// One call by name in a rule: where its token lies, the entry and the 1-based name it holds, and
// whether the lists already hold both.
struct Call {
    qsizetype at = 0; // of the tNameX in the CF record's data
    quint16 entry = 0, name = 0;
    bool resolved = false;
};

// unresolved is set when any call or 3-D reference points past the lists; unmendable marks one
// that adding the add-ins book cannot repair, so the rule has to go.
struct Rule {
    qsizetype offset = 0; // of the CF record
    QByteArray data;
    QList<Call> calls;     // tNameX tokens, in order
    bool unmendable = false; // a reference to a sheet the file does not list
    bool unresolved = false;
};

// A CONDFMT record with the CF records that follow it on the same sheet; a CF with no CONDFMT
// before it on its sheet is not collected.
struct Format {
    qsizetype offset = 0; // of the CONDFMT record
    QByteArray data;
    int sheet = 0;
    QList<Rule> rules;
};

} // namespace

Mend mend(const QByteArray& stream, const QList<QStringList>& calls)
{
    Mend out;
    // The globals' lists are read once; their recorded offsets are where new records are placed.
    const XlsExternalLists lists(stream);
    using BookKind = XlsExternalLists::BookKind;
    const QList<XlsExternalLists::Book>& books = lists.books;
    const QList<XlsExternalLists::Entry>& entries = lists.entries;
    const int sheets = int(lists.sheets.size());
    QList<Format> formats;
    {
        SheetRecordWalk walk(stream);
        BiffRecord r;
        while (walk.next(r)) {
            const int sheet = walk.sheet();
            if (sheet < 0 || !walk.own(r))
                continue;
            const QByteArray data = dataOf(r);
            if (r.type == CondFmt) {
                formats.append({r.offset, data, sheet, {}});
            } else if (r.type == Cf && !formats.isEmpty() && formats.last().sheet == sheet && data.size() >= 6) {
                Rule rule{r.offset, data, {}, false, false};
                const qsizetype first = u16At(data, 2), second = u16At(data, 4);
                // Sizes that overrun the record leave the rule with no calls and both flags false,
                // so it is kept untouched.
                if (first + second > data.size() - 6) {
                    formats.last().rules.append(rule);
                    continue;
                }
                // For example, a 40-byte record with sizes 7 and 0 puts the first formula at 33 to
                // 39 and an empty second formula at 40.
                const qsizetype start = data.size() - first - second;
                for (const auto& [from, size] : {std::pair{start, first}, std::pair{start + first, second}}) {
                    FormulaTokens::forEach(data.mid(from, size), [&](const FormulaTokens::Token& t) {
                        using namespace Biff::Ptg;
                        // Only calls by name and 3-D references go through EXTERNSHEET entries;
                        // other tokens are skipped.
                        if (t.base != NameX && t.base != Ref3d && t.base != Area3d && t.base != RefErr3d
                            && t.base != AreaErr3d)
                            return;
                        const qsizetype at = from + t.at;
                        const quint16 entry = u16At(data, at + 1);
                        // A 3-D reference past the entries cannot be mended by adding the add-ins
                        // entry, so its rule is marked both unresolved and unmendable.
                        if (t.base != NameX) {
                            if (entry >= entries.size())
                                rule.unmendable = rule.unresolved = true;
                            return;
                        }
                        const quint16 name = u16At(data, at + 3);
                        bool resolved = false;
                        // A name resolves when it is 1-based within its book's count. An
                        // unresolved name in a book other than the add-ins makes the rule
                        // unmendable, while an entry or book past the lists leaves the call
                        // unresolved but mendable.
                        if (entry < entries.size()) {
                            const quint16 book = entries.at(entry).book;
                            if (book < books.size()) {
                                resolved = name >= 1 && name <= lists.namesOf(book);
                                if (!resolved && books.at(book).kind != BookKind::AddIns)
                                    rule.unmendable = true;
                            }
                        }
                        rule.unresolved = rule.unresolved || !resolved;
                        rule.calls.append({at, entry, name, resolved});
                    });
                }
                formats.last().rules.append(rule);
            }
        }
    }

    // Each sheet's calls by name, paired one for one with the add-in
    // functions told; a call that points past the lists takes its name so.
    QHash<quint32, QString> named; // entry << 16 | name, for the calls that point past the lists
    QMap<qsizetype, QList<QString>> names; // CF offset: the name of each of its calls
    QSet<int> unsure;                      // sheets whose calls cannot be paired surely
    // Only sheets with some unresolved rule are paired; the told names are first filtered to
    // add-in functions.
    for (int sheet = 0; sheet < sheets; ++sheet) {
        QList<std::pair<Rule*, int>> sheetCalls;
        bool any = false;
        for (Format& f : formats)
            if (f.sheet == sheet)
                for (Rule& rule : f.rules) {
                    any = any || rule.unresolved;
                    for (int i = 0; i < rule.calls.size(); ++i)
                        sheetCalls.append({&rule, i});
                }
        if (!any)
            continue;
        QStringList told;
        for (const QString& c : calls.value(sheet))
            if (IsAddInFunction(c))
                told << c;
        // Pairing is sure only when the counts match and each resolved call already names the same
        // add-in in an add-ins book. Each unresolved entry and name must map to a single told name
        // across all sheets, since named is shared; for example, two add-in names told for three
        // calls makes the sheet unsure.
        bool sure = told.size() == sheetCalls.size();
        for (int i = 0; sure && i < sheetCalls.size(); ++i) {
            const Call& call = sheetCalls.at(i).first->calls.at(sheetCalls.at(i).second);
            if (call.resolved) {
                const quint16 book = entries.at(call.entry).book;
                sure = books.at(book).kind == BookKind::AddIns && books.at(book).names.at(call.name - 1) == told.at(i);
                continue;
            }
            // The 16-bit entry is packed above the 16-bit name, so entry 3, name 2 gives
            // 0x00030002.
            const quint32 key = quint32(call.entry) << 16 | call.name;
            sure = !named.contains(key) || named.value(key) == told.at(i);
            named.insert(key, told.at(i));
        }
        // An unsure sheet records no names; its unresolved rules are all dropped later.
        if (!sure) {
            unsure.insert(sheet);
            continue;
        }
        for (int k = 0; k < sheetCalls.size(); ++k)
            names[sheetCalls.at(k).first->offset].append(told.at(k));
    }

    // The add-ins' book, its names and its EXTERNSHEET entry, made whole.
    QStringList needed;
    // Collects, once each and in first-seen order, the names needed by unresolved, mendable calls
    // on sure sheets.
    for (const Format& f : std::as_const(formats))
        if (!unsure.contains(f.sheet))
            for (const Rule& rule : f.rules)
                if (rule.unresolved && !rule.unmendable)
                    for (int i = 0; i < rule.calls.size(); ++i)
                        if (!rule.calls.at(i).resolved && !needed.contains(names.value(rule.offset).at(i)))
                            needed << names.value(rule.offset).at(i);
    // When several add-ins books exist, the last one is used.
    int addIns = -1;
    for (int b = 0; b < books.size(); ++b)
        if (books.at(b).kind == BookKind::AddIns)
            addIns = b;
    // Names the book lacks are appended after its existing ones, so existing calls keep their
    // indices, and bookNames then gives each new call its 1-based index.
    QStringList bookNames = addIns >= 0 ? books.at(addIns).names : QStringList();
    QByteArray newNames;
    for (const QString& n : std::as_const(needed))
        if (!bookNames.contains(n)) {
            bookNames << n;
            newNames += externNameRecord(n);
        }
    // The last EXTERNSHEET entry already pointing at the add-ins book, if any, is reused.
    int entry = -1;
    for (int e = 0; e < entries.size(); ++e)
        if (addIns >= 0 && entries.at(e).book == addIns)
            entry = e;
    // Lists are mended only when SUPBOOKs and EXTERNSHEET are both present or both absent, and the
    // grown EXTERNSHEET (2 bytes of count plus 6 per entry) fits one record's data. When neither
    // list exists, listsAt must also have been found.
    bool listsMendable = !needed.isEmpty();
    if (listsMendable) {
        const bool noLists = books.isEmpty() && lists.externSheetAt < 0;
        if (!noLists && (lists.externSheetAt < 0 || books.isEmpty()))
            listsMendable = false;
        else if (2 + 6 * (entries.size() + 1) > Biff::MostRecordData)
            listsMendable = false;
        else if (noLists && lists.listsAt < 0)
            listsMendable = false;
    }
    if (listsMendable) {
        // Rebuilds EXTERNSHEET with every existing entry kept in order plus one for the given book
        // covering the whole workbook, so old indices stay valid and the new entry's index is
        // entries.size().
        auto externSheet = [&](int book) {
            QByteArray data = u16Bytes(quint16(entries.size() + 1));
            for (const XlsExternalLists::Entry& e : entries)
                data += u16Bytes(e.book) + u16Bytes(e.first) + u16Bytes(e.last);
            data += u16Bytes(quint16(book)) + u16Bytes(WholeWorkbook) + u16Bytes(WholeWorkbook);
            return WholeRecord(ExternSheet, data);
        };
        // With no books, a self SUPBOOK holding the sheet count and then the add-ins SUPBOOK go in
        // at listsAt, making the add-ins book number 1.
        if (books.isEmpty()) {
            // The workbook itself first, as Excel lists it; then the add-ins.
            const QByteArray self = WholeRecord(SupBook, u16Bytes(quint16(sheets)) + u16Bytes(SupBookSelf));
            const QByteArray addInBook = WholeRecord(SupBook, u16Bytes(1) + u16Bytes(SupBookAddIns));
            out.changes.append({lists.listsAt, self + addInBook + newNames + externSheet(1), 0});
            entry = int(entries.size());
        } else if (addIns < 0) {
            // After the last book, before the entries.
            const qsizetype externSheetSize = 4 + u16At(stream, lists.externSheetAt + 2);
            const QByteArray addInBook = WholeRecord(SupBook, u16Bytes(1) + u16Bytes(SupBookAddIns));
            out.changes.append({lists.externSheetAt, addInBook + newNames + externSheet(int(books.size())), externSheetSize});
            entry = int(entries.size());
        } else {
            const qsizetype externSheetSize = 4 + u16At(stream, lists.externSheetAt + 2);
            // When the add-ins book has no entry and ends right at EXTERNSHEET, its new names and
            // the new EXTERNSHEET go in as one change at that offset.
            if (entry < 0 && books.at(addIns).end == lists.externSheetAt) {
                out.changes.append({lists.externSheetAt, newNames + externSheet(addIns), externSheetSize});
                entry = int(entries.size());
            } else {
                // Otherwise new names go in at the book's end, and EXTERNSHEET is replaced only if
                // no entry pointed at the book.
                if (!newNames.isEmpty())
                    out.changes.append({books.at(addIns).end, newNames, 0});
                if (entry < 0) {
                    out.changes.append({lists.externSheetAt, externSheet(addIns), externSheetSize});
                    entry = int(entries.size());
                }
            }
        }
    }

    // Each rule: its calls pointed at the lists, or taken out.
    for (const Format& f : std::as_const(formats)) {
        // Per format, kept counts rules that stay, resolved or mended, and dropped counts those
        // removed because they are unmendable, their sheet is unsure, or the lists could not be
        // mended.
        int kept = 0, dropped = 0;
        QList<RecordInsertion> ruleChanges;
        for (const Rule& rule : f.rules) {
            if (!rule.unresolved) {
                ++kept;
                continue;
            }
            if (rule.unmendable || unsure.contains(f.sheet) || !listsMendable) {
                ++dropped;
                ruleChanges.append({rule.offset, {}, 4 + rule.data.size()});
                continue;
            }
            QByteArray data = rule.data;
            for (int i = 0; i < rule.calls.size(); ++i) {
                const Call& call = rule.calls.at(i);
                if (call.resolved)
                    continue;
                // Each unresolved call takes the add-ins entry and its name's 1-based place in
                // bookNames; for example, bookNames [EDATE, ISEVEN] gives ISEVEN the index 2.
                put16(data, call.at + 1, quint16(entry));
                put16(data, call.at + 3, quint16(bookNames.indexOf(names.value(rule.offset).at(i)) + 1));
                ++out.callsMended;
            }
            ++kept;
            ruleChanges.append({rule.offset, WholeRecord(Cf, data), 4 + rule.data.size()});
        }
        // A format that lost every rule is removed whole; otherwise its first field, the rule
        // count, is set to the rules that remain.
        if (dropped > 0) {
            if (kept == 0) {
                out.changes.append({f.offset, {}, 4 + f.data.size()});
            } else {
                QByteArray data = f.data;
                put16(data, 0, quint16(kept));
                out.changes.append({f.offset, WholeRecord(CondFmt, data), 4 + f.data.size()});
            }
            // The row and column are the first ones of the CONDFMT's bounding range when the
            // record is long enough, else 0.
            const int row = f.data.size() >= 10 ? u16At(f.data, 4) : 0;
            const int column = f.data.size() >= 10 ? u16At(f.data, 8) : 0;
            // Consecutive formats on one sheet add to a single entry, which keeps the first
            // format's cell.
            if (!out.dropped.isEmpty() && out.dropped.last().sheet == f.sheet)
                out.dropped.last().rules += dropped;
            else
                out.dropped.append({f.sheet, lists.sheets.value(f.sheet), dropped, row, column});
        }
        // A format's rule changes are listed after the change to the format itself.
        out.changes += ruleChanges;
    }
    return out;
}

} // namespace XlsConditionFunctions
