#pragma once
// Runs tests of this very program again in a process of its own, on a
// private X server (Xvfb) under a window manager (openbox), where windows
// have frames and are placed by the manager as on a user's desktop; the
// offscreen platform the tests otherwise use has neither. The tests run
// there see TARNWICK_UNDER_WINDOW_MANAGER set; run any other way they skip.
// Every wait is bounded, and the server and the manager end with the call.

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <optional>
#include <string>

namespace testsupport {

inline constexpr char kUnderWindowManager[] = "TARNWICK_UNDER_WINDOW_MANAGER";

// True in the process that RunUnderWindowManager started.
inline bool IsUnderWindowManager()
{
    return std::getenv(kUnderWindowManager) != nullptr;
}

struct WindowManagerRun {
    bool ran = false;        // false: Xvfb or openbox is not installed, or did not start
    std::string why;         // when it did not run
    int exitCode = -1;       // the tests' exit code
    std::string output;      // what they wrote
};

namespace detail {

// Ends a process this helper started, at once if it does not end when asked.
inline void End(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// Reads the process's output until it holds `token`; false after timeoutMs.
inline bool WaitForOutput(QProcess& process, const QByteArray& token, QByteArray& seen, int timeoutMs)
{
    const int step = 200;
    for (int waited = 0; waited < timeoutMs && !seen.contains(token); waited += step) {
        if (process.state() == QProcess::NotRunning)
            return false;
        process.waitForReadyRead(step);
        seen += process.readAllStandardOutput();
    }
    return seen.contains(token);
}

} // namespace detail

// The tests matching `filter` of this program, run on a private X server
// under openbox.
inline WindowManagerRun RunUnderWindowManager(const QString& filter)
{
    WindowManagerRun run;
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (xvfb.isEmpty() || openbox.isEmpty()) {
        run.why = "Xvfb or openbox is not installed";
        return run;
    }

    // The server picks a free display and writes its number on its output.
    QProcess server;
    server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
    QByteArray number;
    if (!server.waitForStarted(10000) || !detail::WaitForOutput(server, "\n", number, 20000)) {
        detail::End(server);
        run.why = "Xvfb did not start";
        return run;
    }
    const QString display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());

    // openbox runs its start-up command once it manages the display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    QProcess manager;
    manager.setProcessEnvironment(environment);
    const QByteArray ready = "window-manager-ready";
    manager.start(openbox, {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                            QStringLiteral("echo ") + QString::fromLatin1(ready)});
    QByteArray said;
    if (!manager.waitForStarted(10000) || !detail::WaitForOutput(manager, ready, said, 20000)) {
        detail::End(manager);
        detail::End(server);
        run.why = "openbox did not start";
        return run;
    }

    QProcess tests;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QString::fromLatin1(kUnderWindowManager), QStringLiteral("1"));
    tests.setProcessEnvironment(environment);
    tests.setProcessChannelMode(QProcess::MergedChannels);
    tests.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    run.ran = tests.waitForStarted(10000) && tests.waitForFinished(120000);
    run.output = tests.readAll().toStdString();
    if (run.ran)
        run.exitCode = tests.exitStatus() == QProcess::NormalExit ? tests.exitCode() : -1;
    else
        run.why = "the tests did not end within two minutes";
    detail::End(tests);
    detail::End(manager);
    detail::End(server);
    return run;
}

} // namespace testsupport
