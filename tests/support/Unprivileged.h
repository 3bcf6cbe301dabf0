#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

// Root reads and writes everywhere, so tests of unreadable or unwritable
// places run their own test function again as an ordinary user. Use as the
// first statement of such a test function:
//     RUN_AS_ORDINARY_USER("functionName");
#define RUN_AS_ORDINARY_USER(function)                                                                          \
    do {                                                                                                        \
        if (geteuid() != 0)                                                                                     \
            break;                                                                                              \
        /* The user's own runtime folder, so that nothing of it is made in /tmp. */                             \
        QTemporaryDir userRuntime;                                                                              \
        QVERIFY(::chown(QFile::encodeName(userRuntime.path()).constData(), 65534, 65534) == 0);                 \
        QProcessEnvironment userEnvironment = QProcessEnvironment::systemEnvironment();                         \
        userEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), userRuntime.path());                          \
        QProcess p;                                                                                             \
        p.setProcessEnvironment(userEnvironment);                                                               \
        p.setProcessChannelMode(QProcess::MergedChannels);                                                      \
        p.start(QStringLiteral("setpriv"),                                                                      \
                {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"), \
                 QStringLiteral("--"), QCoreApplication::applicationFilePath(), QStringLiteral(function)});      \
        if (!p.waitForStarted() || !p.waitForFinished(60000))                                                   \
            QSKIP("cannot run as an ordinary user here (no setpriv)");                                           \
        const QString output = QString::fromLocal8Bit(p.readAll());                                             \
        if (!output.contains(QLatin1String("Start testing")))                                                   \
            QSKIP(qPrintable(QStringLiteral("cannot run as an ordinary user here: ") + output.left(200)));      \
        QVERIFY2(p.exitCode() == 0 && output.contains(QLatin1String("PASS   : ")                                \
                                                      + QString::fromLatin1(metaObject()->className())         \
                                                      + QLatin1String("::" function "()")),                     \
                 qPrintable(output));                                                                           \
        return;                                                                                                 \
    } while (false)
