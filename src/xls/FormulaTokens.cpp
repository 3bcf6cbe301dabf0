#include "xls/FormulaTokens.h"

#include "xls/BiffIds.h"
#include "xls/LittleEndian.h"

namespace FormulaTokens {

namespace {

// The size of a token of fixed size by its base id; 0 for those of
// variable size or no known kind.
qsizetype fixedSize(quint8 base)
{
    using namespace Biff::Ptg;
    if (base >= 0x03 && base <= 0x16) // operators, parentheses, a missing argument
        return 1;
    switch (base) {
    case Exp: case Tbl: return 5;
    case Err: case Bool: return 2;
    case Int: return 3;
    case Num: return 9;
    case Array: return 8;
    case Func: return 3;
    case FuncVar: return 4;
    case Name: return 5;
    case Ref: case RefErr: case RefN: return 5;
    case Area: case AreaErr: case AreaN: return 9;
    case MemArea: case MemErr: case MemNoMem: return 7;
    case MemFunc: return 3;
    case NameX: case Ref3d: case RefErr3d: return 7;
    case Area3d: case AreaErr3d: return 11;
    default: return 0;
    }
}

} // namespace

bool forEach(const QByteArray& formula, const std::function<void(const Token&)>& each)
{
    using namespace Biff::Ptg;
    qsizetype at = 0;
    while (at < formula.size()) {
        const quint8 ptg = quint8(formula.at(at));
        // Operands of the reference, value and array classes share a base id.
        const quint8 base = ptg >= 0x20 && ptg < 0x80 ? quint8((ptg & 0x1F) | 0x20) : ptg;
        qsizetype size = fixedSize(base);
        if (ptg == Str) {
            if (at + 3 > formula.size())
                return false;
            const quint8 chars = quint8(formula.at(at + 1));
            size = 3 + qsizetype(chars) * ((formula.at(at + 2) & 0x01) ? 2 : 1);
        } else if (ptg == Attr) {
            if (at + 4 > formula.size())
                return false;
            size = 4;
            if (formula.at(at + 1) & AttrChoose)
                size += 2 * (qsizetype(u16At(formula, at + 2)) + 1);
        }
        if (size == 0 || at + size > formula.size())
            return false;
        each({ptg, base, at, size});
        at += size;
    }
    return true;
}

} // namespace FormulaTokens
