#include "xls/HeaderFooterDrawing.h"

#include "xls/LittleEndian.h"
#include "xls/OfficeArtIds.h"

#include <functional>

namespace {

struct ArtRecord {
    quint16 type = 0;
    int version = 0, instance = 0;
    qsizetype start = 0, end = 0; // of its body within the data
};

// Each record from `start` to `end`, in order, until one does not fit.
void forEachRecord(const QByteArray& data, qsizetype start, qsizetype end,
                   const std::function<void(const ArtRecord&)>& each)
{
    while (start + 8 <= end) {
        const quint16 head = u16At(data, start);
        const quint32 size = u32At(data, start + 4);
        if (qsizetype(size) > end - start - 8)
            return;
        each({u16At(data, start + 2), head & 0xF, head >> 4, start + 8, start + 8 + qsizetype(size)});
        start += 8 + qsizetype(size);
    }
}

using OfficeArt::BStoreContainer, OfficeArt::DggContainer, OfficeArt::DgContainer, OfficeArt::Fopt,
    OfficeArt::SpContainer, OfficeArt::SpgrContainer;

} // namespace

int HeaderFooterDrawing::BlipsOf(const QByteArray& group)
{
    int blips = 0;
    forEachRecord(group, 0, group.size(), [&](const ArtRecord& dgg) {
        if (dgg.type == DggContainer)
            forEachRecord(group, dgg.start, dgg.end, [&](const ArtRecord& store) {
                if (store.type == BStoreContainer)
                    forEachRecord(group, store.start, store.end, [&](const ArtRecord&) { ++blips; });
            });
    });
    return blips;
}

QMap<QString, int> HeaderFooterDrawing::PicturesOf(const QByteArray& drawing)
{
    QMap<QString, int> out;
    const auto shape = [&](const ArtRecord& container) {
        forEachRecord(drawing, container.start, container.end, [&](const ArtRecord& options) {
            if (options.type != Fopt || qsizetype(options.instance) * 6 > options.end - options.start)
                return;
            QString name;
            int blip = 0;
            qsizetype complex = options.start + 6 * qsizetype(options.instance);
            for (int i = 0; i < options.instance; ++i) {
                const quint16 id = u16At(drawing, options.start + 6 * i);
                const quint32 value = u32At(drawing, options.start + 6 * i + 2);
                if (id & OfficeArt::ComplexProperty) {
                    if (qsizetype(value) > options.end - complex)
                        return;
                    if ((id & OfficeArt::PropertyId) == (OfficeArt::ShapeName & OfficeArt::PropertyId)) // the shape's name, UTF-16 ended by a zero
                        for (qsizetype at = complex; at + 1 < complex + qsizetype(value); at += 2) {
                            const quint16 c = u16At(drawing, at);
                            if (c == 0)
                                break;
                            name += QChar(c);
                        }
                    complex += qsizetype(value);
                } else if ((id & OfficeArt::PropertyId) == (OfficeArt::Pib & OfficeArt::PropertyId)) {
                    blip = int(qMin<quint32>(value, 0x7FFFFFFF));
                }
            }
            if (!name.isEmpty())
                out.insert(name, blip);
        });
    };
    forEachRecord(drawing, 0, drawing.size(), [&](const ArtRecord& dg) {
        if (dg.type == DgContainer)
            forEachRecord(drawing, dg.start, dg.end, [&](const ArtRecord& group) {
                if (group.type == SpgrContainer)
                    forEachRecord(drawing, group.start, group.end, [&](const ArtRecord& r) {
                        if (r.type == SpContainer)
                            shape(r);
                    });
            });
    });
    return out;
}
