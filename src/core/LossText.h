#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <vector>

// The sentence that names a loss, kept as the code says it: its English
// text with "%1", "%2" … and what fills them, in the order QString::arg
// fills them. Reports and printed lines say it in English; the window says
// it in the user's language where the catalogue has the sentence (context
// "Losses"). What fills a sentence is plain text (a sheet's name, a count)
// or a phrase of the catalogue ("hidden gridlines"), or a list of either,
// said with ", " between them. A sentence made of plain text (the line of a
// version that had no catalogue, an office's own message) is said as it is.
class LossText {
public:
    LossText() = default;
    // A sentence of the catalogue, its source marked where it is written:
    // LossText(QT_TRANSLATE_NOOP("Losses", "...")).
    explicit LossText(const char* source);
    // Plain text, the same in every language (made so on purpose, so that
    // no sentence escapes the catalogue unseen).
    explicit LossText(const QString& plain);

    LossText& arg(const QString& value);
    LossText& arg(qlonglong number);
    LossText& arg(int number) { return arg(qlonglong(number)); }
    LossText& arg(const LossText& phrase);
    LossText& arg(const QList<LossText>& phrases);
    // Several values at once, as QString::arg takes them.
    template <typename First, typename Second, typename... Rest>
    LossText& arg(const First& first, const Second& second, const Rest&... rest)
    {
        arg(first);
        return arg(second, rest...);
    }

    // In English, as reports and scripts read it.
    QString toString() const { return said(false); }
    // In the user's language where the catalogue holds the sentence and
    // its phrases, otherwise in English.
    QString translated() const { return said(true); }
    QString said(bool translated) const;
    bool isEmpty() const { return m_source.isEmpty() && m_plain.isEmpty(); }

    bool operator==(const LossText& other) const;

private:
    QByteArray m_source;
    QString m_plain;
    std::vector<std::vector<LossText>> m_arguments;
};
