#pragma once

#include "xls/BiffIds.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

// A damaged BIFF stream: what is wrong, in a few words.
struct BiffError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One record of a BIFF8 stream: its type and its data, which lies wholly
// within the stream (a record cut by the stream's end is an error).
struct BiffRecord {
    quint16 type = 0;
    qsizetype offset = 0; // of its header in the stream
    const uchar* data = nullptr;
    int size = 0;
};

// A whole record as a stream holds it: its type, its data's length, its data.
QByteArray WholeRecord(quint16 type, const QByteArray& data);

// A text's characters as records hold them: one byte each (Latin-1) when
// every one fits, else two (UTF-16); `wide` tells which.
QByteArray BiffChars(const QString& text, bool& wide);

// A FONT record's parts: the 14 bytes before its name (height, flags,
// colour, weight, script, underline, family, character set, a reserved
// byte), then its name: a count of characters, a byte of flags (bit 0:
// two bytes wide), the characters.
constexpr int FontRecordHead = 14;
// The font's name; nothing when the record holds no such name.
std::optional<QString> FontRecordName(const BiffRecord& record);
// A whole FONT record of that head and name (written two bytes wide, cut
// to the 255 characters a count holds).
QByteArray FontRecord(const QByteArray& head, const QString& name);

// Whether a record is of a sheet's page setup: header and footer, centring,
// margins, the printer's settings and the page's.
bool IsPageSetupRecord(quint16 type);

// Walks the records of a workbook stream from an offset; every length is
// checked against the stream and against the format's largest record.
class BiffRecords {
public:
    static constexpr quint16 Continue = Biff::Continue;

    BiffRecords(const QByteArray& stream, qsizetype from);
    // The next record; false at the stream's end.
    bool next(BiffRecord& record);
    // The CONTINUE records that follow the last one read, taken as read.
    QList<BiffRecord> continues();
    // Where the next record begins.
    qsizetype position() const { return m_at; }

private:
    bool peek(BiffRecord& record) const;

    const QByteArray& m_stream;
    qsizetype m_at;
};

// Walks the records of a workbook stream from its start, as BiffRecords
// does, telling for each the part of the workbook it belongs to: the
// globals (sheet -1) or a sheet (0-based, in the order of their
// substreams), and how deep it lies: 1 for the part's own records, more
// for those of a chart embedded in it. A BOF counts as within what it
// begins, an EOF as within what it ends.
class SheetRecordWalk {
public:
    explicit SheetRecordWalk(const QByteArray& stream) : m_records(stream, 0) {}
    bool next(BiffRecord& record);
    int sheet() const { return m_sheet; }
    int depth() const { return m_depth; }
    // Whether the record is the globals' or a sheet's own, neither BOF nor EOF.
    bool own(const BiffRecord& record) const { return m_depth == 1 && record.type != Bof && record.type != Eof; }

    static constexpr quint16 Bof = Biff::Bof, Eof = Biff::Eof;

private:
    BiffRecords m_records;
    int m_sheet = -2;
    int m_depth = 0;
    bool m_leaving = false; // the last record was an EOF
};

// Reads the data of a record and the CONTINUE records after it as one,
// by the rules of the format: numbers and other data simply go on in the
// next record, while the characters of a string split there go on after a
// byte of flags that tells again whether they are one byte or two wide.
// Never reads past the last record; every read beyond it is a BiffError.
class BiffReader {
public:
    explicit BiffReader(QList<BiffRecord> parts);

    quint8 u8();
    quint16 u16();
    quint32 u32();
    double f64();
    void skip(quint64 bytes);
    // `chars` characters, one byte wide (Latin-1) or two (UTF-16) to start with.
    QString chars(quint32 chars, bool wide);
    // An XLUnicodeString (16-bit count) or ShortXLUnicodeString (8-bit
    // count), its rich text runs and phonetic block skipped.
    QString unicodeString(bool shortCount = false);
    bool atEnd() const;

private:
    bool nextPart();
    int left() const { return m_parts.at(m_part).size - m_at; }

    QList<BiffRecord> m_parts;
    qsizetype m_part = 0;
    int m_at = 0;
};
