#include "core/LossText.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>

LossText::LossText(const char* source)
    : m_source(source)
{
}

LossText::LossText(const QString& plain)
    : m_plain(plain)
{
}

LossText& LossText::arg(const QString& value)
{
    m_arguments.push_back({LossText(value)});
    return *this;
}

LossText& LossText::arg(qlonglong number)
{
    return arg(QString::number(number));
}

LossText& LossText::arg(const LossText& phrase)
{
    m_arguments.push_back({phrase});
    return *this;
}

LossText& LossText::arg(const QList<LossText>& phrases)
{
    m_arguments.emplace_back(phrases.begin(), phrases.end());
    return *this;
}

bool LossText::operator==(const LossText& other) const
{
    return m_source == other.m_source && m_plain == other.m_plain && m_arguments == other.m_arguments;
}

// As QString::arg with all the values at once: the lowest "%n" of the
// text takes the first value, the next lowest the second, and so on; a
// value is never searched for markers itself (a path may hold "%2").
QString LossText::said(bool translated) const
{
    const QString text = m_source.isEmpty() ? m_plain
                         : translated       ? QCoreApplication::translate("Losses", m_source.constData())
                                            : QString::fromUtf8(m_source);
    if (m_arguments.empty())
        return text;
    // Each marker: where it stands, how long it is, its number.
    struct Marker {
        qsizetype at, length;
        int number;
    };
    QList<Marker> markers;
    QList<int> numbers;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('%') || !text.at(i + 1).isDigit())
            continue;
        int number = text.at(i + 1).digitValue();
        qsizetype length = 2;
        if (i + 2 < text.size() && text.at(i + 2).isDigit()) {
            number = number * 10 + text.at(i + 2).digitValue();
            length = 3;
        }
        if (number == 0)
            continue;
        markers << Marker{i, length, number};
        if (!numbers.contains(number))
            numbers << number;
        i += length - 1;
    }
    std::sort(numbers.begin(), numbers.end());
    QString out;
    qsizetype from = 0;
    for (const Marker& m : std::as_const(markers)) {
        const qsizetype which = numbers.indexOf(m.number);
        if (which >= qsizetype(m_arguments.size()))
            continue; // more markers than values: it stays as it is
        QStringList parts;
        for (const LossText& part : m_arguments.at(size_t(which)))
            parts << part.said(translated);
        out += QStringView(text).mid(from, m.at - from);
        out += parts.join(QStringLiteral(", "));
        from = m.at + m.length;
    }
    out += QStringView(text).mid(from);
    return out;
}
