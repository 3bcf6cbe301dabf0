/*
 * Reads a few document properties from the package's core and extended property parts. partOf
 * finds each part by its relationship type: it tries the first type, then the second, then a usual
 * path. readTopLevel then streams that part once and copies the text of chosen direct children of
 * its root, by local name, into the summary's strings.
 */
#include "xlsx/DocumentProperties.h"

#include "xlsx/XlsxPackage.h"

#include <QHash>
#include <QXmlStreamReader>

namespace {

// The texts of the part's top-level elements of those local names.
void readTopLevel(const XlsxPackage& package, const QString& part, const QHash<QString, QString*>& wanted)
{
    if (part.isEmpty())
        return;
    const std::unique_ptr<QIODevice> device = package.openPart(part);
    if (!device)
        return;
    QXmlStreamReader xml(device.get());
    int depth = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            // Depth 2 is a direct child of the root. readElementText leaves the reader on that
            // element's end tag, which the loop then never sees, so depth is lowered here instead.
            if (depth == 2)
                if (QString* target = wanted.value(xml.name().toString())) {
                    *target = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                    --depth;
                }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
}

QString partOf(const XlsxPackage& package, const QString& transitionalType, const QString& strictType,
               const QString& usual)
{
    QString part = package.relationship(QString(), transitionalType).target;
    if (part.isEmpty())
        part = package.relationship(QString(), strictType).target;
    // The usual path is used only when no relationship names a part and that path exists in the
    // package.
    if (part.isEmpty() && package.hasPart(usual))
        part = usual;
    return part;
}

} // namespace

DocumentSummary ReadDocumentProperties(const XlsxPackage& package, QString* keywords)
{
    DocumentSummary summary;
    if (!package.isOpen())
        return summary;
    // The keywords are read into a local, so the call is the same whether or not a target is
    // given.
    QString words;
    readTopLevel(package,
                 partOf(package, QStringLiteral("core-properties"), QStringLiteral("core-properties"),
                        QStringLiteral("docProps/core.xml")),
                 {{QStringLiteral("category"), &summary.category}, {QStringLiteral("keywords"), &words}});
    if (keywords)
        *keywords = words;
    readTopLevel(package,
                 partOf(package, QStringLiteral("extended-properties"), QStringLiteral("extendedProperties"),
                        QStringLiteral("docProps/app.xml")),
                 {{QStringLiteral("Manager"), &summary.manager}, {QStringLiteral("Company"), &summary.company}});
    return summary;
}
