/*
 * Finds the function names that a formula calls, and gathers them for each sheet's conditional
 * formats as the office document holds them. FunctionsCalled() scans one formula's text.
 * ConditionFunctionCalls() reads every plain condition entry of each sheet through UNO and feeds
 * it the formulas that the export writes. The result has one list per sheet, in the order of
 * `sheets`, and is empty for sheets without conditions.
 */
#include "fidelity/ConditionFunctionCalls.h"

#include "fidelity/UnoConversions.h"

#include <com/sun/star/beans/XPropertySet.hpp>

#include <cstring>
#include <com/sun/star/sheet/ConditionEntryType.hpp>
#include <com/sun/star/sheet/ConditionFormatOperator.hpp>
#include <com/sun/star/sheet/XConditionEntry.hpp>
#include <com/sun/star/sheet/XConditionalFormat.hpp>
#include <com/sun/star/sheet/XConditionalFormats.hpp>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY;

QStringList FunctionsCalled(const QString& formula)
{
    static const QString AddInPrefix = QStringLiteral("COM.SUN.STAR.SHEET.ADDIN.ANALYSIS.GET");
    QStringList out;
    const qsizetype n = formula.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = formula.at(i);
        // Text inside double or single quotes (strings, sheet names) is skipped, so a word in it
        // is never taken for a call.
        if (c == u'"' || c == u'\'') {
            // To the closing quote; a doubled quote stands for itself.
            ++i;
            while (i < n) {
                // In a doubled quote, the first of the pair is not a close. For example, in "a""b"
                // the scan steps over "" as a pair and stops at the last quote.
                if (formula.at(i) == c && (i + 1 >= n || formula.at(i + 1) != c))
                    break;
                i += formula.at(i) == c ? 2 : 1;
            }
            // Steps past the closing quote; an unclosed quote runs to the end of the formula.
            ++i;
            continue;
        }
        if (c.isLetter() || c == u'_') {
            const qsizetype start = i;
            // Dots are part of the name, so an add-in name is read whole. A name without a
            // following "(", such as the reference A1, is not a call.
            while (i < n && (formula.at(i).isLetterOrNumber() || formula.at(i) == u'_' || formula.at(i) == u'.'))
                ++i;
            qsizetype after = i;
            while (after < n && formula.at(after).isSpace())
                ++after;
            if (after < n && formula.at(after) == u'(') {
                QString name = formula.mid(start, i - start).toUpper();
                // Add-in calls are stripped of their prefix after upper-casing. For example,
                // com.sun.star.sheet.addin.Analysis.getEdate( yields "EDATE".
                if (name.startsWith(AddInPrefix))
                    name = name.mid(AddInPrefix.size());
                out << name;
            }
            continue;
        }
        ++i;
    }
    return out;
}

QList<QStringList> ConditionFunctionCalls(const DocumentSheets& sheets,
                                          const std::vector<const SheetFeatures*>& features)
{
    QList<QStringList> out;
    for (size_t index = 0; index < sheets.size(); ++index) {
        QStringList calls;
        // Sheets past the end of `features` have no features, and the office is asked about them
        // all the same.
        const SheetFeatures* f = index < features.size() ? features[index] : nullptr;
        Reference<beans::XPropertySet> sheetProps;
        if (!f || f->conditionalFormats) // a part without any: the office holds none either
            sheetProps.set(sheets[index], UNO_QUERY);
        Reference<sheet::XConditionalFormats> formats(
            sheetProps.is() ? sheetProps->getPropertyValue("ConditionalFormats") : uno::Any(), UNO_QUERY);
        if (formats.is() && formats->getLength() > 0) {
            for (const Reference<sheet::XConditionalFormat>& format : formats->getConditionalFormats()) {
                for (sal_Int32 i = 0; format.is() && i < format->getCount(); ++i) {
                    Reference<sheet::XConditionEntry> typed(format->getByIndex(i), UNO_QUERY);
                    Reference<beans::XPropertySet> entry(typed, UNO_QUERY);
                    // Only plain condition entries are read; other entry types are skipped.
                    if (!typed.is() || !entry.is() || typed->getType() != sheet::ConditionEntryType::CONDITION)
                        continue;
                    // The export writes the second formula of a range's bounds alone.
                    sal_Int32 op = sheet::ConditionFormatOperator::EQUAL;
                    // If the operator cannot be read as an integer, it stays EQUAL, so only
                    // Formula1 is read.
                    entry->getPropertyValue("Operator") >>= op;
                    const bool bounds = op == sheet::ConditionFormatOperator::BETWEEN
                        || op == sheet::ConditionFormatOperator::NOT_BETWEEN;
                    for (const char* property : {"Formula1", "Formula2"}) {
                        if (!bounds && std::strcmp(property, "Formula2") == 0)
                            continue;
                        rtl::OUString text;
                        entry->getPropertyValue(rtl::OUString::createFromAscii(property)) >>= text;
                        calls += FunctionsCalled(toQ(text));
                    }
                }
            }
        }
        out << calls;
    }
    return out;
}
