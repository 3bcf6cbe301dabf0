#pragma once

#include <QByteArray>

#include <functional>

// The tokens of a BIFF8 formula (its rgce: the bytes a formula's length
// counts, without the extra data of its constant arrays), read one by one.
namespace FormulaTokens {

struct Token {
    quint8 ptg = 0;      // as written, class bits and all
    quint8 base = 0;     // the id without its class: 0x39 for every tNameX
    qsizetype at = 0;    // of the token's first byte in the formula
    qsizetype size = 0;  // of the whole token
};

// Gives each token to `each` in order; false when a token is of no kind
// known or runs past the formula's end, after the tokens before it.
bool forEach(const QByteArray& formula, const std::function<void(const Token&)>& each);

} // namespace FormulaTokens
