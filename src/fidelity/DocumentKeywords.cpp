/*
 * Replaces the document's keyword list with a single entry holding the package's keyword text,
 * trimmed, so that the .xls export writes it unsplit.
 */
#include "fidelity/DocumentKeywords.h"

#include "fidelity/UnoConversions.h"

#include <com/sun/star/document/XDocumentProperties.hpp>
#include <com/sun/star/document/XDocumentPropertiesSupplier.hpp>

using namespace com::sun::star;
using uno::Reference;
using uno::UNO_QUERY;

void KeepKeywordsAsWritten(const Reference<lang::XComponent>& doc, const QString& keywords)
{
    Reference<document::XDocumentPropertiesSupplier> supplier(doc, UNO_QUERY);
    if (!supplier.is())
        return;
    const Reference<document::XDocumentProperties> properties = supplier->getDocumentProperties();
    if (!properties.is())
        return;
    const rtl::OUString text = toOU(keywords.trimmed());
    const uno::Sequence<rtl::OUString> held = properties->getKeywords();
    // The keywords already form one matching entry, so nothing is set.
    if (held.getLength() == 1 && held[0] == text)
        return;
    // Empty text clears the list instead of storing one empty keyword.
    properties->setKeywords(text.isEmpty() ? uno::Sequence<rtl::OUString>() : uno::Sequence<rtl::OUString>(&text, 1));
}
