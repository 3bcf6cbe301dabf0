#pragma once

#include "convert/SpreadsheetApp.h"

#include <QString>
#include <QtGlobal>
#include <memory>
#include <vector>

struct OfficeOptions {
    QString programDir = QStringLiteral("/usr/lib/libreoffice/program");
    int callTimeoutMs = 120000;  // one load, store or close
    // One workbook's load and store together; 0: no limit but the calls'.
    // PELORIN_WORKBOOK_SECONDS sets it when this is 0.
    int workbookTimeoutMs = 0;
    int startTimeoutMs = 60000;  // process start to connected bridge
    // The password of encrypted workbooks, handed to the office's own
    // decryption. PELORIN_PASSWORD sets it when this is empty, and is taken
    // out of the environment then, so that no office inherits it.
    QString password;
    int recycleAfter = 200;      // workbooks per office process
    bool checkExportLimits = true; // look for what the .xls format cannot hold before storing
    // Office processes that work at once. 0: PELORIN_OFFICES when set, else
    // one per core and one more, as many as fit into the free memory at
    // what offices were seen to need.
    int offices = 0;
    // The data each office may hold, in bytes; an office that reaches it
    // is stopped and its workbook fails. 0: its share of the free memory
    // (OfficeMemory); negative: no limit.
    qint64 memoryLimit = 0;
};

class OfficeCore;

// How many offices to run when nothing says otherwise.
int DefaultOfficeCount();

// The spreadsheet application on LibreOffice: headless soffice.bin
// processes of ours, each with a private profile, started on first need and
// reused. Each instance it creates is one document session on an office of
// its own while one is idle, an office that is up before one that is still
// starting. The first office starts when first needed; the others when the
// window shows (its user's time is free), or while a run has work enough
// left to pay for their start.
class OfficeBackend : public SpreadsheetAppFactory {
public:
    explicit OfficeBackend(const OfficeOptions& options = OfficeOptions());
    ~OfficeBackend() override;

    std::unique_ptr<SpreadsheetApp> createInstance() override;
    std::unique_ptr<SpreadsheetApp> attachToRunning() override;
    void shutdown() override;
    int capacity() const override;
    void warmUp() override;
    int workingCapacity() const override;
    void workLeft(int workbooks) override;

    // The time limit of one load, store or close from now on.
    void setCallTimeoutMs(int ms);
    // For tests: the process id of the first office, 0 when none runs.
    long officePid() const;
    // The product name every instance reports.
    static QString productName();

private:
    std::vector<std::shared_ptr<OfficeCore>> m_cores;
};
