#pragma once

#include "convert/SpreadsheetApp.h"

#include <QString>
#include <memory>

struct OfficeOptions {
    QString programDir = QStringLiteral("/usr/lib/libreoffice/program");
    int callTimeoutMs = 120000;  // one load, store or close
    int startTimeoutMs = 60000;  // process start to connected bridge
    int recycleAfter = 200;      // workbooks per office process
    bool checkExportLimits = true; // look for what the .xls format cannot hold before storing
};

class OfficeCore;

// The spreadsheet application on LibreOffice: one headless soffice.bin of
// ours with a private profile, started on first need and reused. Each
// instance it creates is one document session on that process.
class OfficeBackend : public SpreadsheetAppFactory {
public:
    explicit OfficeBackend(const OfficeOptions& options = OfficeOptions());
    ~OfficeBackend() override;

    std::unique_ptr<SpreadsheetApp> createInstance() override;
    std::unique_ptr<SpreadsheetApp> attachToRunning() override;
    void shutdown() override;

    // The time limit of one load, store or close from now on.
    void setCallTimeoutMs(int ms);
    // For tests: the process id of our office, 0 when none runs.
    long officePid() const;
    // The product name every instance reports.
    static QString productName();

private:
    std::shared_ptr<OfficeCore> m_core;
};
