#pragma once

#include "xls/BiffRecords.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A sheet's drawing as its records hold it: one OfficeArt container
// (DgContainer) cut into MSODRAWING records, with the OBJ and TXO records
// of its shapes between them. Excel goes on with the drawing in CONTINUE
// records after an OBJ, after a TXO's text and formatting runs, and after
// the substream of a chart the drawing holds. Gathered record by record,
// then read as one; a place in the drawing is found again in the stream.
class SheetDrawing {
public:
    // The sheet's next record of its own (not of a chart within it).
    void take(const BiffRecord& record);
    bool isEmpty() const { return m_data.isEmpty(); }

    // What strays from the format, in a few words: a drawing that is not
    // one container, or a record that reaches past the container holding
    // it. Empty for a sound drawing.
    QString fault() const;

    // The shapes written with no shape type but with a geometry of their
    // own (LibreOffice writes its own shapes so): where in the drawing the
    // first two bytes of their FSP records lie, which hold the type. Excel
    // writes such a shape as drawn by its geometry (type 0).
    QList<qsizetype> untypedShapesWithGeometry() const;

    // Where a byte of the drawing lies in the stream.
    qsizetype streamOffset(qsizetype at) const;

private:
    QByteArray m_data;
    struct Part {
        qsizetype start = 0;      // in the drawing
        qsizetype streamData = 0; // where the record's data begins in the stream
    };
    QList<Part> m_parts;
    // What the last record other than a CONTINUE was, and of a TXO, how
    // many characters of its text and bytes of its runs are still to come.
    quint16 m_last = 0;
    qint64 m_textLeft = 0, m_runsLeft = 0;
};
