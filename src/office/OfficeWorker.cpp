#include "office/OfficeWorker.h"

#include "xlsx/LoneSurrogates.h"

#include "core/AppError.h"
#include "core/Timing.h"
#include "core/WholeFile.h"
#include "xls/BiffIds.h"
#include "xls/BiffRecords.h"
#include "xls/CompoundFile.h"
#include "fidelity/XlsStorePipeline.h"
#include "office/OfficeMessages.h"
#include "office/QuietInteractionHandler.h"
#include "fidelity/UnoConversions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <unistd.h>

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/XTypeDetection.hpp>
#include <com/sun/star/frame/XLoadable.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY;
using com::sun::star::uno::UNO_QUERY_THROW;
using rtl::OUString;

namespace {

const QString SpreadsheetService = QStringLiteral("com.sun.star.sheet.SpreadsheetDocument");

// Whether the file is a workbook encrypted with a password: an .xlsx's
// package inside an OLE compound file (its EncryptedPackage stream), or an
// .xls whose globals begin with FILEPASS.
bool isEncrypted(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.peek(8) != QByteArray::fromHex("d0cf11e0a1b11ae1"))
        return false;
    CompoundFile container;
    if (!container.open(file.readAll()))
        return false;
    if (container.stream(QStringLiteral("EncryptedPackage")))
        return true;
    const std::optional<QByteArray> book = container.stream(QStringLiteral("Workbook"));
    if (!book)
        return false;
    try {
        BiffRecords records(*book, 0);
        BiffRecord r;
        for (int i = 0; i < 4 && records.next(r); ++i) // right after the globals' BOF
            if (r.type == Biff::FilePass)
                return true;
    } catch (const BiffError&) {
    }
    return false;
}

} // namespace

void OfficeWorker::officeGone(const QString& what)
{
    supervisor.kill();
    throw AppError(QStringLiteral("LibreOffice ended unexpectedly while %1.").arg(what));
}

Reference<lang::XComponent> OfficeWorker::load(const QString& path, bool editable, const QString& signature)
{
    if (const QString reason = OfficeMessages::unopenableReason(path); !reason.isEmpty())
        throw AppError(QStringLiteral("LibreOffice could not open \"%1\": %2").arg(path, reason));
    supervisor.ensureOffice();
    auto* handler = new QuietInteractionHandler(QuietInteractionHandler::AbortAll);
    Reference<task::XInteractionHandler> handlerRef(handler);
    std::vector<beans::PropertyValue> args{
        prop("Hidden", uno::Any(true)),
        prop("ReadOnly", uno::Any(true)),
        prop("MacroExecutionMode", uno::Any(document::MacroExecMode::NEVER_EXECUTE)),
        prop("UpdateDocMode", uno::Any(document::UpdateDocMode::NO_UPDATE)),
        prop("InteractionHandler", uno::Any(handlerRef)),
    };
    if (editable)
        args.push_back(prop("AsTemplate", uno::Any(false)));
    // An encrypted workbook (an .xlsx's package, or an .xls, inside an OLE
    // compound file) is opened with the password given, by the office's
    // own decryption; the type detection needs it too.
    const QString& password = supervisor.options().password;
    const bool passwordGiven = !password.isEmpty();
    m_encryptedSource = passwordGiven && isEncrypted(path) ? path : QString();
    if (!m_encryptedSource.isEmpty())
        args.push_back(prop("Password", uno::Any(toOU(password))));
    supervisor.loadStarted();
    StageTimer timer("load", path);
    Reference<lang::XComponent> doc;
    try {
        // An office that died between two workbooks is only noticed by the
        // first call to it: when that was before the workbook was handed
        // over, a fresh office takes it.
        bool retry = false;
        try {
            doc = loadModel(path, args, *handler, signature);
        } catch (const lang::DisposedException&) {
            if (m_loadBegun)
                throw;
            retry = true;
        } catch (const uno::RuntimeException&) {
            if (m_loadBegun || supervisor.bridgeAlive())
                throw;
            retry = true;
        }
        if (retry) {
            supervisor.kill();
            supervisor.ensureOffice();
            doc = loadModel(path, args, *handler, signature);
        }
    } catch (const lang::DisposedException&) {
        officeGone(QStringLiteral("opening \"%1\"").arg(path));
    } catch (const uno::RuntimeException& e) {
        if (!supervisor.bridgeAlive())
            officeGone(QStringLiteral("opening \"%1\"").arg(path));
        throw AppError(OfficeMessages::openFailure(path, toQ(e.Message), handler->types(), passwordGiven));
    } catch (const uno::Exception& e) {
        throw AppError(OfficeMessages::openFailure(path, toQ(e.Message), handler->types(), passwordGiven));
    }
    supervisor.documentOpened();
    return doc;
}

// The workbook is loaded into a spreadsheet model of its own, without a
// frame, a window or a view: nothing is laid out for a screen that no one
// sees, which makes a load about twice as fast as through the desktop.
// The type is detected first (deeply, as the desktop does), and only a
// spreadsheet filter may load it. A package whose signature was detected
// before takes the type found then: the detection reads nothing else of it.
Reference<lang::XComponent> OfficeWorker::loadModel(const QString& path, std::vector<beans::PropertyValue> args,
                                                    QuietInteractionHandler& handler, const QString& signature)
{
    m_loadBegun = false;
    std::optional<StageTimer> detecting(std::in_place, "detect", path);
    const Reference<uno::XComponentContext>& remote = supervisor.remote();
    // The services used for every load are made once per office.
    if (m_servicesGeneration != supervisor.generation() || !m_detection.is()) {
        m_factory = remote->getServiceManager();
        m_detection.set(m_factory->createInstanceWithContext(OUString("com.sun.star.document.TypeDetection"), remote),
                        UNO_QUERY_THROW);
        m_fonts = std::make_unique<FontSubstitutes>(remote);
        m_servicesGeneration = supervisor.generation();
    }
    args.push_back(prop("URL", uno::Any(fileUrl(path))));
    OUString type, filter;
    if (const auto known = m_detectedTypes.constFind(signature); !signature.isEmpty() && known != m_detectedTypes.cend()) {
        type = toOU(known->type);
        filter = toOU(known->filter);
    } else {
        uno::Sequence<beans::PropertyValue> descriptor = props(args);
        type = m_detection->queryTypeByDescriptor(descriptor, true);
        if (type.isEmpty())
            throw AppError(OfficeMessages::openFailure(path, QStringLiteral("type detection failed"), handler.types(),
                                                       !supervisor.options().password.isEmpty()));
        for (const beans::PropertyValue& p : std::as_const(descriptor))
            if (p.Name == "FilterName")
                p.Value >>= filter;
        if (filter.isEmpty()) {
            uno::Sequence<beans::PropertyValue> typeProps;
            Reference<container::XNameAccess>(m_detection, UNO_QUERY_THROW)->getByName(type) >>= typeProps;
            for (const beans::PropertyValue& p : std::as_const(typeProps))
                if (p.Name == "PreferredFilter")
                    p.Value >>= filter;
        }
        if (!signature.isEmpty())
            m_detectedTypes.insert(signature, {toQ(type), toQ(filter)});
    }
    // The filter the detection names for Excel 2007-365 workbooks makes the
    // office check the package's digital signatures after every load, for
    // nothing here: the .xls keeps none, and no one sees the check's
    // result. Its filter for Office Open XML spreadsheets runs the same
    // import without that check (its other difference, the dialect it
    // writes, is for an export to .xlsx), when the office has it.
    if (filter == "Calc MS Excel 2007 XML" && documentServiceOf(OUString("Calc Office Open XML")) == SpreadsheetService)
        filter = OUString("Calc Office Open XML");
    if (documentServiceOf(filter) != SpreadsheetService)
        throw AppError(
            QStringLiteral("LibreOffice could not open \"%1\": it is not a workbook that LibreOffice can read.").arg(path));
    // Text (a .csv among them) needs import settings that only a person
    // can give; it is not a workbook either.
    if (type.startsWith("calc_Text") || filter.startsWith("Text - txt - csv"))
        throw AppError(
            QStringLiteral("LibreOffice could not open \"%1\": it is a text file (such as .csv), not a workbook.").arg(path));
    Reference<frame::XLoadable> model(
        m_factory->createInstanceWithContext(OUString("com.sun.star.sheet.SpreadsheetDocument"), remote), UNO_QUERY_THROW);
    args.push_back(prop("FilterName", uno::Any(filter)));
    qCDebug(lcTiming, "filter %s %s", qPrintable(toQ(filter)), qPrintable(path));
    detecting.reset();
    m_loadBegun = true;
    try {
        model->load(props(args));
    } catch (...) {
        close(Reference<lang::XComponent>(model, UNO_QUERY));
        throw;
    }
    return Reference<lang::XComponent>(model, UNO_QUERY_THROW);
}

// Which document a filter makes is the same for every office of the
// installation: asked once per filter.
QString OfficeWorker::documentServiceOf(const OUString& filter)
{
    const QString name = toQ(filter);
    if (filter.isEmpty() || m_filterServices.contains(name))
        return m_filterServices.value(name);
    Reference<container::XNameAccess> filters(
        m_factory->createInstanceWithContext(OUString("com.sun.star.document.FilterFactory"), supervisor.remote()),
        UNO_QUERY_THROW);
    uno::Sequence<beans::PropertyValue> filterProps;
    if (filters->hasByName(filter))
        filters->getByName(filter) >>= filterProps;
    OUString documentService;
    for (const beans::PropertyValue& p : std::as_const(filterProps))
        if (p.Name == "DocumentService")
            p.Value >>= documentService;
    m_filterServices.insert(name, toQ(documentService));
    return toQ(documentService);
}

QList<ContentLoss> OfficeWorker::store(const Reference<lang::XComponent>& doc, const QString& target,
                                       const LoneSurrogateFinds& mends, const QString& source, PackageValues values,
                                       const XlsxPackage* package)
{
    const long officePid = supervisor.pid();
    {
        std::lock_guard lock(m_storeMutex);
        m_partial = PartialStore(target, officePid);
    }
    struct StoreEnd {
        OfficeWorker& w;
        ~StoreEnd()
        {
            std::lock_guard lock(w.m_storeMutex);
            w.m_partial = PartialStore();
        }
    } storeEnd{*this};
    auto* handler = new QuietInteractionHandler(QuietInteractionHandler::PassWarnings);
    Reference<task::XInteractionHandler> handlerRef(handler);
    std::vector<beans::PropertyValue> args{
        prop("FilterName", uno::Any(OUString("MS Excel 97"))),
        prop("Overwrite", uno::Any(true)),
        prop("InteractionHandler", uno::Any(handlerRef)),
    };
    // A workbook opened with its password would be written encrypted with
    // it, and the file's records could not be mended or read back: it is
    // written without, and that is said.
    const bool decrypted = !m_encryptedSource.isEmpty() && source == m_encryptedSource;
    if (decrypted)
        args.push_back(prop("EncryptionData", uno::Any(uno::Sequence<beans::NamedValue>())));
    QList<ContentLoss> losses;
    try {
        // The steps and their order are the pipeline's.
        XlsStorePipeline pipeline(doc, source, target, mends, std::move(values),
                                  supervisor.options().checkExportLimits, package, m_fonts.get());
        losses = pipeline.readyForStore();
        Reference<frame::XStorable> storable(doc, UNO_QUERY_THROW);
        auto storeOnce = [&] {
            StageTimer timer("store", target);
            storable->storeToURL(fileUrl(target), props(args));
            XlsStorePipeline::Patched patched = pipeline.patchWrittenFile();
            if (!patched.lockFailure.isEmpty())
                throw AppError(OfficeMessages::saveFailure(target, patched.lockFailure));
            if (!patched.unsound.isEmpty())
                throw AppError(QStringLiteral("\"%1\" was written, but other programs would refuse the .xls file (%2); "
                                              "it was not put in place.")
                                   .arg(target, patched.unsound));
            losses += patched.losses;
        };
        storeOnce();
        losses += pipeline.checkWrittenFile(storeOnce);
        losses += pipeline.sheetFeatureLosses();
        // A sheet's name with a lone surrogate is named as the office holds
        // and writes it (U+FFFD in its place), wherever a step took the
        // package's: no line or report may carry such text.
        for (ContentLoss& loss : losses)
            loss.sheet = WithoutLoneSurrogates(std::move(loss.sheet));
    } catch (const lang::DisposedException&) {
        removePartialStore();
        officeGone(QStringLiteral("saving \"%1\"").arg(target));
    } catch (const uno::RuntimeException& e) {
        removePartialStore();
        if (!supervisor.bridgeAlive())
            officeGone(QStringLiteral("saving \"%1\"").arg(target));
        throw AppError(describeSaveFailure(target, source, toQ(e.Message)));
    } catch (const uno::Exception& e) {
        removePartialStore();
        throw AppError(describeSaveFailure(target, source, toQ(e.Message)));
    }
    // What the office asked during the store was answered; a question is
    // no finding of content that did not fit, so it is only logged.
    for (const QString& m : handler->messages())
        if (!m.isEmpty())
            qWarning("LibreOffice asked while saving %s: %s", qPrintable(target), qPrintable(m));
    if (decrypted)
        losses.prepend(ContentLoss{QString(), QString(), QString(),
                                   LossText(QT_TRANSLATE_NOOP("Losses", "The workbook is encrypted with a password; "
                                                                        "the .xls file is written without one, not "
                                                                        "encrypted: anyone who has the file can read "
                                                                        "it. Its values are as LibreOffice reads "
                                                                        "them, not held against the workbook's own, "
                                                                        "which only the office can read.")),
                                   LossKind::WorkbookEncrypted});
    return losses;
}

// The office reports a folder it may not write to as a plain write error,
// and a full disk often as an internal code ("0x11b(Error Area:Io
// Class:Abort Code:27)"); the folder itself tells the real reason. Room
// for about twice the workbook is asked for by writing it: a folder that
// cannot take that is the cause, whatever the office says.
QString OfficeWorker::describeSaveFailure(const QString& target, const QString& source, const QString& officeMessage)
{
    const QString folder = QFileInfo(target).absolutePath();
    if (::access(QFile::encodeName(folder).constData(), W_OK) != 0 && errno == EACCES)
        return QStringLiteral("LibreOffice could not save \"%1\": permission denied.").arg(target);
    const qint64 room = std::clamp<qint64>(2 * QFileInfo(source).size(), 64 << 10, 64 << 20);
    if (const QString cause = WholeFile::roomFor(folder, room); !cause.isEmpty())
        return QStringLiteral("LibreOffice could not save \"%1\": %2.").arg(target, cause);
    return OfficeMessages::saveFailure(target, officeMessage);
}

void OfficeWorker::notePartialStore()
{
    std::lock_guard lock(m_storeMutex);
    m_partial.note();
}

void OfficeWorker::removePartialStore()
{
    std::lock_guard lock(m_storeMutex);
    m_partial.remove();
}

void OfficeWorker::close(const Reference<lang::XComponent>& doc)
{
    if (!doc.is())
        return;
    StageTimer timer("close", QString());
    // A document model disposed before it was closed closes itself (as by
    // close(true)): one call, where asking for its closing interface first
    // would take two.
    try {
        doc->dispose();
    } catch (const uno::Exception&) {
    }
}
