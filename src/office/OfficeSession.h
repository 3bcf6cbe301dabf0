#pragma once

#include "xlsx/SheetValues.h"
#include "convert/SpreadsheetApp.h"
#include "xlsx/LoneSurrogateFinds.h"

#include <com/sun/star/lang/XComponent.hpp>

#include <QDeadlineTimer>

#include <atomic>
#include <future>
#include <memory>

class OfficeCore;
class XlsxPackage;

// One instance: a document session on the shared office. Used from the
// caller's thread; the document reference is created and released on the
// office thread only.
class OfficeSession : public SpreadsheetApp {
public:
    // Takes over a lease the backend made on `core`; ends it when destroyed.
    explicit OfficeSession(std::shared_ptr<OfficeCore> core);
    ~OfficeSession() override;

    QString name() override;
    void openWorkbook(const QString& path) override { open(path, false); }
    void openWorkbookEditable(const QString& fileName) override { open(fileName, true); }
    void setDisplayAlerts(bool) override {} // no dialog is ever shown, alerts or not
    QList<ContentLoss> saveActiveWorkbookAs(const QString& fileName, qint16 fileFormat) override;
    void quit() override;

private:
    void open(const QString& path, bool editable);
    void checkSameOffice();
    void closeDocument();

    std::shared_ptr<OfficeCore> m_core;
    QString m_source; // the workbook open now
    // What its package says, read on a thread of its own while the office
    // loads it: the text to mend before anything reads it, the values to
    // check before the store, and the dynamic arrays that spill. The
    // package, opened there, is the one the store reads: our process opens
    // the workbook once.
    struct PackageReading {
        std::shared_ptr<const XlsxPackage> package;
        LoneSurrogateFinds mends;
        PackageValues values;
        QList<ContentLoss> spilling;
    };
    static PackageReading readPackage(std::shared_ptr<const XlsxPackage> package, const std::atomic<bool>& stop);
    void stopReading();
    std::future<PackageReading> m_reading;
    std::shared_ptr<std::atomic<bool>> m_stopReading; // set: the read ends early
    com::sun::star::uno::Reference<com::sun::star::lang::XComponent> m_doc;
    int m_generation = 0;
    // The time a call of this workbook may take: the call's limit, or what
    // is left of the workbook's.
    int callLimitMs() const;
    // Runs a call of this workbook; past the workbook's limit, its failure
    // says so.
    template <class F>
    auto timedCall(const QString& what, F&& task);
    // The end of the workbook's time, when it has a limit of its own.
    QDeadlineTimer m_workbookDeadline{QDeadlineTimer::Forever};
};

// What attaching finds: the user's own office, which we never drive.
class RunningOffice : public SpreadsheetApp {
public:
    QString name() override;
    void openWorkbook(const QString&) override { refuse(); }
    void openWorkbookEditable(const QString&) override { refuse(); }
    void setDisplayAlerts(bool) override { refuse(); }
    QList<ContentLoss> saveActiveWorkbookAs(const QString&, qint16) override { refuse(); }
    void quit() override { refuse(); }

private:
    [[noreturn]] static void refuse();
};
