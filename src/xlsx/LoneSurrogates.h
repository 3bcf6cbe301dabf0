#pragma once

#include <QString>

// UTF-16 text may hold a surrogate without its partner (an .xlsx can write
// one as "_xD801_"). No character stands behind it, and the office's binary
// export dies on it, so it is replaced by U+FFFD before the text is stored.

// Calls `f(index)` for each lone surrogate among the `size` units at `text`.
template <class Unit, class F>
void ForEachLoneSurrogate(const Unit* text, qsizetype size, F&& f)
{
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = char16_t(text[i]);
        if (u < 0xD800 || u > 0xDFFF)
            continue;
        if (u <= 0xDBFF && i + 1 < size && char16_t(text[i + 1]) >= 0xDC00 && char16_t(text[i + 1]) <= 0xDFFF) {
            ++i; // a proper pair
            continue;
        }
        f(i);
    }
}

template <class Unit>
bool HasLoneSurrogate(const Unit* text, qsizetype size)
{
    bool found = false;
    ForEachLoneSurrogate(text, size, [&](qsizetype) { found = true; });
    return found;
}

// The text with every lone surrogate replaced by U+FFFD.
inline QString WithoutLoneSurrogates(QString text)
{
    if (!HasLoneSurrogate(reinterpret_cast<const char16_t*>(text.utf16()), text.size()))
        return text; // shared still: most texts have none
    QChar* units = text.data();
    ForEachLoneSurrogate(reinterpret_cast<const char16_t*>(text.utf16()), text.size(),
                         [&](qsizetype i) { units[i] = QChar(0xFFFD); });
    return text;
}
