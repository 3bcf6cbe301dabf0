#include "fidelity/FontSubstitutes.h"

#include "fidelity/UnoConversions.h"

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/uno/Exception.hpp>
#include <com/sun/star/uno/Sequence.hxx>

using namespace com::sun::star;
using uno::Reference;
using uno::UNO_QUERY;
using uno::UNO_QUERY_THROW;

FontSubstitutes::FontSubstitutes(const Reference<uno::XComponentContext>& context) : m_context(context) {}

QString FontSubstitutes::SearchName(const QString& font)
{
    QString out;
    for (QChar c : font.trimmed()) {
        ushort u = c.unicode();
        if (u >= 0xFF01 && u <= 0xFF5E) // full-width forms of ASCII
            u -= 0xFF00 - 0x20;
        if (u > 0x7F)
            return {};
        if (u >= 'A' && u <= 'Z')
            u += 'a' - 'A';
        if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == ';' || u == '(' || u == ')')
            out += QChar(u);
    }
    return out;
}

QString FontSubstitutes::writtenFor(const QString& font)
{
    const QString key = SearchName(font);
    // The office's own symbol font is never given another's name.
    if (key.isEmpty() || key == QLatin1String("opensymbol") || key == QLatin1String("starsymbol"))
        return {};
    // The first that is not the font's own name.
    auto firstOf = [&font](const QStringList& list) {
        for (const QString& candidate : list)
            if (candidate != font)
                return candidate;
        return QString();
    };
    if (const auto known = m_substitutions.constFind(key); known != m_substitutions.constEnd())
        return firstOf(*known);
    if (!m_tried) {
        m_tried = true;
        try {
            Reference<lang::XMultiServiceFactory> provider(
                m_context->getServiceManager()->createInstanceWithContext(
                    rtl::OUString("com.sun.star.configuration.ConfigurationProvider"), m_context),
                UNO_QUERY_THROW);
            beans::NamedValue path(rtl::OUString("nodepath"),
                                   uno::Any(rtl::OUString("/org.openoffice.VCL/FontSubstitutions/en")));
            const uno::Any arguments(path);
            m_table.set(provider->createInstanceWithArguments(
                            rtl::OUString("com.sun.star.configuration.ConfigurationAccess"),
                            uno::Sequence<uno::Any>(&arguments, 1)),
                        UNO_QUERY);
        } catch (const uno::Exception& e) {
            qWarning("The office's table of font substitutions could not be read: %s", qPrintable(toQ(e.Message)));
        }
    }
    QStringList substitutions;
    if (m_table.is()) {
        try {
            const rtl::OUString name = toOU(key);
            Reference<container::XNameAccess> entry;
            if (m_table->hasByName(name) && (m_table->getByName(name) >>= entry) && entry.is()) {
                rtl::OUString list;
                entry->getByName(rtl::OUString("SubstFontsMS")) >>= list;
                substitutions = toQ(list).split(QLatin1Char(';'), Qt::SkipEmptyParts);
            }
        } catch (const uno::Exception& e) {
            qWarning("The office's font substitution for %s could not be read: %s", qPrintable(font),
                     qPrintable(toQ(e.Message)));
        }
    }
    m_substitutions.insert(key, substitutions);
    return firstOf(substitutions);
}
