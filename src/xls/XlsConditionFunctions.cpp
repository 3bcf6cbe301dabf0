#include "xls/XlsConditionFunctions.h"

#include "xls/AddInFunctions.h"
#include "xls/BiffIds.h"
#include "xls/BiffRecords.h"
#include "xls/FormulaTokens.h"
#include "xls/LittleEndian.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <tuple>

namespace XlsConditionFunctions {

namespace {

using Biff::Eof, Biff::SupBook, Biff::ExternName, Biff::ExternSheet, Biff::Name, Biff::Sst, Biff::ExtSst,
    Biff::BoundSheet, Biff::CondFmt, Biff::Cf, Biff::SupBookSelf, Biff::SupBookAddIns, Biff::WholeWorkbook;
constexpr quint16 MsoDrawingGroup = 0x00EB;

QByteArray dataOf(const BiffRecord& r)
{
    return QByteArray(reinterpret_cast<const char*>(r.data), r.size);
}

enum class BookKind { Self, AddIns, Other };

struct Book {
    BookKind kind = BookKind::Other;
    qsizetype end = 0; // after the SUPBOOK and its EXTERNNAME records
    QStringList names; // its EXTERNNAMEs, in capitals
};

// An EXTERNNAME's name: after its options and four reserved bytes, a
// count of characters, a byte of flags, the characters.
QString externName(const QByteArray& data)
{
    if (data.size() < 8)
        return {};
    const int chars = quint8(data.at(6));
    const bool wide = data.at(7) & 0x01;
    return wide ? QString::fromUtf16(reinterpret_cast<const char16_t*>(data.constData() + 8),
                                     qMin<qsizetype>(chars, (data.size() - 8) / 2))
                : QString::fromLatin1(data.mid(8, chars));
}

// A BOUNDSHEET's name: after the sheet's position, state and kind, a count
// of characters, a byte of flags, the characters.
QString boundSheetName(const QByteArray& data)
{
    const int chars = quint8(data.at(6));
    if (data.at(7) & 0x01)
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(data.constData() + 8),
                                  qMin<qsizetype>(chars, (data.size() - 8) / 2));
    return QString::fromLatin1(data.mid(8, chars));
}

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
    const QByteArray chars = name.toLatin1().left(255);
    QByteArray data(6, '\0');
    data += char(chars.size());
    data += '\0';
    data += chars;
    data += u16Bytes(2);
    data += char(Biff::Ptg::Err);
    data += char(0x17); // #REF!
    return WholeRecord(ExternName, data);
}

struct Call {
    qsizetype at = 0; // of the tNameX in the CF record's data
    quint16 entry = 0, name = 0;
    bool resolved = false;
};

struct Rule {
    qsizetype offset = 0; // of the CF record
    QByteArray data;
    QList<Call> calls;     // tNameX tokens, in order
    bool unmendable = false; // a reference to a sheet the file does not list
    bool unresolved = false;
};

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
    QList<Book> books;
    int selfNames = 0, sheets = 0;
    QStringList sheetNames;
    qsizetype externSheetAt = -1, listsAt = -1;
    QList<std::tuple<quint16, quint16, quint16>> entries;
    QList<Format> formats;
    {
        SheetRecordWalk walk(stream);
        BiffRecord r;
        while (walk.next(r)) {
            const int sheet = walk.sheet();
            if (sheet < 0 && r.type == Eof && listsAt < 0)
                listsAt = r.offset;
            if (!walk.own(r))
                continue;
            const QByteArray data = dataOf(r);
            if (sheet < 0) {
                if (listsAt < 0 && (r.type == Name || r.type == MsoDrawingGroup || r.type == Sst || r.type == ExtSst))
                    listsAt = r.offset;
                if (r.type == BoundSheet) {
                    ++sheets;
                    sheetNames << (data.size() >= 8 ? boundSheetName(data) : QString());
                } else if (r.type == SupBook && data.size() >= 4) {
                    const quint16 marks = u16At(data, 2);
                    books.append({marks == SupBookSelf ? BookKind::Self
                                      : marks == SupBookAddIns ? BookKind::AddIns
                                                               : BookKind::Other,
                                  r.offset + 4 + r.size, {}});
                } else if (r.type == ExternName && !books.isEmpty()) {
                    books.last().names << externName(data).toUpper();
                    books.last().end = r.offset + 4 + r.size;
                } else if (r.type == ExternSheet && data.size() >= 2) {
                    externSheetAt = r.offset;
                    const int count = u16At(data, 0);
                    for (int i = 0; i < count && 2 + 6 * (i + 1) <= data.size(); ++i)
                        entries.append({u16At(data, 2 + 6 * i), u16At(data, 4 + 6 * i), u16At(data, 6 + 6 * i)});
                } else if (r.type == Name) {
                    ++selfNames;
                }
                continue;
            }
            if (r.type == CondFmt) {
                formats.append({r.offset, data, sheet, {}});
            } else if (r.type == Cf && !formats.isEmpty() && formats.last().sheet == sheet && data.size() >= 6) {
                Rule rule{r.offset, data, {}, false, false};
                const qsizetype first = u16At(data, 2), second = u16At(data, 4);
                if (first + second > data.size() - 6) {
                    formats.last().rules.append(rule);
                    continue;
                }
                const qsizetype start = data.size() - first - second;
                for (const auto& [from, size] : {std::pair{start, first}, std::pair{start + first, second}}) {
                    FormulaTokens::forEach(data.mid(from, size), [&](const FormulaTokens::Token& t) {
                        using namespace Biff::Ptg;
                        if (t.base != NameX && t.base != Ref3d && t.base != Area3d && t.base != RefErr3d
                            && t.base != AreaErr3d)
                            return;
                        const qsizetype at = from + t.at;
                        const quint16 entry = u16At(data, at + 1);
                        if (t.base != NameX) {
                            if (entry >= entries.size())
                                rule.unmendable = rule.unresolved = true;
                            return;
                        }
                        const quint16 name = u16At(data, at + 3);
                        bool resolved = false;
                        if (entry < entries.size()) {
                            const quint16 book = std::get<0>(entries.at(entry));
                            if (book < books.size()) {
                                const Book& b = books.at(book);
                                const int count = b.kind == BookKind::Self ? selfNames : int(b.names.size());
                                resolved = name >= 1 && name <= count;
                                if (!resolved && b.kind != BookKind::AddIns)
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
        bool sure = told.size() == sheetCalls.size();
        for (int i = 0; sure && i < sheetCalls.size(); ++i) {
            const Call& call = sheetCalls.at(i).first->calls.at(sheetCalls.at(i).second);
            if (call.resolved) {
                const quint16 book = std::get<0>(entries.at(call.entry));
                sure = books.at(book).kind == BookKind::AddIns && books.at(book).names.at(call.name - 1) == told.at(i);
                continue;
            }
            const quint32 key = quint32(call.entry) << 16 | call.name;
            sure = !named.contains(key) || named.value(key) == told.at(i);
            named.insert(key, told.at(i));
        }
        if (!sure) {
            unsure.insert(sheet);
            continue;
        }
        for (int k = 0; k < sheetCalls.size(); ++k)
            names[sheetCalls.at(k).first->offset].append(told.at(k));
    }

    // The add-ins' book, its names and its EXTERNSHEET entry, made whole.
    QStringList needed;
    for (const Format& f : std::as_const(formats))
        if (!unsure.contains(f.sheet))
            for (const Rule& rule : f.rules)
                if (rule.unresolved && !rule.unmendable)
                    for (int i = 0; i < rule.calls.size(); ++i)
                        if (!rule.calls.at(i).resolved && !needed.contains(names.value(rule.offset).at(i)))
                            needed << names.value(rule.offset).at(i);
    int addIns = -1;
    for (int b = 0; b < books.size(); ++b)
        if (books.at(b).kind == BookKind::AddIns)
            addIns = b;
    QStringList bookNames = addIns >= 0 ? books.at(addIns).names : QStringList();
    QByteArray newNames;
    for (const QString& n : std::as_const(needed))
        if (!bookNames.contains(n)) {
            bookNames << n;
            newNames += externNameRecord(n);
        }
    int entry = -1;
    for (int e = 0; e < entries.size(); ++e)
        if (addIns >= 0 && std::get<0>(entries.at(e)) == addIns)
            entry = e;
    bool listsMendable = !needed.isEmpty();
    if (listsMendable) {
        const bool noLists = books.isEmpty() && externSheetAt < 0;
        if (!noLists && (externSheetAt < 0 || books.isEmpty()))
            listsMendable = false;
        else if (2 + 6 * (entries.size() + 1) > Biff::MostRecordData)
            listsMendable = false;
        else if (noLists && listsAt < 0)
            listsMendable = false;
    }
    if (listsMendable) {
        auto externSheet = [&](int book) {
            QByteArray data = u16Bytes(quint16(entries.size() + 1));
            for (const auto& [b, first, last] : std::as_const(entries))
                data += u16Bytes(b) + u16Bytes(first) + u16Bytes(last);
            data += u16Bytes(quint16(book)) + u16Bytes(WholeWorkbook) + u16Bytes(WholeWorkbook);
            return WholeRecord(ExternSheet, data);
        };
        if (books.isEmpty()) {
            // The workbook itself first, as Excel lists it; then the add-ins.
            const QByteArray self = WholeRecord(SupBook, u16Bytes(quint16(sheets)) + u16Bytes(SupBookSelf));
            const QByteArray addInBook = WholeRecord(SupBook, u16Bytes(1) + u16Bytes(SupBookAddIns));
            out.changes.append({listsAt, self + addInBook + newNames + externSheet(1), 0});
            entry = int(entries.size());
        } else if (addIns < 0) {
            // After the last book, before the entries.
            const qsizetype externSheetSize = 4 + u16At(stream, externSheetAt + 2);
            const QByteArray addInBook = WholeRecord(SupBook, u16Bytes(1) + u16Bytes(SupBookAddIns));
            out.changes.append({externSheetAt, addInBook + newNames + externSheet(int(books.size())), externSheetSize});
            entry = int(entries.size());
        } else {
            const qsizetype externSheetSize = 4 + u16At(stream, externSheetAt + 2);
            if (entry < 0 && books.at(addIns).end == externSheetAt) {
                out.changes.append({externSheetAt, newNames + externSheet(addIns), externSheetSize});
                entry = int(entries.size());
            } else {
                if (!newNames.isEmpty())
                    out.changes.append({books.at(addIns).end, newNames, 0});
                if (entry < 0) {
                    out.changes.append({externSheetAt, externSheet(addIns), externSheetSize});
                    entry = int(entries.size());
                }
            }
        }
    }

    // Each rule: its calls pointed at the lists, or taken out.
    for (const Format& f : std::as_const(formats)) {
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
                put16(data, call.at + 1, quint16(entry));
                put16(data, call.at + 3, quint16(bookNames.indexOf(names.value(rule.offset).at(i)) + 1));
                ++out.callsMended;
            }
            ++kept;
            ruleChanges.append({rule.offset, WholeRecord(Cf, data), 4 + rule.data.size()});
        }
        if (dropped > 0) {
            if (kept == 0) {
                out.changes.append({f.offset, {}, 4 + f.data.size()});
            } else {
                QByteArray data = f.data;
                put16(data, 0, quint16(kept));
                out.changes.append({f.offset, WholeRecord(CondFmt, data), 4 + f.data.size()});
            }
            const int row = f.data.size() >= 10 ? u16At(f.data, 4) : 0;
            const int column = f.data.size() >= 10 ? u16At(f.data, 8) : 0;
            if (!out.dropped.isEmpty() && out.dropped.last().sheet == f.sheet)
                out.dropped.last().rules += dropped;
            else
                out.dropped.append({f.sheet, sheetNames.value(f.sheet), dropped, row, column});
        }
        out.changes += ruleChanges;
    }
    return out;
}

} // namespace XlsConditionFunctions
