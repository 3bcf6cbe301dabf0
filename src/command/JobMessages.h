#pragma once

#include "command/ConversionReport.h"
#include "core/CommandLine.h"

#include <QByteArray>
#include <QString>
#include <optional>

class QIODevice;

// The messages of a conversion job handed from a command to the process
// that converts it (the open window or the conversion service), over a
// local socket of the user's alone. Each is a length-prefixed frame of a
// kind byte and its data.
namespace JobMessages {

// Command to converter.
constexpr char Job = 'J';     // the request, first and once
constexpr char Columns = 'W'; // the terminal's new width
constexpr char Stop = 'S';    // a signal's number: stop as Ctrl-C stops
// Converter to command.
constexpr char Accepted = 'A'; // the job is taken: from now on it is done there
constexpr char Errors = 'E';   // bytes for the standard error output
constexpr char Output = 'O';   // bytes for the standard output
// What the command needs to tell which targets were replaced, should the
// converter die in the middle of the job; each is on its way before the
// next target is replaced.
constexpr char Workbooks = 'L'; // the sources the run converts, in order
constexpr char Placing = 'P';   // a target about to be replaced: its line, and the copy's identity
constexpr char Reported = 'R';  // a workbook through: its line of the report
constexpr char Finished = 'F'; // the exit status; the last message

// What a command sends with its job: its request, with every path made
// absolute against its working folder, and how its error output shows.
struct JobRequest {
    ConvertRequest request;
    bool terminal = false;
    int columns = 80;
};

QByteArray frame(char kind, const QByteArray& data = QByteArray());
QByteArray encodeJob(const JobRequest& job);
std::optional<JobRequest> decodeJob(const QByteArray& data);
QByteArray encodeWorkbooks(const QStringList& sources);
std::optional<QStringList> decodeWorkbooks(const QByteArray& data);

// A target about to be replaced by the copy whose file has this identity.
struct Placement {
    ReportEntry entry;
    quint64 device = 0;
    quint64 inode = 0;
};
QByteArray encodePlacement(const Placement& placement);
std::optional<Placement> decodePlacement(const QByteArray& data);
QByteArray encodeEntry(const ReportEntry& entry);
std::optional<ReportEntry> decodeEntry(const QByteArray& data);

QByteArray encodeInt(int value);
int decodeInt(const QByteArray& data);

// Takes the next whole frame off `device`; false while it is still on its
// way. A frame longer than any job can be marks the peer as broken:
// `broken` is then set.
bool takeFrame(QIODevice& device, char& kind, QByteArray& data, bool& broken);

} // namespace JobMessages
