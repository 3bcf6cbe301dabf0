#include "xls/XlsHeaderFooterPictures.h"

#include "xls/BiffIds.h"
#include "xls/BiffRecords.h"
#include "xls/LittleEndian.h"
#include "xls/OfficeArtIds.h"
#include "xls/RecordInsertion.h"
#include "xls/XlsFile.h"

#include <QCryptographicHash>
#include <QHash>
#include <QStringList>

namespace {

using Picture = XlsHeaderFooterPictures::Picture;

enum class Format { None, Png, Jpeg };

Format formatOf(const QByteArray& image)
{
    if (image.startsWith("\x89PNG\r\n\x1a\n"))
        return Format::Png;
    if (image.startsWith("\xFF\xD8\xFF"))
        return Format::Jpeg;
    return Format::None;
}

using Biff::HfPicture, Biff::Bof, Biff::Eof, Biff::ChartSubstream;
using namespace OfficeArt;
constexpr int ShapesPerCluster = 1024;

// The globals' records that come after the header and footer pictures'
// drawing group: the other drawings' group, the shared strings and what
// follows them.
bool followsGlobalPictures(quint16 type)
{
    switch (type) {
    case Biff::MsoDrawingGroup:
    case Biff::Sst:
    case Biff::ExtSst:
    case Biff::WebPub:
    case Biff::WOpt:
    case Biff::BookExt:
    case Biff::CrErr:
    case Biff::FeatHdr:
    case Biff::DConn:
    case Biff::Compat12:
    case Biff::Theme:
    case Biff::GuidTypeLib:
    case Biff::CompressPictures:
    case Eof:
        return true;
    default:
        return false;
    }
}

// A worksheet's records that come after its header and footer pictures:
// everything from its notes on (the drawings and cells come before).
bool followsSheetPictures(quint16 type)
{
    return type == Biff::Note || type == Biff::SxView || type == Biff::DCon
        || type == Biff::Window2 || type == Eof;
}

// A chart sheet's records from its page setup on, which its pictures precede.
bool beginsChartPageSetup(quint16 type)
{
    return IsPageSetupRecord(type) || type == Biff::PrintSize || type == Eof;
}

QByteArray numbers(std::initializer_list<quint32> values)
{
    QByteArray out(qsizetype(values.size()) * 4, '\0');
    qsizetype at = 0;
    for (quint32 v : values) {
        put32(out, at, v);
        at += 4;
    }
    return out;
}

// An OfficeArt record: version, instance, type and length, then its body.
QByteArray artRecord(quint16 type, int version, int instance, const QByteArray& body)
{
    QByteArray r(8, '\0');
    put16(r, 0, quint16((instance << 4) | version));
    put16(r, 2, type);
    put32(r, 4, quint32(body.size()));
    return r + body;
}

QByteArray artContainer(quint16 type, const QByteArray& children, int instance = 0)
{
    return artRecord(type, ContainerVersion, instance, children);
}

// Characters of a complex property: UTF-16, ended by a zero.
QByteArray wideText(const QString& text)
{
    QByteArray out;
    for (QChar c : text)
        out.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return out.append(2, '\0');
}

// One picture of the blip store, however many places show it.
struct Blip {
    Format format = Format::Png;
    QByteArray data;
    QByteArray uid; // MD4 of the image, as the format names blips
    int references = 0;
};

QByteArray blipRecord(const Blip& b)
{
    const bool png = b.format == Format::Png;
    return artRecord(png ? BlipPng : BlipJpeg, 0, png ? 0x6E0 : 0x46A, b.uid + QByteArray(1, char(0xFF)) + b.data);
}

// A blip store entry (FBSE) holding its blip.
QByteArray storeEntry(const Blip& b)
{
    const QByteArray blip = blipRecord(b);
    const quint8 kind = b.format == Format::Png ? 6 : 5; // msoblipPNG, msoblipJPEG
    QByteArray body(36, '\0');
    body[0] = char(kind); // for Windows
    body[1] = char(kind); // for the Mac
    body.replace(2, 16, b.uid);
    put16(body, 18, 0x00FF); // tag
    put32(body, 20, quint32(blip.size()));
    put32(body, 24, quint32(b.references));
    // The offset in a delay stream (none: the blip follows), the name's
    // length and the unused bytes stay zero.
    return artRecord(Fbse, 2, kind, body + blip);
}

// The drawing group: the shape identifiers' clusters, one per drawing
// (drawing k takes the identifiers from k × 1024), and the blip store.
QByteArray drawingGroup(const QList<Blip>& blips, const QList<int>& shapesPerDrawing)
{
    const int drawings = int(shapesPerDrawing.size());
    int shapes = 0;
    for (int s : shapesPerDrawing)
        shapes += s;
    const quint32 highest = quint32(drawings * ShapesPerCluster + shapesPerDrawing.last() - 1);
    QByteArray fdgg = numbers({highest + 1, quint32(drawings + 1), quint32(shapes), quint32(drawings)});
    for (int k = 1; k <= drawings; ++k)
        fdgg += numbers({quint32(k), quint32(shapesPerDrawing.at(k - 1))});
    QByteArray store;
    for (const Blip& b : blips)
        store += storeEntry(b);
    // The colours the drawing tools offer first, as Excel writes them.
    const QByteArray menuColours = numbers({0x0000FFFF, 0x00FF0000, 0x00808080, 0x100000F7});
    return artContainer(DggContainer, artRecord(Fdgg, 0, 0, fdgg) + artContainer(BStoreContainer, store, int(blips.size()))
                                    + artRecord(SplitMenuColors, 0, 4, menuColours));
}

// A picture shape's properties: its locks, its blip (1-based in the
// store), its title, and the name that tells its place.
QByteArray shapeOptions(const Picture& p, int blip)
{
    struct Property {
        quint16 id;
        quint32 value;
        QByteArray complex;
    };
    QList<Property> properties;
    if (p.lockAspectRatio || p.lockRotation) {
        quint32 locks = 0;
        if (p.lockAspectRatio)
            locks |= 0x00800000 | (*p.lockAspectRatio ? 0x80 : 0);
        if (p.lockRotation)
            locks |= 0x01000000 | (*p.lockRotation ? 0x100 : 0);
        properties.append({LockAgainstGrouping, locks, {}});
    }
    properties.append({Pib, quint32(blip), {}}); // pib, a blip's index
    if (!p.title.isEmpty())
        properties.append({PibName, 0, wideText(p.title)}); // pibName
    properties.append({ShapeName, 0, wideText(p.place)});     // wzName
    QByteArray fixed, complex;
    for (const Property& property : properties) {
        QByteArray entry(6, '\0');
        put16(entry, 0, property.id);
        put32(entry, 2, property.complex.isEmpty() ? property.value : quint32(property.complex.size()));
        fixed += entry;
        complex += property.complex;
    }
    return artRecord(Fopt, 3, int(properties.size()), fixed + complex);
}

// A sheet's drawing: a group shape holding one picture shape per place.
QByteArray drawing(int id, const QList<Picture>& pictures, const QList<int>& blips)
{
    const quint32 first = quint32(id * ShapesPerCluster);
    const int count = int(pictures.size());
    const QByteArray fdg = artRecord(Fdg, 0, id, numbers({quint32(count + 1), first + quint32(count)}));
    QByteArray shapes = artContainer(SpContainer, artRecord(Fspgr, 1, 0, QByteArray(16, '\0'))
                                                 + artRecord(Fsp, 2, NotPrimitive, numbers({first, 0x0005}))); // group, patriarch
    for (int i = 0; i < count; ++i) {
        const Picture& p = pictures.at(i);
        shapes += artContainer(SpContainer, artRecord(Fsp, 2, PictureFrame, numbers({first + 1 + quint32(i), 0x0A00}))
                                           + shapeOptions(p, blips.at(i))
                                           + artRecord(ClientAnchor, 0, 0, numbers({quint32(p.width), quint32(p.height)})));
    }
    return artContainer(DgContainer, fdg + artContainer(SpgrContainer, shapes));
}

// OfficeArt data in HFPICTURE records, split where a record is full.
QByteArray pictureRecords(const QByteArray& art, bool group)
{
    constexpr int head = 14; // the future record's header, the flags and a reserved byte
    const int room = XlsHeaderFooterPictures::MostRecordData - head;
    QByteArray out;
    for (qsizetype at = 0; at < art.size(); at += room) {
        QByteArray data(head, '\0');
        put16(data, 0, HfPicture);
        data[12] = char((group ? 0x02 : 0x01) | (at > 0 ? 0x04 : 0x00));
        out += WholeRecord(HfPicture, data + art.mid(at, room));
    }
    return out;
}

} // namespace

void XlsHeaderFooterPictures::give(int sheet, const QList<Picture>& pictures)
{
    if (sheet >= 0 && !pictures.isEmpty())
        m_pictures.insert(sheet, pictures);
}

QStringList XlsHeaderFooterPictures::placesOf(int sheet) const
{
    QStringList places;
    for (const Picture& p : m_pictures.value(sheet))
        places << p.place;
    return places;
}

bool XlsHeaderFooterPictures::Writable(const Picture& p)
{
    static const QStringList places{QStringLiteral("LH"), QStringLiteral("CH"), QStringLiteral("RH"),
                                    QStringLiteral("LF"), QStringLiteral("CF"), QStringLiteral("RF")};
    constexpr int largest = 32767;
    return places.contains(p.place) && formatOf(p.data) != Format::None && p.width > 0 && p.height > 0 && p.width <= largest
        && p.height <= largest;
}

std::optional<QByteArray> XlsHeaderFooterPictures::applyTo(const QByteArray& stream)
{
    m_kept.clear();
    for (const QList<Picture>& pictures : std::as_const(m_pictures))
        for (const Picture& p : pictures)
            if (!Writable(p)) {
                m_error = QStringLiteral("a picture of a header or footer cannot be written");
                return std::nullopt;
            }
    qsizetype globalsAt = -1;
    QHash<int, qsizetype> sheetAt;
    QHash<int, quint16> kinds;
    try {
        SheetRecordWalk records(stream);
        BiffRecord r;
        while (records.next(r)) {
            const int sheet = records.sheet();
            if (records.depth() != 1)
                continue;
            if (r.type == Bof) {
                if (sheet >= 0 && r.size >= 4)
                    kinds.insert(sheet, qFromLittleEndian<quint16>(r.data + 2));
                continue;
            }
            if (r.type == HfPicture) {
                m_error = QStringLiteral("the file holds pictures of headers or footers already");
                return std::nullopt;
            }
            if (sheet < 0) {
                if (globalsAt < 0 && followsGlobalPictures(r.type))
                    globalsAt = r.offset;
            } else if (m_pictures.contains(sheet) && !sheetAt.contains(sheet)) {
                if (kinds.value(sheet) == ChartSubstream ? beginsChartPageSetup(r.type) : followsSheetPictures(r.type))
                    sheetAt.insert(sheet, r.offset);
            }
        }
    } catch (const BiffError& e) {
        m_error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
    if (m_pictures.isEmpty())
        return stream;
    if (globalsAt < 0 || sheetAt.size() != m_pictures.size()) {
        m_error = QStringLiteral("a sheet with pictures in its header or footer is not in the file");
        return std::nullopt;
    }

    QList<Blip> blips;
    QHash<QByteArray, int> blipOf; // by format and MD4
    QList<RecordInsertion> insertions;
    QList<int> shapesPerDrawing;
    for (auto it = m_pictures.cbegin(); it != m_pictures.cend(); ++it) {
        QList<int> indexes;
        for (const Picture& p : *it) {
            const QByteArray uid = QCryptographicHash::hash(p.data, QCryptographicHash::Md4);
            const Format format = formatOf(p.data);
            const QByteArray key = uid + char(format);
            auto found = blipOf.constFind(key);
            if (found == blipOf.cend()) {
                found = blipOf.insert(key, int(blips.size()));
                blips.append({format, p.data, uid, 0});
            }
            ++blips[*found].references;
            indexes.append(*found + 1);
        }
        shapesPerDrawing.append(int(it->size()) + 1);
        insertions.append({sheetAt.value(it.key()), pictureRecords(drawing(int(shapesPerDrawing.size()), *it, indexes), false), 0});
    }
    insertions.prepend({globalsAt, pictureRecords(drawingGroup(blips, shapesPerDrawing), true), 0});
    std::optional<QByteArray> out = WithRecordsInserted(stream, insertions, &m_error);
    if (out) {
        const QList<int> sheets = m_pictures.keys();
        m_kept = QSet<int>(sheets.cbegin(), sheets.cend());
    }
    return out;
}

bool XlsHeaderFooterPictures::apply(XlsFile& file)
{
    if (PatchWorkbookStream(file, *this, &m_error))
        return true;
    notWritten();
    return false;
}

void XlsHeaderFooterPictures::notWritten()
{
    m_kept.clear();
}
