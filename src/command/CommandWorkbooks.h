#pragma once

#include <QHash>
#include <QStringList>

class DialogService;

// The workbooks a command converts, found as the window finds them.
struct CommandWorkbooks {
    QStringList paths;      // in order, each file once
    QStringList unaddable;  // files left out for names that are not valid UTF-8
    QHash<QString, QString> roots; // a file found in a folder given -> that folder
};

// Each input in order: a file as given (as a drop adds it), a folder with
// every file of one of `extensions` ("*" for all) in its tree, in the order and
// under the rules of "Add All XLSX Files In Folder". A file reached twice,
// under the same or another path, is kept at its first place only. A
// failure while scanning is reported through `dialogs`.
CommandWorkbooks CollectWorkbooks(const QStringList& inputs, const QStringList& extensions, DialogService& dialogs);
