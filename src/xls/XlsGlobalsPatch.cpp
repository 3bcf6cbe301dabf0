#include "xls/XlsGlobalsPatch.h"

#include "xls/BiffIds.h"
#include "xls/BiffRecords.h"
#include "xls/LittleEndian.h"
#include "xls/XlsFile.h"

#include <QList>

#include <vector>

namespace {

using Biff::Bof, Biff::Eof, Biff::BoundSheet, Biff::FilePass, Biff::MacroSheetSubstream;
using namespace Biff::BoundSheetLayout;

struct ByteEdit {
    qsizetype at = 0; // in the stream
    char value = 0;
};

} // namespace

bool XlsGlobalsPatch::apply(XlsFile& file)
{
    m_error.clear();
    if (isEmpty())
        return true;
    const QByteArray* stream = &file.workbook();
    std::vector<ByteEdit> edits;
    try {
        BiffRecords records(*stream, 0);
        BiffRecord r;
        if (!records.next(r) || r.type != Bof)
            throw BiffError("its workbook stream does not begin as a workbook");
        int sheet = 0;
        bool ended = false;
        while (!ended && records.next(r)) {
            const qsizetype data = r.offset + 4;
            switch (r.type) {
            case Eof:
                ended = true;
                break;
            case FilePass:
                throw BiffError("it is encrypted");
            case BoundSheet:
                if (r.size < NameAt)
                    throw BiffError("a sheet's record is too short");
                if (const auto state = m_states.constFind(sheet); state != m_states.constEnd())
                    edits.push_back({data + StateAt, char((quint8(r.data[StateAt]) & ~0x03) | *state)});
                if (m_macroSheets.contains(sheet)) {
                    edits.push_back({data + KindAt, char(MacroSheetKind)});
                    const qsizetype bof = qsizetype(u32At(*stream, data));
                    if (bof < 0 || bof + 8 > stream->size() || u16At(*stream, bof) != Bof || u16At(*stream, bof + 2) < 4)
                        throw BiffError("a macro sheet's substream is not where its record says");
                    edits.push_back({bof + 4 + 2, char(MacroSheetSubstream & 0xFF)});
                    edits.push_back({bof + 4 + 3, char(MacroSheetSubstream >> 8)});
                }
                ++sheet;
                break;
            default:
                break;
            }
        }
        if (!ended)
            throw BiffError("its workbook records end before their end record");
        if ((!m_states.isEmpty() && m_states.lastKey() >= sheet)
            || (!m_macroSheets.isEmpty() && m_macroSheets.lastKey() >= sheet))
            throw BiffError("it has fewer sheets than the workbook");
    } catch (const BiffError& e) {
        m_error = QString::fromUtf8(e.what());
        return false;
    }
    QByteArray changed = *stream;
    for (const ByteEdit& edit : edits)
        changed[edit.at] = edit.value;
    file.workbook() = std::move(changed);
    return true;
}
