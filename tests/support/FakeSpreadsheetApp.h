#pragma once

#include "convert/SpreadsheetApp.h"
#include "core/AppError.h"

#include <QFile>
#include <QMap>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// A spreadsheet application for tests of the conversion logic. It records
// every call in order, fails any operation it is told to, takes as long to
// open a path as it is told (so later workbooks can finish first), and
// writes a small marker file on SaveAs. Its calls may come from any thread.
class FakeSpreadsheetFactory : public SpreadsheetAppFactory {
public:
    struct Shared {
        std::mutex mutex;
        QStringList calls;
        QMap<QString, QString> failures;     // operation -> description
        QMap<QString, QString> failingPaths; // path opened -> description of the open failure
        QMap<QString, QList<ContentLoss>> saveLosses; // path opened -> what its save says did not fit
        QString runningName;                 // empty: nothing runs
        std::function<void(const QString&)> onCall; // runs inside every call
        QMap<QString, int> openDelays;       // path opened -> milliseconds the open takes
        QMap<QString, int> saveDelays;       // path opened -> milliseconds the save takes, its file written
        // path opened -> why a save fails after writing its file; the failure names the file
        QMap<QString, QString> failuresOnceWritten;
        bool markSource = false;             // the saved file names the workbook it came from
        int capacity = 1;                    // instances that work at once
        int warmUps = 0;
        QList<int> workLeft;                 // what runs said they had left, in order
        int shutdowns = 0;
    };

    std::shared_ptr<Shared> state = std::make_shared<Shared>();

    QStringList calls() const
    {
        std::lock_guard lock(state->mutex);
        return state->calls;
    }
    void failAt(const QString& operation, const QString& description = QStringLiteral("fake failure"))
    {
        state->failures[operation] = description;
    }

    std::unique_ptr<SpreadsheetApp> createInstance() override
    {
        record(state, QStringLiteral("create"));
        return std::make_unique<Instance>(state);
    }
    int capacity() const override
    {
        std::lock_guard lock(state->mutex);
        return state->capacity;
    }
    void shutdown() override
    {
        std::lock_guard lock(state->mutex);
        ++state->shutdowns;
    }
    void warmUp() override
    {
        std::lock_guard lock(state->mutex);
        ++state->warmUps;
    }
    void workLeft(int workbooks) override
    {
        std::lock_guard lock(state->mutex);
        state->workLeft << workbooks;
    }

    std::unique_ptr<SpreadsheetApp> attachToRunning() override
    {
        record(state, QStringLiteral("attach"));
        if (state->runningName.isEmpty())
            throw AppError(QStringLiteral("no running instance"));
        return std::make_unique<Instance>(state);
    }

private:
    static void record(const std::shared_ptr<Shared>& s, const QString& call, const QString& op = QString())
    {
        std::function<void(const QString&)> hook;
        QString failure;
        {
            std::lock_guard lock(s->mutex);
            s->calls << call;
            hook = s->onCall;
            const QString key = op.isEmpty() ? call : op;
            failure = s->failures.value(key);
        }
        if (hook)
            hook(call);
        if (!failure.isEmpty())
            throw AppError(failure);
    }

    class Instance : public SpreadsheetApp {
    public:
        explicit Instance(std::shared_ptr<Shared> s) : m_s(std::move(s)) {}
        ~Instance() override { record(m_s, QStringLiteral("release"), QStringLiteral("-")); }
        QString name() override
        {
            record(m_s, QStringLiteral("name"));
            return m_s->runningName;
        }
        void openWorkbook(const QString& path) override
        {
            record(m_s, QStringLiteral("open ") + path, QStringLiteral("open"));
            failForPath(path);
            m_opened = path;
        }
        void openWorkbookEditable(const QString& fileName) override
        {
            record(m_s, QStringLiteral("open editable ") + fileName, QStringLiteral("open"));
            failForPath(fileName);
        }
        void setDisplayAlerts(bool show) override
        {
            record(m_s, QStringLiteral("alerts ") + (show ? QStringLiteral("on") : QStringLiteral("off")),
                   QStringLiteral("alerts"));
        }
        QList<ContentLoss> saveActiveWorkbookAs(const QString& fileName, qint16 fileFormat) override
        {
            record(m_s, QStringLiteral("save %1 %2").arg(fileName).arg(fileFormat), QStringLiteral("save"));
            QFile f(fileName);
            if (!f.open(QIODevice::WriteOnly))
                throw AppError(QStringLiteral("cannot write ") + fileName);
            int delay = 0;
            QString failure;
            {
                std::lock_guard lock(m_s->mutex);
                f.write(m_s->markSource ? "converted from " + m_opened.toUtf8() : QByteArray("converted"));
                delay = m_s->saveDelays.value(m_opened);
                failure = m_s->failuresOnceWritten.value(m_opened);
            }
            f.close();
            if (delay > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            if (!failure.isEmpty())
                throw AppError(QStringLiteral("\"%1\" %2").arg(fileName, failure)); // as a failed read-back
            std::lock_guard lock(m_s->mutex);
            return m_s->saveLosses.value(m_opened);
        }
        void quit() override { record(m_s, QStringLiteral("quit")); }

    private:
        void failForPath(const QString& path)
        {
            QString failure;
            int delay = 0;
            {
                std::lock_guard lock(m_s->mutex);
                failure = m_s->failingPaths.value(path);
                delay = m_s->openDelays.value(path);
            }
            if (delay > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                record(m_s, QStringLiteral("opened ") + path, QStringLiteral("-"));
            }
            if (!failure.isEmpty())
                throw AppError(failure);
        }
        std::shared_ptr<Shared> m_s;
        QString m_opened;
    };
};
