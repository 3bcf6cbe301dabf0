#pragma once

#include "convert/ContentLoss.h"
#include "convert/TextMends.h"
#include "office/OfficeSupervisor.h"
#include "office/TaskThread.h"

#include <QString>
#include <QStringList>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/lang/XComponent.hpp>

#include <atomic>
#include <mutex>
#include <vector>

// One office and the thread that drives it, with the document operations:
// load, store and close. Those run on the worker's thread only (posted by
// OfficeCore); the supervisor says which of its members are safe from where.
class QuietInteractionHandler;

class OfficeWorker {
public:
    explicit OfficeWorker(const OfficeOptions& options) : supervisor(options) {}

    OfficeSupervisor supervisor;
    TaskThread thread; // last: joined first, while the supervisor still exists

    // ---- the worker's thread only ----
    com::sun::star::uno::Reference<com::sun::star::lang::XComponent> load(const QString& path, bool editable);
    // Stores the document in the binary format, the texts its source said
    // it must mend mended first; answers what the format could not hold.
    QList<ContentLoss> store(const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& doc,
                             const QString& target, const TextMends& mends = {});
    void close(const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& doc);

    // ---- any thread ----
    // After the office was killed mid-store: its half-written copy beside
    // the target goes.
    void removePartialStore();

private:
    com::sun::star::uno::Reference<com::sun::star::lang::XComponent>
    loadModel(const QString& path, std::vector<com::sun::star::beans::PropertyValue> args,
              QuietInteractionHandler& handler);
    [[noreturn]] void officeGone(const QString& what);
    void removePartialFiles(const QString& target, long officePid);
    static QString describeSaveFailure(const QString& target, const QString& officeMessage);

    std::mutex m_storeMutex;
    QString m_storeTarget; // the store under way, guarded by m_storeMutex
    long m_storePid = 0;
};
