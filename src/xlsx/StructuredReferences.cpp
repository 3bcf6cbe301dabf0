/*
 * Rewrites references to tables in a formula as plain cell ranges. spellOut scans the formula
 * once. It copies quoted texts and sheet names untouched and tracks where the last name began. At
 * each bracket it finds the table by that name, or by the formula's own cell when no name precedes
 * it, and asks rangeOf for the range. rangeOf parses the bracket's inside through readReference
 * and readList into item flags and up to two column names, then turns these into rows and columns.
 * Any step that fails leaves the whole formula unresolved.
 */
#include "xlsx/StructuredReferences.h"

#include "core/CellName.h"
#include "xls/XlsGrid.h"

#include <optional>

namespace {

// A character of a name (a table's, a function's, a defined one's).
bool isNameChar(QChar c)
{
    // Characters above 0x7f count, so a table named in a non-Latin script is still read as a name.
    return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'\\' || c == u'?' || c.unicode() > 0x7f;
}

// The index of the bracket that closes the one at `open`; -1 when none
// does. Within a reference, ' takes the next character as it is.
qsizetype closingBracket(QStringView text, qsizetype open)
{
    // Depth counts nested brackets, and ' skips the character after it. For "[a']b]" the escaped ]
    // at index 3 is passed over, so the answer is 5.
    int depth = 0;
    for (qsizetype j = open; j < text.size(); ++j) {
        const QChar c = text[j];
        if (c == u'\'') {
            ++j;
        } else if (c == u'[') {
            ++depth;
        } else if (c == u']' && --depth == 0) {
            return j;
        }
    }
    return -1;
}

// A column's name as written in a reference, its escapes taken away.
QString unescaped(QStringView written)
{
    QString name;
    name.reserve(written.size());
    for (qsizetype j = 0; j < written.size(); ++j) {
        // A trailing lone ' has nothing to escape and is kept as written.
        if (written[j] == u'\'' && j + 1 < written.size())
            ++j;
        name += written[j];
    }
    return name;
}

// The items are bit flags, so [#Headers],[#Data] combines into one value that rangeOf matches as a
// whole.
enum Item : unsigned { Data = 1, All = 2, Headers = 4, Totals = 8, ThisRow = 16 };

std::optional<unsigned> itemNamed(QStringView written)
{
    static const struct {
        const char* name;
        Item item;
    } items[] = {{"#All", All}, {"#Data", Data}, {"#Headers", Headers}, {"#Totals", Totals}, {"#This Row", ThisRow}};
    for (const auto& i : items)
        if (written.trimmed().compare(QLatin1String(i.name), Qt::CaseInsensitive) == 0)
            return i.item;
    return std::nullopt;
}

// What one reference names: its items (none: the data) and its columns
// (none: all of them).
struct Named {
    // A bitwise OR of Item flags; 0 means no item was written.
    unsigned items = 0;
    QStringList columns; // one, or the first and last of a span
};

// Table1[[#Headers],[#Data],[Amount]:[Price]]'s inside: the items, each in
// brackets, separated by commas; two columns by a colon.
bool readList(QStringView inside, Named& named)
{
    // "[#Headers],[Amount]:[Price]" ends with items = Headers and columns = {Amount, Price}.
    qsizetype j = 0;
    bool span = false;
    while (true) {
        while (j < inside.size() && inside[j] == u' ')
            ++j;
        if (j >= inside.size() || inside[j] != u'[')
            return false;
        const qsizetype end = closingBracket(inside, j);
        if (end < 0)
            return false;
        const QStringView item = inside.mid(j + 1, end - j - 1);
        if (item.startsWith(u'#')) {
            const std::optional<unsigned> i = itemNamed(item);
            // An item after a colon is refused, because only columns may form a span.
            if (!i || span)
                return false;
            named.items |= *i;
        } else {
            // This refuses a second column without a colon and a third column after a span.
            if (named.columns.size() == (span ? 2 : 1) || (span && named.columns.isEmpty()))
                return false;
            named.columns << unescaped(item);
        }
        j = end + 1;
        while (j < inside.size() && inside[j] == u' ')
            ++j;
        // At the end, a span needs its second column, so "[A]:" fails.
        if (j >= inside.size())
            return !span || named.columns.size() == 2;
        if (inside[j] == u':') {
            // A colon is allowed only right after exactly one column, and only once.
            if (span || named.columns.size() != 1)
                return false;
            span = true;
        } else if (inside[j] != u',' || span) {
            return false;
        }
        ++j;
    }
}

bool readReference(QStringView inside, Named& named)
{
    const QStringView trimmed = inside.trimmed();
    // "Table1[]" names the data rows of every column.
    if (trimmed.isEmpty())
        return true;
    if (trimmed.startsWith(u'#')) {
        const std::optional<unsigned> i = itemNamed(trimmed);
        if (i)
            named.items = *i;
        return bool(i);
    }
    // "@" stands for this row. "@Price" and "@[Price]" both name one column, and "@[#All]" is
    // refused because the list may hold no items.
    if (trimmed.startsWith(u'@')) {
        named.items = ThisRow;
        const QStringView rest = trimmed.mid(1).trimmed();
        if (rest.isEmpty())
            return true;
        if (!rest.startsWith(u'[')) {
            named.columns << unescaped(rest);
            return true;
        }
        Named columns;
        if (!readList(rest, columns) || columns.items)
            return false;
        named.columns = columns.columns;
        return true;
    }
    if (trimmed.startsWith(u'['))
        return readList(trimmed, named);
    // A bare "Amount" from Table1[Amount] is taken as one column name.
    named.columns << unescaped(inside);
    return true;
}

QString quotedSheet(const QString& sheet)
{
    // Apostrophes are doubled, so Bob's becomes 'Bob''s'!.
    QString quoted = sheet;
    quoted.replace(QLatin1String("'"), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1String("'!");
}

} // namespace

StructuredReferences::StructuredReferences(QList<Table> tables)
    : m_tables(std::move(tables))
{
}

bool StructuredReferences::MayReferToTable(const QString& formula)
{
    // A doubled "" inside a text toggles twice, so the scan stays inside the text.
    bool inText = false;
    for (const QChar c : formula) {
        if (c == u'"')
            inText = !inText;
        else if (c == u'[' && !inText)
            return true;
    }
    return false;
}

const StructuredReferences::Table* StructuredReferences::tableNamed(QStringView name) const
{
    // The first table whose name matches, ignoring case, is used.
    for (const Table& t : m_tables)
        if (t.table.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

const StructuredReferences::Table* StructuredReferences::tableAt(const QString& sheet, int column, int row) const
{
    // Gives the first table whose rectangle holds the cell.
    for (const Table& t : m_tables)
        if (t.sheet == sheet && column >= t.table.firstColumn && column <= t.table.lastColumn
            && row >= t.table.firstRow && row <= t.table.lastRow)
            return &t;
    return nullptr;
}

QString StructuredReferences::rangeOf(const Table& t, QStringView inside, const QString& sheet, int row) const
{
    Named named;
    if (!readReference(inside, named))
        return {};
    const XlsxTable& table = t.table;
    // Example: rows 1 to 10 with one header row and one total row give data rows 2 to 9, and
    // #Totals gives 10 to 10.
    const int dataFirst = table.firstRow + table.headerRows;
    const int dataLast = table.lastRow - table.totalRows;
    int first = 0, last = 0;
    // Flags are matched as a whole set; pairs such as All|Totals or ThisRow|Headers give no range.
    switch (named.items) {
    case 0:
    case Data:
        first = dataFirst, last = dataLast;
        break;
    case All:
        first = table.firstRow, last = table.lastRow;
        break;
    case Headers:
        if (table.headerRows < 1)
            return {};
        first = last = table.firstRow;
        break;
    case Totals:
        if (table.totalRows < 1)
            return {};
        first = dataLast + 1, last = table.lastRow;
        break;
    case Headers | Data:
        first = table.firstRow, last = dataLast;
        break;
    case Data | Totals:
        first = dataFirst, last = table.lastRow;
        break;
    case ThisRow:
        // "#This Row" needs the formula's row inside the table; row 12 for a table on rows 1 to 10
        // gives nothing.
        if (row < table.firstRow || row > table.lastRow)
            return {};
        first = last = row;
        break;
    default:
        return {};
    }
    // For example, a table holding only its header and total rows has dataFirst 2 above dataLast
    // 1, so the data gives nothing.
    if (last < first)
        return {};

    int left = table.firstColumn, right = table.lastColumn;
    if (!named.columns.isEmpty()) {
        int found[2] = {-1, -1};
        // A column name matches table.columns ignoring case, and the k-th name lies at firstColumn
        // + k.
        for (qsizetype c = 0; c < named.columns.size(); ++c)
            for (qsizetype k = 0; k < table.columns.size(); ++k)
                if (table.columns.at(k).compare(named.columns.at(c), Qt::CaseInsensitive) == 0) {
                    found[c] = table.firstColumn + int(k);
                    break;
                }
        if (found[0] < 0 || (named.columns.size() == 2 && found[1] < 0))
            return {};
        left = found[0];
        right = named.columns.size() == 2 ? found[1] : found[0];
        // A span written right to left, such as [Price]:[Amount], still runs left to right.
        if (right < left)
            std::swap(left, right);
        // This refuses a name listed beyond the table's own columns.
        if (right > table.lastColumn)
            return {};
    }
    // The range must fit within the .xls grid.
    if (last >= XlsGrid::Rows || right >= XlsGrid::Columns)
        return {};

    // The row of "#This Row" stays relative, as the formula's own row.
    const QString rowMark = named.items == ThisRow ? QString() : QStringLiteral("$");
    auto cell = [&](int column, int r) {
        // The column is always absolute. Rows are 0-based here and written 1-based: rows 2 to 9 of
        // column 2 give $C$3:$C$10.
        return QLatin1Char('$') + ColumnLetters(column) + rowMark + QString::number(r + 1);
    };
    QString range = t.sheet == sheet ? QString() : quotedSheet(t.sheet);
    range += cell(left, first);
    // A single cell is written without ":".
    if (left != right || first != last)
        range += QLatin1Char(':') + cell(right, last);
    return range;
}

StructuredReferences::Result StructuredReferences::spellOut(const QString& formula, const QString& sheet, int column,
                                                            int row) const
{
    Result result;
    QString out;
    out.reserve(formula.size() + 16);
    // The name is tracked in `out` rather than in `formula`, so that it can be truncated away and
    // replaced by the range.
    qsizetype nameStart = -1; // where the name just written began in `out`
    bool spelt = false;
    const qsizetype n = formula.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = formula[i];
        if (c == u'"' || c == u'\'') { // a text, or a sheet's name in quotes: doubled to stand for itself
            qsizetype j = i + 1;
            // A doubled quote is stepped over as a pair. The scan stops at a single closing quote,
            // or runs to the end of the formula when the quote is never closed.
            while (j < n && !(formula[j] == c && (j + 1 >= n || formula[j + 1] != c)))
                j += formula[j] == c ? 2 : 1;
            // min keeps an unclosed text from reading past the formula.
            out += QStringView(formula).mid(i, std::min(j + 1, n) - i);
            i = j + 1;
            // The reset means a quoted sheet name is never taken as the name of a table.
            nameStart = -1;
            continue;
        }
        if (c == u'[') {
            const qsizetype end = closingBracket(formula, i);
            if (end < 0)
                return {Outcome::Unresolved, {}};
            const QStringView inside = QStringView(formula).mid(i + 1, end - i - 1);
            const Table* table = nullptr;
            if (nameStart >= 0) {
                // A name after "!" is one of a sheet or of another workbook.
                if (nameStart > 0 && out.at(nameStart - 1) == u'!')
                    return {Outcome::Unresolved, {}};
                table = tableNamed(QStringView(out).mid(nameStart));
                // "Table1" is taken back out of `out`, so only the range stands where
                // Table1[Amount] was.
                out.truncate(nameStart);
            } else {
                // A bracket with no name in front that holds only an integer names another
                // workbook.
                bool number = false;
                inside.toInt(&number);
                if (number) // [1]Sheet1!A1: another workbook's
                    return {Outcome::Unresolved, {}};
                table = tableAt(sheet, column, row); // within the table, its name may go unsaid
            }
            if (!table)
                return {Outcome::Unresolved, {}};
            const QString range = rangeOf(*table, inside, sheet, row);
            if (range.isEmpty())
                return {Outcome::Unresolved, {}};
            out += range;
            spelt = true;
            nameStart = -1;
            i = end + 1;
            continue;
        }
        // The name starts at its first name character after any other character. In
        // "SUM(Table1[A])" the "(" resets it, so the name begins at "T".
        if (isNameChar(c)) {
            if (nameStart < 0)
                nameStart = out.size();
        } else {
            nameStart = -1;
        }
        out += c;
        ++i;
    }
    // With no reference spelt out, the outcome stays None and the formula empty, even when
    // brackets were seen.
    if (!spelt)
        return result;
    result.outcome = Outcome::SpeltOut;
    result.formula = out;
    return result;
}
