/*
 * Tests the open-report dialog logic without a real dialog. It covers how the filter list is built
 * from the string table and a default extension, which extensions are refused, and how chosen
 * paths are packed into a caller's buffer. The fixture routes library messages into a vector and
 * clears the per-user INI settings before each test. Set writes keys under "Settings/" so a
 * CLibrarySettings built afterwards reads them. Answers builds a scripted FileChooser that records
 * every DialogRequest, so tests can check what RunOpenDialog asked for and what it kept in the
 * shared DialogState.
 */
#include "pagesource/LibrarySettings.h"
#include "pagesource/LibraryStrings.h"
#include "pagesource/OpenDialog.h"
#include "pagesource/PageFeed.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pagefeed;

namespace {

TEST(OpenFilterTest, EntriesFollowTheStringTable)
{
    // A "*" default adds no custom entry, so index 1 selects the first entry and the stored
    // extension stays empty.
    const FilterSet set = BuildOpenFilter("*");
    // Entries are packed as description|pattern pairs, and a second '|' closes the list.
    EXPECT_EQ(set.packed, "All files (*)|*.*|Print files (dat;prn;rpt;txt)|*.dat;*.prn;*.rpt;*.txt|"
                          "HTML files (htm;html;asp)|*.htm;*.html;*.asp|Log files (log)|*.log|"
                          "Portable report files (prf)|*.prf||");
    EXPECT_EQ(set.index, 1);
    EXPECT_EQ(set.extension, "");
    // DialogNameFilter appends the pattern in parentheses and turns each extension letter into a
    // two-case class, so "log" becomes *.[lL][oO][gG]; the "*" entry keeps a plain (*).
    EXPECT_EQ(DialogNameFilter(set.filters[0]), "All files (*) (*)");
    EXPECT_EQ(DialogNameFilter(set.filters[3]), "Log files (log) (*.[lL][oO][gG])");
}

TEST(OpenFilterTest, DefaultExtensionSelectsItsEntry)
{
    struct Case {
        const char* extension;
        int index;
    };
    // Indexes are 1-based. "LOG" matches the log entry regardless of case. "pr" does not match prn
    // or prf by prefix, so like "xyz" it gets a sixth, custom entry.
    for (const Case& c : {Case{"log", 4}, Case{"LOG", 4}, Case{"prn", 2}, Case{"txt", 2}, Case{"html", 3},
                          Case{"htm", 3}, Case{"prf", 5}, Case{"pr", 6}, Case{"xyz", 6}})
        EXPECT_EQ(BuildOpenFilter(c.extension).index, c.index) << c.extension;
    const FilterSet custom = BuildOpenFilter("xyz");
    // Five entries from the string table plus the custom one.
    ASSERT_EQ(custom.filters.size(), 6u);
    EXPECT_EQ(custom.filters[5].description, "Custom (xyz)");
    EXPECT_EQ(DialogNameFilter(custom.filters[5]), "Custom (xyz) (*.[xX][yY][zZ])");
    EXPECT_NE(custom.packed.find("Custom (xyz)|*.xyz|"), std::string::npos);
    EXPECT_EQ(custom.extension, "xyz");
}

TEST(OpenFilterTest, RefusedExtensions)
{
    // Only the extension of the last path component is checked: a bare name "mod" and a ".mod"
    // directory are not refused, while both a.mod and a.Module are.
    EXPECT_TRUE(HasRefusedExtension("/data/a.mod"));
    EXPECT_TRUE(HasRefusedExtension("/data/a.Module"));
    EXPECT_FALSE(HasRefusedExtension("/data/mod"));
    EXPECT_FALSE(HasRefusedExtension("/data.mod/a.prn"));
}

TEST(OpenFilterTest, PackedSelection)
{
    using namespace std::string_literals;
    // One path is copied whole with one NUL. With capacity 6 only "/data" and its NUL fit.
    EXPECT_EQ(PackSelection({"/data/one.prn"}, 100), "/data/one.prn\0"s);
    EXPECT_EQ(PackSelection({"/data/one.prn"}, 6), "/data\0"s);
    // Several paths pack as folder, NUL, each file name with its NUL, then a closing NUL:
    // 5+1+5+1+6+1+1 = 20 bytes.
    EXPECT_EQ(PackSelection({"/data/a.prn", "/data/bb.prn"}, 100), "/data\0a.prn\0bb.prn\0\0"s);
    // The copy ends after the last whole name that fits, with the final NUL.
    EXPECT_EQ(PackSelection({"/data/a.prn", "/data/bb.prn"}, 20), "/data\0a.prn\0bb.prn\0\0"s);
    // At 19 bytes "bb.prn" plus the closing NUL no longer fits, so only a.prn remains: 13 bytes.
    EXPECT_EQ(PackSelection({"/data/a.prn", "/data/bb.prn"}, 19), "/data\0a.prn\0\0"s);
    // Even the folder does not fit in 3 bytes, leaving only the closing NUL. An empty selection
    // packs nothing at all.
    EXPECT_EQ(PackSelection({"/data/a.prn", "/data/bb.prn"}, 3), "\0"s);
    EXPECT_EQ(PackSelection({}, 10), ""s);
}

class OpenDialogTest : public ::testing::Test {
protected:
    // Clearing the settings means no InputExtension or InputPath from an earlier test leaks into
    // this one.
    void SetUp() override
    {
        SetMessageSink([this](int id, const std::string& text) { messages.emplace_back(id, text); });
        QSettings(QSettings::IniFormat, QSettings::UserScope, "Quelltane", "Pelicor").clear();
    }
    // Resetting the sink stops it from keeping a lambda that points at a destroyed fixture.
    void TearDown() override { SetMessageSink({}); }

    void Set(const char* key, const char* value)
    {
        QSettings(QSettings::IniFormat, QSettings::UserScope, "Quelltane", "Pelicor")
            .setValue(QString("Settings/") + key, value);
    }

    // A chooser that answers with the given selections in turn, recording each request.
    FileChooser Answers(std::vector<std::vector<std::string>> answers, int filterIndex = 0)
    {
        // mutable because each call consumes the front answer. Once the answers run out, the
        // chooser returns false, which RunOpenDialog sees as a cancel. A filterIndex of 0 leaves
        // the index the request carried.
        return [this, answers, filterIndex](const DialogRequest& request, std::vector<std::string>& chosen,
                                            int& index) mutable {
            requests.push_back(request);
            if (answers.empty())
                return false;
            chosen = answers.front();
            answers.erase(answers.begin());
            if (filterIndex)
                index = filterIndex;
            return true;
        };
    }

    // Shared across the RunOpenDialog calls within one test, so a later call sees the folder and
    // filter kept by an earlier one.
    DialogState state;
    std::vector<DialogRequest> requests;
    std::vector<std::pair<int, std::string>> messages;
};

// The first answer is refused with a message and the dialog is asked again. The second answer is
// accepted. The folder of the chosen file and the index set by the chooser end up in the state.
TEST_F(OpenDialogTest, ModFilesAreRefusedAndTheDialogShownAgain)
{
    CLibrarySettings settings;
    char out[256];
    ASSERT_TRUE(RunOpenDialog(state, settings, nullptr, "/in", 0, "/pub", out, sizeof out,
                              Answers({{"/data/x.mod"}, {"/data/report.prn"}}, 2)));
    EXPECT_STREQ(out, "/data/report.prn");
    ASSERT_EQ(requests.size(), 2u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, IDS_EXTENSION_NOT_ALLOWED);
    EXPECT_EQ(messages[0].second, "Files with extension mod not allowed here");
    EXPECT_EQ(requests[0].title, "Open Report");
    EXPECT_EQ(requests[0].folder, "/in");
    EXPECT_EQ(state.lastFolder, "/data");
    EXPECT_EQ(state.lastFilterIndex, 2);
}

TEST_F(OpenDialogTest, FolderAndFilterComeFromTheSettingsThenFromTheLastChoice)
{
    // The stored extension is upper case, yet the request carries index 4 and a lower-case default
    // suffix.
    Set("InputExtension", "LOG");
    Set("InputPath", "/reports");
    CLibrarySettings settings;
    char out[64];
    ASSERT_TRUE(RunOpenDialog(state, settings, nullptr, "/in", 0, "/pub", out, sizeof out,
                              Answers({{"/other/a.log"}})));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].folder, "/reports");
    EXPECT_EQ(requests[0].filterIndex, 4);
    EXPECT_EQ(requests[0].defaultSuffix, "log");
    EXPECT_FALSE(requests[0].multiple);

    // The next time the dialog opens where the last file was chosen.
    ASSERT_FALSE(RunOpenDialog(state, settings, nullptr, "/in", 0, "/pub", out, sizeof out, Answers({})));
    EXPECT_EQ(requests[1].folder, "/other");
}

TEST_F(OpenDialogTest, PortableReportsOpenInThePublishFolder)
{
    Set("InputExtension", "prf");
    CLibrarySettings settings;
    char out[64];
    // A prf default extension starts in the publish folder instead of the input folder. Only the
    // request is checked, so the return value is ignored.
    RunOpenDialog(state, settings, nullptr, "/in", 0, "/pub", out, sizeof out, Answers({}));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].folder, "/pub");
    EXPECT_EQ(requests[0].filterIndex, 5);
}

TEST_F(OpenDialogTest, MultipleSelectionFillsTheCallerBufferOnly)
{
    CLibrarySettings settings;
    std::vector<char> out(24, '#');
    // The capacity passed is 19 while the buffer holds 24 '#'. The result matches PackSelection at
    // 19, and out[19] is left untouched, so nothing is written past the stated capacity.
    ASSERT_TRUE(RunOpenDialog(state, settings, nullptr, "/in", PGF_DIALOG_MULTIPLE, "/pub", out.data(), 19,
                              Answers({{"/data/a.prn", "/data/bb.prn"}})));
    EXPECT_TRUE(requests[0].multiple);
    EXPECT_EQ(std::string(out.data(), 13), std::string("/data\0a.prn\0\0", 13));
    EXPECT_EQ(out[19], '#');
}

} // namespace
