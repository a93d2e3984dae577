// Starts the built program offscreen with a profile on the command line and a
// quit request: it opens the profile, closes its window and exits with 0.

#include "support/TempDir.h"
#include "support/TestEnvironment.h"

#include "core/WorkFiles.h"
#include "engine/LevelArray.h"
#include "engine/ReportDB.h"
#include "schema/ElementTree.h"
#include "schema/Profile.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>

#include <csignal>
#include <filesystem>
#include <iterator>
#include <set>

using namespace tarnwick;

namespace {

QString programPath() { return QString::fromStdString((testsupport::buildLibraryDir() / ".." / "bin" / "tarnwick").string()); }

struct RunResult {
    int exitCode = -1;
    bool finished = false;
    QString errors;
};

RunResult runProgram(const QStringList& args, const std::string& configHome, const std::string& dataHome,
                     const QString& program = programPath())
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(configHome));
    env.insert("XDG_DATA_HOME", QString::fromStdString(dataHome));
    process.setProcessEnvironment(env);
    process.start(program, args);
    RunResult result;
    result.finished = process.waitForFinished(60000);
    if (!result.finished)
        process.kill();
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

// The arguments of a desktop entry's Exec key as GLib reads them: the key
// file's string value, split as a shell would, then the field codes of a
// start with no file expanded ("%%" a "%", "%f" nothing); a "%" of no field
// code is an error.
std::vector<std::string> execAsGLibReadsIt(const std::filesystem::path& desktop, std::string& error)
{
    GError* failure = nullptr;
    GKeyFile* file = g_key_file_new();
    gchar* exec = nullptr;
    gint argc = 0;
    gchar** argv = nullptr;
    std::vector<std::string> arguments;
    if (g_key_file_load_from_file(file, desktop.c_str(), G_KEY_FILE_NONE, &failure) &&
        (exec = g_key_file_get_string(file, "Desktop Entry", "Exec", &failure)) != nullptr &&
        g_shell_parse_argv(exec, &argc, &argv, &failure)) {
        for (gint i = 0; i < argc; ++i) {
            const std::string argument = argv[i];
            if (argument == "%f")
                continue;
            std::string expanded;
            for (std::size_t at = 0; at < argument.size(); ++at) {
                if (argument[at] != '%')
                    expanded += argument[at];
                else if (at + 1 < argument.size() && argument[at + 1] == '%')
                    expanded += argument[++at];
                else
                    error = "a field code in " + argument;
            }
            arguments.push_back(expanded);
        }
    }
    if (failure) {
        error = failure->message;
        g_error_free(failure);
    }
    g_strfreev(argv);
    g_free(exec);
    g_key_file_free(file);
    return arguments;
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

// Registered from a folder of any name, the desktop entry's Exec key names the
// program as it is, read by GLib's own desktop entry parsing.
TEST(ProgramRun, RegisterFromAFolderOfAnyNameWritesAnExecKeyNamingTheProgram)
{
    for (const char* name : {"My Programs", "50% off", "x%f%uy", "say \"hi\"", "$HOME and ${PATH}", "a`id`b",
                             "back\\slash", "it's ~ #1 & more;", "Donn\u00e9es \\ \"%\" $`"}) {
        SCOPED_TRACE(name);
        testsupport::TempDir config, data, place;
        const std::filesystem::path folder = place.path() / name;
        std::filesystem::create_directories(folder / "bin");
        std::filesystem::create_directory_symlink(testsupport::buildLibraryDir(), folder / "lib");
        const std::filesystem::path program = folder / "bin" / "tarnwick";
        std::error_code linkError;
        std::filesystem::create_hard_link(programPath().toStdString(), program, linkError);
        if (linkError) {
            ASSERT_TRUE(std::filesystem::copy_file(programPath().toStdString(), program));
        }
        const RunResult run = runProgram({"-Register"}, config.path().string(), data.path().string(),
                                         QString::fromStdString(program.string()));
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        std::string error;
        EXPECT_EQ(execAsGLibReadsIt(data.file("applications/tarnwick.desktop"), error),
                  std::vector<std::string>{program.string()});
        EXPECT_EQ(error, "") << testsupport::readFile(data.file("applications/tarnwick.desktop"));
    }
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

namespace {

// The work folders in a folder.
std::set<std::string> WorkFoldersIn(const std::filesystem::path& folder)
{
    std::set<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (IsWorkFolderName(entry.path().filename().string()))
            found.insert(entry.path().filename().string());
    return found;
}

// Starts the program with its window and waits (bounded) until its work
// folder is there: the one folder of `folder` not among `before`.
std::string StartAndFindItsWorkFolder(QProcess& program, const std::string& configHome, const std::string& dataHome,
                                      const std::filesystem::path& folder, const std::set<std::string>& before)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(configHome));
    env.insert("XDG_DATA_HOME", QString::fromStdString(dataHome));
    program.setProcessEnvironment(env);
    program.start(programPath(), {});
    if (!program.waitForStarted(60000))
        return {};
    for (int waited = 0; waited < 60000 && program.state() == QProcess::Running; waited += 20) {
        for (const std::string& name : WorkFoldersIn(folder))
            if (!before.count(name))
                return name;
        program.waitForFinished(20);
    }
    return {};
}

} // namespace

// A program that is killed (kill -9) cannot remove its work folder: the next
// start does, and leaves the folder of a program that still runs.
TEST(ProgramRun, AStartRemovesTheWorkFolderOfAKilledProgramAndKeepsOneInUse)
{
    testsupport::TempDir config, data, work;
    {
        QSettings settings(QString::fromStdString(config.file("Quelltane/Tarnwick.ini").string()), QSettings::IniFormat);
        settings.setValue("Settings/WorkPath", QString::fromStdString(work.path().string()));
        settings.setValue("Settings/SplashScreen", 0);
    }
    QProcess killed, running;
    const std::string killedFolder =
        StartAndFindItsWorkFolder(killed, config.path().string(), data.path().string(), work.path(), {});
    ASSERT_FALSE(killedFolder.empty()) << killed.readAllStandardError().toStdString();
    killed.kill();
    ASSERT_TRUE(killed.waitForFinished(60000));
    ASSERT_EQ(WorkFoldersIn(work.path()), std::set<std::string>{killedFolder});
    const std::string runningFolder = StartAndFindItsWorkFolder(running, config.path().string(), data.path().string(),
                                                                work.path(), {killedFolder});
    ASSERT_FALSE(runningFolder.empty()) << running.readAllStandardError().toStdString();

    const RunResult run = runProgram({"-Quit"}, config.path().string(), data.path().string());
    ASSERT_TRUE(run.finished) << run.errors.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // The killed program's folder went; the running program's stays (the
    // last start removed its own at its exit).
    EXPECT_EQ(WorkFoldersIn(work.path()), std::set<std::string>{runningFolder});

    running.terminate();
    ASSERT_TRUE(running.waitForFinished(60000));
    EXPECT_TRUE(WorkFoldersIn(work.path()).empty());
}
