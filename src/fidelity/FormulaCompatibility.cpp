#include "fidelity/FormulaCompatibility.h"

#include "xls/XlsGrid.h"

#include <QList>
#include <QSet>

namespace {

// The functions Excel 2007 added whose names the package writes without a
// prefix; those added later carry "_xlfn.".
const QSet<QString>& excel2007Functions()
{
    static const QSet<QString> names{
        QStringLiteral("IFERROR"),       QStringLiteral("SUMIFS"),         QStringLiteral("COUNTIFS"),
        QStringLiteral("AVERAGEIF"),     QStringLiteral("AVERAGEIFS"),     QStringLiteral("CUBEKPIMEMBER"),
        QStringLiteral("CUBEMEMBER"),    QStringLiteral("CUBEMEMBERPROPERTY"), QStringLiteral("CUBERANKEDMEMBER"),
        QStringLiteral("CUBESET"),       QStringLiteral("CUBESETCOUNT"),   QStringLiteral("CUBEVALUE"),
    };
    return names;
}

constexpr int SheetRows = 1048576, SheetColumns = 16384;

// A column's number (1-based) from its letters; 0 for more than three.
int columnNumber(QStringView letters)
{
    if (letters.isEmpty() || letters.size() > 3)
        return 0;
    int n = 0;
    for (QChar c : letters)
        n = n * 26 + (c.toUpper().unicode() - 'A' + 1);
    return n;
}

bool isLetter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isNameChar(QChar c)
{
    return isLetter(c) || isDigit(c) || c == QLatin1Char('_') || c == QLatin1Char('.') || c == QLatin1Char('$')
        || c == QLatin1Char('\\') || c.unicode() > 0x7F;
}

// A cell (A1, $B$2) as its column and row, both 1-based; false for a name
// that is no cell of a sheet of today's size.
bool cellOf(QStringView word, int& column, int& row)
{
    qsizetype i = 0;
    if (i < word.size() && word[i] == QLatin1Char('$'))
        ++i;
    const qsizetype lettersAt = i;
    while (i < word.size() && isLetter(word[i]))
        ++i;
    const QStringView letters = word.mid(lettersAt, i - lettersAt);
    if (i < word.size() && word[i] == QLatin1Char('$'))
        ++i;
    const qsizetype digitsAt = i;
    while (i < word.size() && isDigit(word[i]))
        ++i;
    if (i != word.size() || digitsAt == i || letters.isEmpty())
        return false;
    bool ok = false;
    const qint64 r = word.mid(digitsAt).toLongLong(&ok);
    column = columnNumber(letters);
    row = int(std::min<qint64>(r, SheetRows + 1));
    return ok && column >= 1 && column <= SheetColumns && r >= 1 && r <= SheetRows;
}

// A whole column's letters ($A, XFD) as its number; 0 when it is none.
int columnOf(QStringView word)
{
    if (word.startsWith(QLatin1Char('$')))
        word = word.mid(1);
    for (QChar c : word)
        if (!isLetter(c))
            return 0;
    const int n = columnNumber(word);
    return n <= SheetColumns ? n : 0;
}

// A whole row's number ($5, 70000); 0 when it is none.
int rowOf(QStringView word)
{
    if (word.startsWith(QLatin1Char('$')))
        word = word.mid(1);
    bool ok = false;
    const int n = word.toInt(&ok);
    return ok && n >= 1 && n <= SheetRows ? n : 0;
}

} // namespace

FormulaCompatibility FormulaCompatibility::of(const QString& formula)
{
    FormulaCompatibility found;
    found.tooLong = formula.size() + 1 > LongestText; // the "=" counts
    struct Frame {
        bool function = false;
        int arguments = 0;
        bool empty = true; // nothing between its parentheses yet
    };
    QList<Frame> frames;
    int functions = 0; // function frames open
    int braces = 0;    // within an array constant
    const qsizetype n = formula.size();
    // Whether a range's colon came right before the word read, for whole
    // columns and rows (A:C, 1:3).
    bool afterColon = false;
    auto see = [&](QStringView word, bool beforeColon) {
        int column = 0, row = 0;
        if (cellOf(word, column, row)) {
            found.beyondGrid = found.beyondGrid || column > XlsGrid::Columns || row > XlsGrid::Rows;
        } else if (beforeColon || afterColon) {
            const int c = columnOf(word), r = rowOf(word);
            found.beyondGrid = found.beyondGrid || c > XlsGrid::Columns || r > XlsGrid::Rows;
        }
    };
    for (qsizetype i = 0; i < n;) {
        const QChar c = formula.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) { // a string, a quoted sheet name
            for (++i; i < n; ++i)
                if (formula.at(i) == c) {
                    if (i + 1 < n && formula.at(i + 1) == c)
                        ++i; // doubled: one of it
                    else
                        break;
                }
            ++i;
            afterColon = false;
            continue;
        }
        if (c == QLatin1Char('[')) { // a table's columns, an external book: nested brackets
            int depth = 0;
            for (; i < n; ++i) {
                if (formula.at(i) == QLatin1Char('\'') && i + 1 < n) {
                    ++i; // an escaped character
                    continue;
                }
                if (formula.at(i) == QLatin1Char('['))
                    ++depth;
                else if (formula.at(i) == QLatin1Char(']') && --depth == 0)
                    break;
            }
            ++i;
            continue;
        }
        if (c == QLatin1Char('#')) { // an error literal
            while (i < n && (isNameChar(formula.at(i)) || formula.at(i) == QLatin1Char('#')
                             || formula.at(i) == QLatin1Char('/') || formula.at(i) == QLatin1Char('!')
                             || formula.at(i) == QLatin1Char('?')))
                ++i;
            continue;
        }
        if (isNameChar(c)) {
            const qsizetype start = i;
            if (isDigit(c)) { // a number, or a whole row
                while (i < n && (isDigit(formula.at(i)) || formula.at(i) == QLatin1Char('.')))
                    ++i;
                if (i < n && (formula.at(i) == QLatin1Char('E') || formula.at(i) == QLatin1Char('e'))
                    && i + 1 < n && (isDigit(formula.at(i + 1)) || formula.at(i + 1) == QLatin1Char('+')
                                     || formula.at(i + 1) == QLatin1Char('-'))) {
                    i += 2;
                    while (i < n && isDigit(formula.at(i)))
                        ++i;
                }
            } else {
                while (i < n && isNameChar(formula.at(i)))
                    ++i;
            }
            const QStringView word = QStringView(formula).mid(start, i - start);
            if (!frames.isEmpty())
                frames.last().empty = false;
            if (i < n && formula.at(i) == QLatin1Char('(')) { // a function's call
                QString name = word.toString().toUpper();
                const bool prefixed = name.startsWith(QLatin1String("_XLFN."));
                while (name.startsWith(QLatin1String("_XLFN.")) || name.startsWith(QLatin1String("_XLWS.")))
                    name = name.mid(6);
                if (found.newerFunction.isEmpty() && (prefixed || excel2007Functions().contains(name)))
                    found.newerFunction = name;
                frames << Frame{true, 0, true};
                found.nesting = std::max(found.nesting, ++functions);
                ++i;
                afterColon = false;
                continue;
            }
            if (i < n && formula.at(i) == QLatin1Char('!')) { // a sheet's name
                ++i;
                afterColon = false;
                continue;
            }
            const bool beforeColon = i < n && formula.at(i) == QLatin1Char(':');
            see(word, beforeColon);
            afterColon = false;
            continue;
        }
        afterColon = c == QLatin1Char(':');
        if (c == QLatin1Char('{')) {
            ++braces;
        } else if (c == QLatin1Char('}')) {
            braces = std::max(0, braces - 1);
        } else if (c == QLatin1Char('(')) {
            if (!frames.isEmpty())
                frames.last().empty = false;
            frames << Frame{false, 0, true};
        } else if (c == QLatin1Char(')')) {
            if (!frames.isEmpty()) {
                const Frame f = frames.takeLast();
                if (f.function) {
                    found.arguments = std::max(found.arguments, f.empty ? 0 : f.arguments + 1);
                    --functions;
                }
            }
        } else if ((c == QLatin1Char(',') || c == QLatin1Char(';')) && braces == 0 && !frames.isEmpty()) {
            ++frames.last().arguments;
        } else if (!frames.isEmpty() && !c.isSpace()) {
            frames.last().empty = false;
        }
        ++i;
    }
    return found;
}
