#pragma once

#include <QtGlobal>

// The OfficeArt records that drawings in a workbook stream are made of
// (MSODRAWINGGROUP, MSODRAWING, HFPICTURE), by their names in the drawing
// format's documentation; the shape types and properties the patches and
// the checks know. One place for all of them.
namespace OfficeArt {

// Records. A container's version is 0xF: its body is more records.
constexpr quint16 DggContainer = 0xF000, BStoreContainer = 0xF001, DgContainer = 0xF002, SpgrContainer = 0xF003,
                  SpContainer = 0xF004, Fdgg = 0xF006, Fbse = 0xF007, Fdg = 0xF008, Fspgr = 0xF009, Fsp = 0xF00A,
                  Fopt = 0xF00B, ClientAnchor = 0xF010, BlipJpeg = 0xF01D, BlipPng = 0xF01E,
                  SplitMenuColors = 0xF11E;
constexpr int ContainerVersion = 0xF;
constexpr int HeaderSize = 8; // version and instance, type, length

// Shape types (an FSP record's instance): one drawn by the geometry in its
// own properties; a picture frame; none, which LibreOffice writes for a
// shape of its own geometry and some readers refuse.
constexpr int NotPrimitive = 0, PictureFrame = 75, NoShapeType = 0x0FFF;

// Properties (FOPT): a picture's blip, its title, a shape's name; the
// vertices of a shape's own geometry. The high bit marks complex data.
constexpr quint16 LockAgainstGrouping = 0x007F, Pib = 0x4104, PibName = 0xC105, ShapeName = 0xC380,
                  Vertices = 0x0145, PropertyId = 0x3FFF, ComplexProperty = 0x8000;

} // namespace OfficeArt
