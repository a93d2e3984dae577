// Starts the built program offscreen with a profile on the command line and a
// quit request: it opens the profile, closes its window and exits with 0.

#include "support/TempDir.h"
#include "support/TestEnvironment.h"

#include "engine/LevelArray.h"
#include "engine/ReportDB.h"
#include "schema/ElementTree.h"
#include "schema/Profile.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>

#include <csignal>
#include <filesystem>
#include <iterator>

using namespace tarnwick;

namespace {

QString programPath() { return QString::fromStdString((testsupport::buildLibraryDir() / ".." / "bin" / "tarnwick").string()); }

struct RunResult {
    int exitCode = -1;
    bool finished = false;
    QString errors;
};

RunResult runProgram(const QStringList& args, const std::string& configHome, const std::string& dataHome)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(configHome));
    env.insert("XDG_DATA_HOME", QString::fromStdString(dataHome));
    process.setProcessEnvironment(env);
    process.start(programPath(), args);
    RunResult result;
    result.finished = process.waitForFinished(60000);
    if (!result.finished)
        process.kill();
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

} // namespace

TEST(ProgramRun, OpensAProfileFromTheCommandLineAndQuitsCleanly)
{
    testsupport::TempDir config, data, work;
    const std::string profile = work.file("orders.pz").string();
    {
        CReportDB fields;
        CElementTree elements;
        GetLevelArray().ClearAll();
        GetLevelArray()[1].SetName("Order");
        ProfileTargets targets;
        targets.fields = &fields;
        targets.elementTree = &elements;
        ASSERT_TRUE(CProfile(targets).Save(profile));
        GetLevelArray().ClearAll();
    }

    const RunResult run = runProgram({QString::fromStdString(profile), "-Quit"}, config.path().string(),
                                     data.path().string());
    ASSERT_TRUE(run.finished) << run.errors.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();

    // The profile was opened (it heads the recent list) and the window's placement was saved.
    QSettings saved(QString::fromStdString(config.file("Quelltane/Tarnwick.ini").string()), QSettings::IniFormat);
    EXPECT_EQ(saved.value("Recent Profile List/File1").toString().toStdString(), profile);
    EXPECT_TRUE(saved.contains("Settings/WindowNormalSize"));
}

TEST(ProgramRun, EmbeddingStartsExitAtOnceAndRegisterWritesTheDesktopEntry)
{
    testsupport::TempDir config, data;
    EXPECT_EQ(runProgram({"/Embedding"}, config.path().string(), data.path().string()).exitCode, 0);
    EXPECT_EQ(runProgram({"-Register"}, config.path().string(), data.path().string()).exitCode, 0);
    const auto desktop = data.file("applications/tarnwick.desktop");
    EXPECT_NE(testsupport::readFile(desktop).find("MimeType=application/x-tarnwick-profile;"), std::string::npos);
    EXPECT_NE(testsupport::readFile(data.file("mime/packages/tarnwick-profile.xml")).find("*.pz"), std::string::npos);
    EXPECT_EQ(runProgram({"/unregserver"}, config.path().string(), data.path().string()).exitCode, 0);
    EXPECT_FALSE(std::filesystem::exists(desktop));
}

// A termination signal ends the program as Exit does, asking nothing: it
// exits promptly with 0 and its private work folder is gone.
TEST(ProgramRun, TerminationSignalsEndTheRunAndRemoveTheWorkFolder)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        testsupport::TempDir config, data, work;
        {
            QSettings settings(QString::fromStdString(config.file("Quelltane/Tarnwick.ini").string()),
                               QSettings::IniFormat);
            settings.setValue("Settings/WorkPath", QString::fromStdString(work.path().string()));
        }
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(config.path().string()));
        env.insert("XDG_DATA_HOME", QString::fromStdString(data.path().string()));
        process.setProcessEnvironment(env);
        process.start(programPath(), {});
        ASSERT_TRUE(process.waitForStarted(60000));
        // The private work folder shows the program is up.
        auto workFolders = [&] {
            return std::distance(std::filesystem::directory_iterator(work.path()), std::filesystem::directory_iterator());
        };
        for (int i = 0; i < 600 && workFolders() == 0 && process.state() == QProcess::Running; ++i)
            process.waitForFinished(100);
        ASSERT_EQ(workFolders(), 1) << process.readAllStandardError().toStdString();
        ::kill(static_cast<pid_t>(process.processId()), signal);
        const bool finished = process.waitForFinished(30000);
        if (!finished)
            process.kill();
        ASSERT_TRUE(finished);
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << process.readAllStandardError().toStdString();
        EXPECT_EQ(process.exitCode(), 0);
        EXPECT_EQ(workFolders(), 0);
    }
}
