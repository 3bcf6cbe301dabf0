/*
 * Declares what lies behind the application error box: fixed procedure names to pass as the
 * location, the support address and the box's caption, which ErrorReportText uses to compose the
 * message and ErrorReport uses to show it.
 */
#pragma once

#include <QString>

class DialogService;

// Fixed texts naming the reporting procedures.
namespace ErrorLocation {
// Each of these is printed after "in " in the box's text.
inline const QString FormLoad = QStringLiteral("Tovanel2021/08/31.Form1.Form_Load");
inline const QString AddFiles = QStringLiteral("Tovanel2021/08/31.Form1.PushButton1_Click");
inline const QString ConversionRun = QStringLiteral("Tovanel2021/08/31.Form1.PushButton2_Click");
inline const QString BrowseOutput = QStringLiteral("Tovanel2021/08/31.Form1.PushButton3_Click");
inline const QString AddFolder = QStringLiteral("Tovanel2021/08/31.Form1.PushButton4_Click");
inline const QString ClearList = QStringLiteral("Tovanel2021/08/31.Form1.PushButton8_Click");
inline const QString LoadSamples = QStringLiteral("Tovanel2021/08/31.Form1.PushButton9_Click");
inline const QString DoItByFile = QStringLiteral("Tovanel2021/08/31.Excel1.DoItByFile");
inline const QString GetSubDirectories = QStringLiteral("Corvelle2021/08/31.AddFolder.GetSubDirectories2016");
inline const QString DropOnList = QStringLiteral("Tovanel2021/08/31.Form1.ListView1_OLEDragDrop");
} // namespace ErrorLocation

// Ends the box's text, after the request to send a screenshot.
inline const QString SupportEmail = QStringLiteral("support@varnholt.example");
// Given as the box's own title, so the application title set on the dialog service is not used.
inline const QString ErrorReportTitle = QStringLiteral("Application Error");

// The text of the "Application Error" box.
QString ErrorReportText(const QString& description, const QString& location, int step);

// Shows the warning box and returns when the user has pressed OK.
void ErrorReport(DialogService& dialogs, const QString& description, const QString& location, int step);
