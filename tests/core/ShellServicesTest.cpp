/*
 * Tests the settings store and shell services: values read and written as text, integers and
 * paths; the number and date settings and the rules that refuse bad values; folder, separator and
 * postal settings; how changes to the number and date settings reach other threads; and the
 * user-interface hooks with and without an installed implementation. The fixture wipes the
 * settings file and resets the process-wide number and date settings, the reloader and every
 * folder setting both before and after each test, so results do not depend on test order. Tests
 * written with plain TEST put back what they change themselves.
 */
#include "core/InputSettings.h"
#include "core/Messages.h"
#include "core/OleDate.h"
#include "core/ParseDate.h"
#include "core/SettingsKeys.h"
#include "core/ShellServices.h"

#include "support/TempDir.h"

#include <QSettings>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

using namespace tarnwick;

namespace {

// Each test starts from an empty settings file and default process settings.
class ShellSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear()
    {
        settings::open()->clear();
        SetNumberDateSettings(NumberDateSettings{});
        SetInputSettingsReloader(nullptr);
        // Resets each folder id from kFolderInput through kFolderStylesheet, so the ids in that
        // range must be consecutive.
        for (unsigned id = kFolderInput; id <= kFolderStylesheet; ++id)
            SetFolderSetting(id, "");
    }
};

} // namespace

TEST_F(ShellSettingsTest, CommaListsReadBackAsText)
{
    // Written by hand as the user would, without quotes: INI makes a list of it.
    {
        auto s = settings::open();
        // An unquoted comma value comes back from INI as a QStringList; readText has to join it
        // with commas again, giving 144,255,200.
        s->setValue("Colors/GreenbarColor", QStringList{"144", "255", "200"});
    }
    EXPECT_EQ(settings::readText(keys::kColors, keys::kGreenbarColor), "144,255,200");
    settings::writeText(keys::kInputView, keys::kHighlightedBkColor, "192,192,192");
    EXPECT_EQ(settings::readText(keys::kInputView, keys::kHighlightedBkColor), "192,192,192");
    // A key that is not stored yields the default passed in.
    EXPECT_EQ(settings::readText(keys::kInputView, "Missing", "dflt"), "dflt");
}

TEST_F(ShellSettingsTest, HandWrittenIniValuesWithCommas)
{
    // Writes the raw file without QSettings, so the CR LF text with unquoted commas is exactly
    // what gets parsed.
    const std::string file = settings::open()->fileName().toStdString();
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    {
        std::FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("[Settings]\r\nDecimalDelimiter=,\r\nDateTimeExtractionPattern=T,D\r\nStartYear=1930\r\n", f);
        std::fclose(f);
    }
    char decimal = '.';
    std::string pattern, list;
    int start = 0;
    ReadNumberDateSettings(decimal, pattern, start, list);
    EXPECT_EQ(decimal, ',');
    EXPECT_EQ(list, "T,D");
    // The year 1930 comes back as 30; the table test below shows 1999 giving 99 and 1899 being
    // refused.
    EXPECT_EQ(start, 30);
}

TEST_F(ShellSettingsTest, TextsAreWindows1252AndPathsUtf8)
{
    settings::writeText(keys::kSettings, "Word", "caf\xE9");
    EXPECT_EQ(settings::readText(keys::kSettings, "Word"), "caf\xE9");
    // readPath returns the stored bytes converted to UTF-8, so the single Windows-1252 byte E9
    // becomes the two bytes C3 A9.
    EXPECT_EQ(settings::readPath(keys::kSettings, "Word"), "caf\xC3\xA9");
    settings::writeText(keys::kSettings, "Num", " 42 ");
    // Blanks around the digits are accepted, but a stray letter as in 4x2 makes readInt return the
    // default 7.
    EXPECT_EQ(settings::readInt(keys::kSettings, "Num", 7), 42);
    settings::writeText(keys::kSettings, "Num", "4x2");
    EXPECT_EQ(settings::readInt(keys::kSettings, "Num", 7), 7);
}

TEST_F(ShellSettingsTest, NumberDateDefaultsInEnglish)
{
    // The out-parameters start as markers so the test proves every one is overwritten with its
    // default.
    char decimal = '?';
    std::string pattern = "?", list = "?";
    int start = -1;
    ReadNumberDateSettings(decimal, pattern, start, list);
    EXPECT_EQ(decimal, '.');
    EXPECT_EQ(pattern, "M/D/Y");
    EXPECT_EQ(start, 50);
    EXPECT_EQ(list, "D,DT,T");
}

TEST_F(ShellSettingsTest, NumberDateValuesFollowTheirRules)
{
    struct Case { const char* decimal; const char* pattern; const char* year; char wantDecimal; const char* wantPattern; int wantStart; };
    // A refused value leaves its out-parameter as the caller set it ('#' or -1). Here d/m/y is
    // upper-cased to D/M/Y, a two-character or empty delimiter is refused, a year before 1900 is
    // refused, and a pattern longer than M/D/Y is refused.
    const Case cases[] = {
        {",", "d/m/y", "1930", ',', "D/M/Y", 30},
        {",,", "Y/M/D", "2005", '#', "Y/M/D", -1},
        {"", "D/M/Y", "1899", '#', "D/M/Y", -1},
        {".", "M/D/Y/LONGER", "1999", '.', "#", 99},
    };
    for (const auto& c : cases) {
        settings::writeText(keys::kSettings, keys::kDecimalDelimiter, c.decimal);
        settings::writeText(keys::kSettings, keys::kInputDatePattern, c.pattern);
        settings::writeText(keys::kSettings, keys::kStartYear, c.year);
        char decimal = '#';
        std::string pattern = "#", list;
        int start = -1;
        ReadNumberDateSettings(decimal, pattern, start, list);
        EXPECT_EQ(decimal, c.wantDecimal) << c.decimal;
        EXPECT_EQ(pattern, c.wantPattern) << c.pattern;
        EXPECT_EQ(start, c.wantStart) << c.year;
    }
}

TEST_F(ShellSettingsTest, LoadNumberDateSettingsStoresAndReloadsInput)
{
    settings::writeText(keys::kSettings, keys::kDecimalDelimiter, ",");
    settings::writeText(keys::kSettings, keys::kDateTimeExtractionPattern, "T,D");
    int reloads = 0;
    // The counter proves LoadNumberDateSettings calls the installed reloader exactly once.
    SetInputSettingsReloader([&] { ++reloads; });
    LoadNumberDateSettings();
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(GetDecimalChar(), ',');
    EXPECT_EQ(GetNumberDateSettings().extractionPattern, "T,D");
    // No separator is stored, yet with ',' as the decimal character the argument separator becomes
    // ';', unlike the ',' the ArgumentSeparator test gets.
    EXPECT_EQ(GetArgumentSeparator(), ';');
}

TEST_F(ShellSettingsTest, LoadNumberDateSettingsRereadsTheInputSettings)
{
    settings::writeInt(keys::kSettings, keys::kForcePageBreakAtLine, 66);
    LoadNumberDateSettings();
    // The fixture has cleared the reloader, and the input settings are still reread: pageBreakLine
    // shows the stored 66.
    EXPECT_EQ(tarnwick::GetInputSettings().pageBreakLine, 66);
}

TEST_F(ShellSettingsTest, ArgumentSeparator)
{
    EXPECT_EQ(GetArgumentSeparator(), ',');
    // '|', a two-character value and an empty value all give ','; only ';' is shown to be taken.
    for (const char* value : {"|", ",,", ""}) {
        settings::writeText(keys::kSettings, keys::kArgumentSeparator, value);
        EXPECT_EQ(GetArgumentSeparator(), ',') << value;
    }
    settings::writeText(keys::kSettings, keys::kArgumentSeparator, ";");
    EXPECT_EQ(GetArgumentSeparator(), ';');
}

TEST_F(ShellSettingsTest, FolderSettings)
{
    testsupport::TempDir dir;
    settings::writePath(keys::kSettings, keys::kInputPath, "\\data\\Reports");
    // A relative folder is taken from the current folder.
    settings::writePath(keys::kSettings, keys::kProfilePath, "profiles");
    settings::writePath(keys::kSettings, keys::kDTDPath, "/dtd/");
    settings::writePath(keys::kSettings, keys::kWorkPath, dir.path().string());
    LoadFolderSettings();
    // Backslashes become slashes and a final slash is added, so \data\Reports reads
    // /data/Reports/; a relative folder is joined to the current folder the same way.
    EXPECT_EQ(GetFolderSetting(4430), "/data/Reports/");
    EXPECT_EQ(GetFolderSetting(4431), std::filesystem::current_path().string() + "/profiles/");
    EXPECT_EQ(GetFolderSetting(4432), "/dtd/");
    // The work folder exists, so it comes back exactly as the TempDir path string.
    EXPECT_EQ(GetFolderSetting(4434), dir.path().string());
    EXPECT_EQ(GetFolderSetting(4436), "");
    // Lookup by name ignores case and takes the name with or without its Path ending.
    EXPECT_EQ(GetFolderSettingByName("workpath"), dir.path().string());
    EXPECT_EQ(GetFolderSettingByName("Input"), "/data/Reports/");
    EXPECT_EQ(GetFolderSettingByName("DTDPATH"), "/dtd/");
    EXPECT_EQ(GetFolderSettingByName("XMLExportPath"), "");
    EXPECT_TRUE(SetFolderSetting(4433, "/out/"));
    EXPECT_EQ(GetFolderSetting(4433), "/out/");
    // 4429 lies below the first folder id, so the call is refused and returns false.
    EXPECT_FALSE(SetFolderSetting(4429, "/x/"));
    settings::remove(keys::kSettings, keys::kProfilePath);
}

TEST_F(ShellSettingsTest, UnusableWorkPathFallsBackToTempForThisRunOnly)
{
    testsupport::TempDir dir;
    // An empty path and one that does not exist are both unusable; each must still give a nonempty
    // work folder other than the stored value.
    for (std::string bad : {std::string(), dir.file("missing").string()}) {
        settings::writePath(keys::kSettings, keys::kWorkPath, bad);
        LoadFolderSettings();
        const std::string work = GetFolderSetting(kFolderWork);
        EXPECT_FALSE(work.empty());
        EXPECT_NE(work, bad);
        // The user's setting survives: the folder may be back next time.
        EXPECT_EQ(settings::readPath(keys::kSettings, keys::kWorkPath), bad);
    }
    // Root ignores directory permissions, so the read-only case runs only for other users.
    if (::geteuid() != 0) {
        const auto readOnly = dir.file("ro");
        std::filesystem::create_directory(readOnly);
        ::chmod(readOnly.c_str(), 0500);
        settings::writePath(keys::kSettings, keys::kWorkPath, readOnly.string());
        LoadFolderSettings();
        EXPECT_NE(GetFolderSetting(kFolderWork), readOnly.string());
        ::chmod(readOnly.c_str(), 0700);
    }
}

TEST_F(ShellSettingsTest, StartupSettingsReadThePostalFormat)
{
    LoadStartupSettings();
    EXPECT_EQ(GetPostalFormat(), 0);
    settings::writeInt(keys::kSettings, keys::kExtendedPostalRecognition, 2);
    LoadStartupSettings();
    EXPECT_EQ(GetPostalFormat(), 2);
    // The fixture does not reset the postal format, so it is put back to 0 here.
    SetPostalFormat(0);
}

// A worker thread that has read the settings once sees every later change,
// and never a mix of two settings (the program changes them while a build runs).
TEST_F(ShellSettingsTest, NumberDateChangesReachAThreadThatReadThemBefore)
{
    NumberDateSettings first;
    first.datePattern = "D/M/Y";
    first.extractionPattern = "D";
    first.startYearOffset = 30;
    NumberDateSettings second;
    second.datePattern = "Y/M/D";
    second.extractionPattern = "DT,T";
    second.startYearOffset = 70;
    SetNumberDateSettings(first);

    std::atomic<bool> stop{false};
    std::atomic<bool> mixed{false};
    std::atomic<int> reads{0};
    std::atomic<int> lastRead{0}; // 1 the first settings, 2 the second
    // Each read copies the whole struct and must match one of the two sets in all three fields;
    // anything else is a mix.
    std::thread worker([&] {
        while (!stop.load()) {
            const NumberDateSettings s = GetNumberDateSettings();
            const bool isFirst = s.datePattern == "D/M/Y" && s.extractionPattern == "D" && s.startYearOffset == 30;
            const bool isSecond = s.datePattern == "Y/M/D" && s.extractionPattern == "DT,T" && s.startYearOffset == 70;
            if (!isFirst && !isSecond)
                mixed = true;
            lastRead = isFirst ? 1 : 2;
            ++reads;
        }
    });
    // 2000 writes alternating between the sets while the worker reads, to catch a read that sees
    // part of each.
    for (int i = 0; i < 2000; ++i)
        SetNumberDateSettings(i % 2 ? first : second);
    while (reads.load() < 100)
        std::this_thread::yield();
    // The last change is seen by the next read of any thread.
    SetNumberDateSettings(first);
    int before = reads.load();
    // Two further reads guarantee one began after the set, so lastRead must now be 1.
    while (reads.load() < before + 2)
        std::this_thread::yield();
    EXPECT_EQ(lastRead.load(), 1);
    SetNumberDateSettings(second);
    std::atomic<bool> seen{false};
    // A thread that has never read the settings also sees the latest set, D/M/Y having been
    // replaced by Y/M/D.
    std::thread late([&] { seen = GetNumberDateSettings().datePattern == "Y/M/D"; });
    late.join();
    before = reads.load();
    while (reads.load() < before + 2)
        std::this_thread::yield();
    EXPECT_EQ(lastRead.load(), 2);
    stop = true;
    worker.join();
    EXPECT_FALSE(mixed.load());
    EXPECT_TRUE(seen.load());
    // The main thread's own read also sees the last set written.
    EXPECT_EQ(GetNumberDateSettings().extractionPattern, "DT,T");
}

// A worker converts dates with its own copy of the settings: a change made by
// another thread between two conversions reaches the second one, and a copy
// the worker holds does not change under it before it asks again.
TEST_F(ShellSettingsTest, ASettingsChangeBetweenTwoConversionsOnAWorker)
{
    NumberDateSettings monthFirst;
    monthFirst.datePattern = "M/D/Y";
    NumberDateSettings dayFirst;
    dayFirst.datePattern = "D/M/Y";
    SetNumberDateSettings(monthFirst);

    std::mutex mutex;
    std::condition_variable changed;
    int step = 0; // 1: the worker converted once; 2: the settings changed
    DATE first = 0, second = 0;
    bool firstOk = false, secondOk = false;
    std::string heldPattern;
    std::thread worker([&] {
        // held is the worker's own copy; it keeps the old pattern until the thread asks again,
        // which the second parse does.
        const NumberDateSettings& held = ThreadNumberDateSettings();
        firstOk = ParseDateText("03/04/2024", first);
        {
            std::unique_lock lock(mutex);
            step = 1;
            changed.notify_all();
            // Hands control to the main thread and waits until it has changed the settings, so the
            // change falls between the two parses.
            changed.wait(lock, [&] { return step == 2; });
        }
        heldPattern = held.datePattern; // not asked again yet: still the old settings
        secondOk = ParseDateText("03/04/2024", second);
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return step == 1; });
        SetNumberDateSettings(dayFirst);
        step = 2;
        changed.notify_all();
    }
    worker.join();
    DATE march4 = 0, april3 = 0;
    ASSERT_TRUE(PartsToOleDate(2024, 3, 4, 0, 0, 0, march4));
    ASSERT_TRUE(PartsToOleDate(2024, 4, 3, 0, 0, 0, april3));
    ASSERT_TRUE(firstOk);
    ASSERT_TRUE(secondOk);
    // 03/04/2024 under M/D/Y is 4 March; after the change to D/M/Y the same text is 3 April.
    EXPECT_EQ(first, march4);
    EXPECT_EQ(second, april3);
    EXPECT_EQ(heldPattern, "M/D/Y");
}

TEST(ShellServices, WorkDbConnectionString)
{
    EXPECT_EQ(GetWorkDbConnectionString(), "");
    SetWorkDbConnectionString("Provider=SQLite;Data Source=/tmp/x.db");
    EXPECT_EQ(GetWorkDbConnectionString(), "Provider=SQLite;Data Source=/tmp/x.db");
    // Setting an empty value clears it back to "".
    SetWorkDbConnectionString({});
    EXPECT_EQ(GetWorkDbConnectionString(), "");
}

TEST(ShellServices, NullUserInterfaceIsHarmless)
{
    auto ui = GetShellUi();
    // With nothing installed, the UI declines overwrites, its progress dialog never reports a
    // cancel, the browser shows nothing, and both progress getters give null.
    EXPECT_EQ(ui->ConfirmOverwrite("file.xml"), kOverwriteNo);
    auto progress = ui->CreateProgressDialog("CDCalcProgress");
    progress->Start(10, "text", false, true);
    progress->UpdateRecordProgress(5, true);
    EXPECT_FALSE(progress->IsCancelled());
    EXPECT_FALSE(ui->Browser().Show("Caption", "/tmp/page.htm", true));
    EXPECT_EQ(GetFindProgress(), nullptr);
    EXPECT_EQ(GetLoadProgress(), nullptr);
}

TEST(ShellServices, InstalledUserInterfaceIsUsed)
{
    struct Browser : IBrowserWrapper {
        bool Show(std::string_view, std::string_view url, bool) override { shown = std::string(url); return true; }
        void Close() override {}
        std::string shown;
    };
    struct Ui : IShellUi {
        std::unique_ptr<IProgressDialog> CreateProgressDialog(std::string_view) override { return nullptr; }
        int ConfirmOverwrite(std::string_view) override { return kOverwriteYesToAll; }
        IBrowserWrapper& Browser() override { return browser; }
        // The elaborated struct keyword is needed because the member function Browser hides the
        // type name inside Ui.
        struct Browser browser;
    };
    auto ui = std::make_shared<Ui>();
    // InstallShellUi returns the UI it replaces; putting it back afterwards leaves the null UI for
    // later tests, as the last check shows.
    auto previous = InstallShellUi(ui);
    EXPECT_EQ(GetShellUi()->ConfirmOverwrite("a"), kOverwriteYesToAll);
    EXPECT_TRUE(GetShellUi()->Browser().Show("c", "res://tarnwick/x", false));
    EXPECT_EQ(ui->browser.shown, "res://tarnwick/x");
    InstallShellUi(previous);
    EXPECT_EQ(GetShellUi()->ConfirmOverwrite("a"), kOverwriteNo);
}
