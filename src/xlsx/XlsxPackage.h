#pragma once

#include <QHash>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringView>
#include <functional>
#include <memory>

class QXmlStreamReader;
struct WorkbookPart;
struct zip;

// An .xlsx file read as what it is: a zip package of XML parts (read with
// libzip, never written). Parts are streamed, so a large sheet is never
// held whole. Both flavours of the format are understood: transitional
// (the schemas.openxmlformats.org namespaces) and strict (purl.oclc.org).
// Part names are given without a leading '/', as "xl/workbook.xml".
// One object is used from one thread at a time. The relationships and the
// workbook part (its sheets and facts) are parsed once and kept: every
// reader of one workbook shares one package.
class XlsxPackage {
public:
    struct Relationship {
        QString id;
        QString type;   // the last segment of the type, the same in both flavours: "worksheet"
        QString typeUri; // the type as written
        QString target; // the part it points to; empty for an external target
        QString external; // an external target as written (a URL, say)
    };
    struct Sheet {
        QString name; // "_xHHHH_" escapes decoded
        QString part;
        bool macroSheet = false; // an Excel 4.0 macro sheet (xlMacrosheet, xlIntlMacrosheet)
    };

    explicit XlsxPackage(const QString& path);
    ~XlsxPackage();
    XlsxPackage(const XlsxPackage&) = delete;
    XlsxPackage& operator=(const XlsxPackage&) = delete;

    // False when the file is no zip package (or cannot be read).
    bool isOpen() const { return m_zip != nullptr; }
    QString errorString() const { return m_error; }
    // A part name the package holds twice (part names are one in any case),
    // as some damaged or crafted packages do: which of the two a reader
    // takes differs from reader to reader. Empty for none.
    QString twiceHeldPart() const;

    bool hasPart(const QString& name) const;
    // The part's content as a sequential device; null when it is missing.
    // The device must not outlive the package.
    std::unique_ptr<QIODevice> openPart(const QString& name) const;
    // The relationships of a part ("" for the package's own), targets
    // resolved to part names; parsed the first time they are asked for.
    QList<Relationship> relationships(const QString& part) const;
    // The first relationship of that type, or an empty one.
    Relationship relationship(const QString& part, const QString& type) const;
    // The workbook part, as the package names it; empty when there is none.
    QString workbookPart() const;
    // What the workbook part says (WorkbookPart.h), read in one pass the
    // first time it is asked for.
    const WorkbookPart& workbook() const;
    // The sheets in the workbook's order, worksheets and others alike
    // (the workbook part's).
    QList<Sheet> sheets() const;

private:
    QList<Relationship> readRelationships(const QString& part) const;

    zip* m_zip = nullptr;
    QString m_error;
    mutable QHash<QString, QList<Relationship>> m_relationships; // by part
    mutable std::unique_ptr<WorkbookPart> m_workbook;
};

// The SpreadsheetML main namespace of either flavour.
bool IsSpreadsheetNamespace(QStringView uri);
// Whether the reader stands on an element of that namespace with that local name.
bool IsSpreadsheetElement(const QXmlStreamReader& xml, const char* name);
// Whether an attribute's value is true ("1" or "true").
bool IsXmlTrue(QStringView value);
// An .xlsx string as written, with its "_xHHHH_" escapes decoded
// ("_x005F_" stands for the underscore itself).
QString DecodeXlsxString(const QString& text);
// The text of a string item (<si>, <is>, or a note's <text>) that the
// reader stands on: its <t> elements, plain or in runs, escapes decoded;
// the phonetic reading (<rPh>) is no part of it. Leaves the reader on the
// item's end. `escaped`, when given, tells whether the text as written
// held an escape; `phonetic` whether it has a phonetic reading.
QString StringItemText(QXmlStreamReader& xml, bool* escaped = nullptr, bool* phonetic = nullptr);
// Each string item (<si>) of a shared-strings part, in order, with its
// index: `item` reads it (StringItemText) or skips it, and answers whether
// to go on. Nothing for a null part.
void ForEachStringItem(QIODevice* part, const std::function<bool(int index, QXmlStreamReader& xml)>& item);

// Where a reader of a sheet part stands: the 0-based row and column of the
// cell it is in, from the "r" attributes of <row> and <c>, or counted on
// where a writer left them out.
class CellPosition {
public:
    // Call on each start element; true when it is a cell (<c>), whose
    // type ("t": "s", "str", "b", "e", "inlineStr" or empty) is then kept.
    bool step(const QXmlStreamReader& xml);
    int row() const { return m_row; }
    int column() const { return m_column; }
    const QString& type() const { return m_type; }
    // The cell's style index ("s"), -1 when it has none; whether it holds
    // a rich value ("vm": a picture in the cell, say).
    int style() const { return m_style; }
    bool richValue() const { return m_richValue; }

private:
    int m_row = -1;
    int m_column = -1;
    int m_style = -1;
    bool m_richValue = false;
    QString m_type;
};
