/*
 * Loads a one-cell flat XML spreadsheet from memory into the office and throws it away again,
 * timed as the "formula-names" stage. The bytes become an input stream in the office's context, an
 * empty spreadsheet model is created there, and the model is loaded hidden from that stream with
 * the flat XML filter. The document is disposed whether or not the load worked. Any UNO exception
 * is logged and turns the answer into false.
 */
#include "office/FormulaNameTable.h"

#include "core/Timing.h"
#include "fidelity/UnoConversions.h"

#include <com/sun/star/frame/XLoadable.hpp>
#include <com/sun/star/io/SequenceInputStream.hpp>
#include <com/sun/star/io/XInputStream.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>

namespace FormulaNameTable {

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY_THROW;
using rtl::OUString;

namespace {

// A flat OpenDocument spreadsheet whose one cell holds a formula in the
// ODF formula language.
const char Spreadsheet[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" office:version=\"1.3\""
    " office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">"
    "<office:body><office:spreadsheet><table:table table:name=\"S\"><table:table-row>"
    "<table:table-cell table:formula=\"of:=SUM(1;1)\"/>"
    "</table:table-row></table:table></office:spreadsheet></office:body></office:document>";

} // namespace

bool keepInOffice(const Reference<uno::XComponentContext>& remote)
{
    StageTimer timer("formula-names", QString());
    try {
        // Subtracting 1 from sizeof drops the array's terminating NUL, so the stream ends at the
        // closing tag.
        const uno::Sequence<sal_Int8> bytes(reinterpret_cast<const sal_Int8*>(Spreadsheet), sizeof Spreadsheet - 1);
        const Reference<io::XInputStream> stream(io::SequenceInputStream::createStreamFromSequence(remote, bytes),
                                                 UNO_QUERY_THROW);
        // Stream and model are both made through the remote context, so they live in the office
        // process.
        const Reference<frame::XLoadable> model(remote->getServiceManager()->createInstanceWithContext(
                                                    OUString("com.sun.star.sheet.SpreadsheetDocument"), remote),
                                                UNO_QUERY_THROW);
        const Reference<lang::XComponent> document(model, UNO_QUERY_THROW);
        uno::Sequence<beans::PropertyValue> args(4);
        args[0] = prop("URL", uno::Any(OUString("private:stream")));
        args[1] = prop("InputStream", uno::Any(stream));
        args[2] = prop("FilterName", uno::Any(OUString("OpenDocument Spreadsheet Flat XML")));
        args[3] = prop("Hidden", uno::Any(true));
        bool loaded = false;
        // A failed load is only logged here, so the document created above is still disposed.
        try {
            model->load(args);
            loaded = true;
        } catch (const uno::Exception& e) {
            qCDebug(lcTiming, "the spreadsheet that keeps the formula names did not load: %s",
                    qPrintable(toQ(e.Message)));
        }
        // Disposing happens on both paths; only `loaded` tells them apart.
        document->dispose();
        return loaded;
    } catch (const uno::Exception& e) {
        qCDebug(lcTiming, "the formula names could not be kept: %s", qPrintable(toQ(e.Message)));
        return false;
    }
}

} // namespace FormulaNameTable
