#pragma once

#include "core/ContentLoss.h"
#include "fidelity/FontSubstitutes.h"
#include "xlsx/SheetValues.h"
#include "xlsx/LoneSurrogateFinds.h"
#include "office/OfficeSupervisor.h"
#include "office/PartialStore.h"
#include "office/TaskThread.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/document/XTypeDetection.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// One office and the thread that drives it, with the document operations:
// load, store and close. Those run on the worker's thread only (posted by
// OfficeCore); the supervisor says which of its members are safe from where.
class QuietInteractionHandler;
class XlsxPackage;

class OfficeWorker {
public:
    explicit OfficeWorker(const OfficeOptions& options) : supervisor(options) {}

    OfficeSupervisor supervisor;
    TaskThread thread; // last: joined first, while the supervisor still exists

    // ---- the worker's thread only ----
    // `signature`: what the type detection reads of the file, when it is a
    // package (PackageSignature); a file of a signature met before is not
    // detected again.
    com::sun::star::uno::Reference<com::sun::star::lang::XComponent> load(const QString& path, bool editable,
                                                                        const QString& signature = {});
    // Stores the document in the binary format, the texts its source said
    // it must mend mended first, and the values it holds checked against
    // those of its source (`source`: the file the document was loaded from;
    // `values`: what of it was read beforehand); answers what the format
    // could not hold. `package`: the source's package, when it is open
    // already; opened here when not.
    QList<ContentLoss> store(const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& doc,
                             const QString& target, const LoneSurrogateFinds& mends = {}, const QString& source = {},
                             PackageValues values = {}, const XlsxPackage* package = nullptr);
    void close(const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& doc);

    // ---- any thread ----
    // Just before the office is ended from outside: the names of its
    // half-written copy, if a store is under way.
    void notePartialStore();
    // After the office was killed mid-store: its half-written copy beside
    // the target goes.
    void removePartialStore();

private:
    com::sun::star::uno::Reference<com::sun::star::lang::XComponent>
    loadModel(const QString& path, std::vector<com::sun::star::beans::PropertyValue> args,
              QuietInteractionHandler& handler, const QString& signature);
    // The document service a filter loads into, asked of the office once per
    // filter; empty for a filter the office does not know.
    QString documentServiceOf(const rtl::OUString& filter);
    [[noreturn]] void officeGone(const QString& what);
    static QString describeSaveFailure(const QString& target, const QString& source, const QString& officeMessage);

    // ---- the worker's thread only ----
    bool m_loadBegun = false; // the workbook was handed to the office
    QString m_encryptedSource; // the workbook last loaded, when it was opened with its password
    int m_servicesGeneration = -1; // the office the two services below belong to
    com::sun::star::uno::Reference<com::sun::star::lang::XMultiComponentFactory> m_factory;
    com::sun::star::uno::Reference<com::sun::star::document::XTypeDetection> m_detection;
    QHash<QString, QString> m_filterServices; // filter -> the document service it loads into
    struct DetectedType {
        QString type, filter;
    };
    QHash<QString, DetectedType> m_detectedTypes; // by package signature
    std::unique_ptr<FontSubstitutes> m_fonts; // of the office the services belong to
    std::mutex m_storeMutex;
    PartialStore m_partial; // the store under way, guarded by m_storeMutex
};
