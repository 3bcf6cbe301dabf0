#pragma once

#include <QString>
#include <functional>

class DialogService;

inline const QString SampleListKey = QStringLiteral("tamarisk");

// Scrambles text for the settings store. The text's UTF-8 bytes each become
// one character of code 1..255 shifted by the cycling key: v = c + k, less
// 255 above 255. The counter is 16-bit: 32,767 bytes or more fail with an
// overflow. Yields once per character.
QString ScrambleText(const QString& text, const QString& key, const std::function<void()>& yield = {});
// Undoes ScrambleText: v = c - k, plus 255 below 1, then the bytes are read
// back as UTF-8.
QString UnscrambleText(const QString& text, const QString& key, const std::function<void()>& yield = {});

// The sample folder: "Samples" beside the program, or, when there is none,
// the installed one in the shared data folder.
QString SamplesFolder();

// Stores the scrambled "|"-joined paths of the sample folder's files under
// "Snapshot".
void RecordSampleFiles(const std::function<void()>& yield = {});

inline const QString OpenSamplesQuestion = QStringLiteral(
    "Would you like this software to open the folder where these sample files are stored (so that you can view "
    "them before working with them)?");

// Adds each recorded sample that exists and is not listed yet, then offers
// to open the sample folder.
struct LoadSampleFiles {
    DialogService& dialogs;
    std::function<bool(const QString&)> listContains;
    std::function<void(const QString&)> addFile;
    std::function<void()> yield = [] {};

    void operator()();
};
