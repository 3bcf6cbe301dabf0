#pragma once

#include "core/ContentLoss.h"

#include <QString>
#include <memory>

// One spreadsheet application instance, as the conversion uses it.
// Every operation that fails throws AppError with the application's own
// message as its description. Destroying the object releases the instance.
class SpreadsheetApp {
public:
    static constexpr qint16 BinaryWorkbookFormat = -4143;

    virtual ~SpreadsheetApp() = default;

    // The instance's default value property (its product name).
    virtual QString name() = 0;
    // Workbooks.Open with the path as its only, positional argument.
    virtual void openWorkbook(const QString& path) = 0;
    // Workbooks.Open with the named arguments fileName and Editable = true.
    virtual void openWorkbookEditable(const QString& fileName) = 0;
    virtual void setDisplayAlerts(bool show) = 0;
    // ActiveWorkbook.SaveAs with the named arguments fileName and
    // FileFormat. Answers what the format could not hold (the losses'
    // file left empty); empty when nothing was lost.
    virtual QList<ContentLoss> saveActiveWorkbookAs(const QString& fileName, qint16 fileFormat) = 0;
    // Ends the instance without asking anything and without saving again.
    virtual void quit() = 0;
};

// Creates instances and finds a running one. Every member is pure: a
// wrapper that forgets to pass one on does not compile.
class SpreadsheetAppFactory {
public:
    virtual ~SpreadsheetAppFactory() = default;
    // A new instance; throws AppError when none can be created.
    virtual std::unique_ptr<SpreadsheetApp> createInstance() = 0;
    // The user's running instance; throws AppError when none runs.
    virtual std::unique_ptr<SpreadsheetApp> attachToRunning() = 0;
    // Stops every process the factory started; called before the program
    // ends at once.
    virtual void shutdown() = 0;
    // How many instances can work at the same time, each on a thread of
    // its own (one per application process).
    virtual int capacity() const = 0;
    // Gets that capacity ready in the background, without waiting for it;
    // called once the window shows, and again when a run begins (offices
    // that died meanwhile are started again).
    virtual void warmUp() = 0;
    // How many instances can work at once right now (the application
    // processes that are up), at least one and at most capacity().
    virtual int workingCapacity() const { return capacity(); }
    // A run has `workbooks` left to convert: further processes start in
    // the background while that work pays for their start, never more than
    // the work can use.
    virtual void workLeft(int workbooks) { (void)workbooks; }
};
