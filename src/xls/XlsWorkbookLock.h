#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class XlsFile;

// Protects the structure or the windows of a written .xls file's workbook
// as the format holds it without encryption: WINDOWPROTECT, PROTECT and
// PASSWORD (the password's 16-bit hash, 0 for none) among the workbook's
// globals, before PROT4REV (or the first WINDOW1), each set in place where
// the file has it already. Adding records moves every later record (see
// WithRecordsInserted). The file is read as untrusted: a damaged or
// unexpected file is left as it was.
class XlsWorkbookLock {
public:
    void lock(bool structure, bool windows, quint16 passwordHash);
    bool isEmpty() const { return !m_structure && !m_windows; }

    std::optional<QByteArray> applyTo(const QByteArray& stream);
    // The same in a file held in memory; false with `error()` set, and
    // its stream as it was, when nothing was changed.
    bool apply(XlsFile& file);
    QString error() const { return m_error; }

private:
    bool m_structure = false, m_windows = false;
    quint16 m_hash = 0;
    QString m_error;
};
