#include "xlsx/PackageSignature.h"

#include "xlsx/WorkbookPart.h"
#include "xlsx/XlsxPackage.h"

#include <QFileInfo>
#include <QXmlStreamReader>

#include <memory>

namespace {

// The content types [Content_Types].xml gives a part: its own (an
// <Override> of its name) and the first its extension has (a <Default>);
// each empty when there is none.
struct ContentTypes {
    QString own;
    QString byExtension;
};

ContentTypes contentTypesOf(const XlsxPackage& package, const QString& part)
{
    ContentTypes found;
    std::unique_ptr<QIODevice> device = package.openPart(QStringLiteral("[Content_Types].xml"));
    if (!device)
        return found;
    const QString name = QLatin1Char('/') + part;
    QXmlStreamReader xml(device.get());
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("Override") && found.own.isEmpty()
            && a.value(QLatin1String("PartName")) == name) {
            found.own = a.value(QLatin1String("ContentType")).toString();
        } else if (xml.name() == QLatin1String("Default") && found.byExtension.isEmpty()) {
            const QStringView extension = a.value(QLatin1String("Extension"));
            if (!extension.isEmpty() && name.size() > extension.size() && name.endsWith(extension)
                && name.at(name.size() - extension.size() - 1) == QLatin1Char('.'))
                found.byExtension = a.value(QLatin1String("ContentType")).toString();
        }
    }
    return found;
}

} // namespace

QString PackageSignature(const XlsxPackage& package, const QString& fileName)
{
    if (!package.isOpen())
        return {};
    const XlsxPackage::Relationship main = package.relationship(QString(), QStringLiteral("officeDocument"));
    if (main.target.isEmpty())
        return {};
    const ContentTypes types = contentTypesOf(package, main.target);
    if (types.own.isEmpty() && types.byExtension.isEmpty())
        return {};
    return QStringList{QFileInfo(fileName).suffix().toLower(), main.typeUri, types.own, types.byExtension,
                       package.workbook().fileVersion}
        .join(QLatin1Char('\n'));
}
