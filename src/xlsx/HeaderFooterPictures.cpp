/*
 * Reads the pictures of a sheet's header and footer from its VML drawing. The sheet's
 * relationships give the drawing part, and the drawing's own relationships map image ids to image
 * parts. One stream over the drawing builds a picture for each v:shape from its style, v:imagedata
 * and o:lock. On the shape's end tag it loads the image part and keeps the picture only if that
 * image is non-empty and within MostImageBytes. The whole flag stays false until the drawing opens
 * and falls back to false on any dropped shape or XML error.
 */
#include "xlsx/HeaderFooterPictures.h"

#include "xlsx/XlsxPackage.h"

#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

const QLatin1String VmlNamespace("urn:schemas-microsoft-com:vml");
const QLatin1String OfficeNamespace("urn:schemas-microsoft-com:office:office");

// A length of a VML style ("24pt", "0.5in", "32px", "32"), in points; 0
// when it is none of these.
double points(const QString& style, const QString& property)
{
    // Matches a number with an optional unit, such as "0.5in" or "32". A minus sign, an exponent
    // or an unlisted unit is no match and gives 0.
    static const QRegularExpression length(QStringLiteral("^\\s*([0-9]*\\.?[0-9]+)\\s*(pt|px|in|cm|mm|pc)?\\s*$"),
                                           QRegularExpression::CaseInsensitiveOption);
    for (const QString& declaration : style.split(QLatin1Char(';'))) {
        const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
        // The first declaration of that property decides, and its name is compared without case.
        if (colon < 0 || declaration.left(colon).trimmed().compare(property, Qt::CaseInsensitive) != 0)
            continue;
        const QRegularExpressionMatch m = length.match(declaration.mid(colon + 1));
        if (!m.hasMatch())
            return 0;
        const double value = m.captured(1).toDouble();
        const QString unit = m.captured(2).toLower();
        // Factors to points. px and a bare number both count 0.75, so "32px" is 24pt and "0.5in"
        // is 36pt.
        static const QHash<QString, double> perUnit{{QStringLiteral("pt"), 1.0},   {QStringLiteral("px"), 0.75},
                                                    {QString(), 0.75},             {QStringLiteral("in"), 72.0},
                                                    {QStringLiteral("cm"), 72 / 2.54}, {QStringLiteral("mm"), 72 / 25.4},
                                                    {QStringLiteral("pc"), 12.0}};
        return value * perUnit.value(unit);
    }
    return 0;
}

std::optional<bool> truth(const QXmlStreamAttributes& attributes, const char* name)
{
    const QStringView v = attributes.value(QLatin1String(name));
    // An absent or empty attribute is unsaid, not false. Any value other than t, true or 1 is
    // false, so "f" gives false.
    if (v.isEmpty())
        return std::nullopt;
    return v == QLatin1String("t") || v == QLatin1String("true") || v == QLatin1String("1");
}

} // namespace

QList<HeaderFooterPicture> ReadHeaderFooterPictures(const XlsxPackage& package, const QString& sheetPart,
                                                    const QString& drawing, bool* whole)
{
    QList<HeaderFooterPicture> out;
    bool complete = false;
    // Every return goes through finish, so whole is set on each path.
    const auto finish = [&]() {
        if (whole)
            *whole = complete;
        return out;
    };
    QString part;
    for (const XlsxPackage::Relationship& r : package.relationships(sheetPart))
        if (r.id == drawing)
            part = r.target;
    std::unique_ptr<QIODevice> device = part.isEmpty() ? nullptr : package.openPart(part);
    if (!device)
        return finish();
    QHash<QString, QString> images; // the drawing's relationships to its images
    for (const XlsxPackage::Relationship& r : package.relationships(part))
        images.insert(r.id, r.target);

    // From here on, only an unreadable or oversized shape, or an XML error, makes the read
    // incomplete; a missing drawing left it false.
    complete = true;
    QXmlStreamReader xml(device.get());
    std::optional<HeaderFooterPicture> shape;
    QString imageId;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.namespaceUri() == VmlNamespace && xml.name() == QLatin1String("shape")) {
            const QXmlStreamAttributes a = xml.attributes();
            // Each v:shape start replaces any shape being built and clears the image id, so a
            // shape without v:imagedata finds no image and is dropped.
            shape.emplace();
            shape->place = a.value(QLatin1String("id")).toString();
            const QString style = a.value(QLatin1String("style")).toString();
            shape->width = points(style, QStringLiteral("width"));
            shape->height = points(style, QStringLiteral("height"));
            imageId.clear();
        } else if (shape && xml.isStartElement() && xml.namespaceUri() == VmlNamespace
                   && xml.name() == QLatin1String("imagedata")) {
            for (const QXmlStreamAttribute& a : xml.attributes())
                if (a.namespaceUri() == OfficeNamespace && a.name() == QLatin1String("relid"))
                    imageId = a.value().toString();
                else if (a.namespaceUri() == OfficeNamespace && a.name() == QLatin1String("title"))
                    shape->title = a.value().toString();
        } else if (shape && xml.isStartElement() && xml.namespaceUri() == OfficeNamespace
                   && xml.name() == QLatin1String("lock")) {
            shape->lockAspectRatio = truth(xml.attributes(), "aspectratio");
            shape->lockRotation = truth(xml.attributes(), "rotation");
        } else if (shape && xml.isEndElement() && xml.namespaceUri() == VmlNamespace
                   && xml.name() == QLatin1String("shape")) {
            const QString image = images.value(imageId);
            std::unique_ptr<QIODevice> data = image.isEmpty() ? nullptr : package.openPart(image);
            // Reading in 64 KiB blocks stops once the size passes MostImageBytes. An oversized
            // image is read at most one block past the limit before it is dropped below.
            while (data && shape->image.size() <= MostImageBytes) {
                const QByteArray more = data->read(1 << 16);
                if (more.isEmpty())
                    break;
                shape->image += more;
            }
            if (shape->image.isEmpty() || shape->image.size() > MostImageBytes) {
                complete = false;
            } else {
                out.append(*shape);
            }
            shape.reset();
        }
    }
    if (xml.hasError())
        complete = false;
    return finish();
}
