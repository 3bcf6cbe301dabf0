#pragma once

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
QByteArray encodeInt(int value);
int decodeInt(const QByteArray& data);

// Takes the next whole frame off `device`; false while it is still on its
// way. A frame longer than any job can be marks the peer as broken:
// `broken` is then set.
bool takeFrame(QIODevice& device, char& kind, QByteArray& data, bool& broken);

} // namespace JobMessages
