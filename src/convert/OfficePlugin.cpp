#include "convert/OfficePlugin.h"

#include "core/AppError.h"
#include "core/ProgramFolder.h"

#include <QLibrary>

namespace {

// Stands in when the plugin cannot be loaded: every request fails with why.
class MissingOffice : public SpreadsheetAppFactory {
public:
    explicit MissingOffice(QString reason) : m_reason(std::move(reason)) {}
    // Both ways of getting an instance throw the stored reason, so the failure surfaces at the
    // first request, not at startup.
    std::unique_ptr<SpreadsheetApp> createInstance() override { throw AppError(m_reason); }
    std::unique_ptr<SpreadsheetApp> attachToRunning() override { throw AppError(m_reason); }
    void shutdown() override {}
    // One, to match the at-least-one floor the interface sets. The inherited workingCapacity
    // returns capacity(), so it answers one too.
    int capacity() const override { return 1; }
    void warmUp() override {}

private:
    QString m_reason;
};

// Keeps the library loaded for as long as the factory it made lives.
class PluginFactory : public SpreadsheetAppFactory {
public:
    PluginFactory(std::unique_ptr<QLibrary> library, SpreadsheetAppFactory* factory)
        : m_library(std::move(library)), m_factory(factory) {}
    ~PluginFactory() override { m_factory.reset(); } // before the library goes
    std::unique_ptr<SpreadsheetApp> createInstance() override { return m_factory->createInstance(); }
    std::unique_ptr<SpreadsheetApp> attachToRunning() override { return m_factory->attachToRunning(); }
    void shutdown() override { m_factory->shutdown(); }
    int capacity() const override { return m_factory->capacity(); }
    void warmUp() override { m_factory->warmUp(); }
    int workingCapacity() const override { return m_factory->workingCapacity(); }
    void workLeft(int workbooks) override { m_factory->workLeft(workbooks); }

private:
    std::unique_ptr<QLibrary> m_library; // never unloaded: UNO does not like that
    std::unique_ptr<SpreadsheetAppFactory> m_factory;
};

} // namespace

std::unique_ptr<SpreadsheetAppFactory> LoadOfficePlugin()
{
    auto library = std::make_unique<QLibrary>(ProgramFile(QStringLiteral("plugins/libpelorin_lo.so")));
    if (!library->load()) {
        qWarning("The LibreOffice plugin could not be loaded: %s", qPrintable(library->errorString()));
        return std::make_unique<MissingOffice>(
            QStringLiteral("LibreOffice could not be loaded: %1").arg(library->errorString()));
    }
    using Create = SpreadsheetAppFactory* (*)();
    // The plugin exports a C function that returns a newly made factory. The raw pointer it gives
    // is owned by the wrapper's unique_ptr from then on.
    auto create = reinterpret_cast<Create>(library->resolve("pelorin_create_office_backend"));
    if (!create) {
        qWarning("The LibreOffice plugin has no entry point: %s", qPrintable(library->errorString()));
        return std::make_unique<MissingOffice>(
            QStringLiteral("LibreOffice could not be loaded: %1").arg(library->errorString()));
    }
    // create() runs only once both the load and the lookup have succeeded. The library handle
    // moves into the wrapper, whose destructor releases the factory first.
    return std::make_unique<PluginFactory>(std::move(library), create());
}
