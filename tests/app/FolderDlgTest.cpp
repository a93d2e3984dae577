// The default-folder dialogs against the test process's settings file: a
// missing folder refused for OK and for Update, Update writing the folders
// with a trailing "/" and leaving the running program's folders alone, Reset
// showing the saved defaults, OK after Reset, and the browse button.

#include "app/FolderDlgs.h"
#include "core/Messages.h"
#include "core/RecordingMessageService.h"
#include "core/SettingsKeys.h"
#include "core/ShellServices.h"
#include "dialogbase/DialogIds.h"

#include "support/TempDir.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

// The five folder settings the fixture saves, clears and restores; m_savedFolders is indexed in
// the same order, so an id added here gets its own saved slot.
constexpr std::array kFolderIds = {kFolderInput, kFolderProfile, kFolderDtd, kFolderXmlExport, kFolderStylesheet};

class FolderDlgTest : public testing::Test {
protected:
    // The running folders are read before anything is cleared or set to "", or the values TearDown
    // restores would already be lost; the recording service keeps message boxes as requests
    // instead of showing them.
    void SetUp() override
    {
        for (std::size_t i = 0; i < kFolderIds.size(); ++i)
            m_savedFolders[i] = GetFolderSetting(kFolderIds[i]);
        ClearSettings();
        SetMessageService(messages);
        for (unsigned id : kFolderIds)
            SetFolderSetting(id, "");
    }
    // The message service is removed first, then the test's settings keys are removed and the
    // running folders put back in kFolderIds order.
    void TearDown() override
    {
        SetMessageService(nullptr);
        ClearSettings();
        for (std::size_t i = 0; i < kFolderIds.size(); ++i)
            SetFolderSetting(kFolderIds[i], m_savedFolders[i]);
    }
    // Removes from the settings file the key whose name is the resource string of each folder id.
    static void ClearSettings()
    {
        for (unsigned id : kFolderIds)
            settings::remove(keys::kSettings, LoadResString(id));
    }

    // Showing the dialog and processing events gives it its children and makes it visible before a
    // test types or clicks; the caller owns the returned dialog.
    template <typename Dialog>
    static std::unique_ptr<Dialog> Open()
    {
        auto dialog = std::make_unique<Dialog>(nullptr);
        dialog->show();
        QApplication::processEvents();
        return dialog;
    }
    // Finds the child whose name is ControlName(id); a missing control is recorded as a non-fatal
    // failure naming the id.
    template <typename Widget = QLineEdit>
    static Widget* Control(QWidget& dialog, int id)
    {
        auto* widget = dialog.findChild<Widget*>(ControlName(id));
        EXPECT_NE(widget, nullptr) << id;
        return widget;
    }
    static void Click(QWidget& dialog, int id) { Control<QPushButton>(dialog, id)->click(); }

    // The string id of each recorded box, in the order shown; an empty vector means no box
    // appeared.
    std::vector<unsigned> MessageIds() const
    {
        std::vector<unsigned> ids;
        for (const MessageRequest& box : messages->boxes())
            ids.push_back(box.stringId);
        return ids;
    }

    // Shared, so the dialogs report into the same record the tests read back.
    std::shared_ptr<RecordingMessageService> messages = std::make_shared<RecordingMessageService>();
    // Gives real, existing paths under a temporary folder.
    testsupport::TempDir dir;

private:
    // The running folders as they were before SetUp, parallel to kFolderIds.
    std::array<std::string, kFolderIds.size()> m_savedFolders;
};

// Reads the path stored in the settings file, not the running program's folder.
std::string Saved(const char* key)
{
    return settings::readPath(keys::kSettings, key);
}

// ---- A folder that is not there -------------------------------------------------------

struct MissingCase {
    // Used as the generated test name and by PrintTo.
    const char* name;
    int button;     // OK or Update
    int badEdit;    // the edit that holds the missing folder
    // Missing: a path that does not exist; PlainFile: an existing file; InnerNul: the existing
    // temp folder followed by a NUL and "/gone".
    enum Kind { Missing, PlainFile, InnerNul } kind;
    bool output = false; // Output Folders instead of Input Folders
};
// Makes gtest print a case by its name alone.
void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

class FolderDlgMissing : public FolderDlgTest, public testing::WithParamInterface<MissingCase> {};

// A folder that is not there is named as missing (1295); a file where the
// folder belongs, or a name no folder can have, may not be accessible (1205).
TEST_P(FolderDlgMissing, AFolderThatIsNotThereIsRefusedAsMissingWithTheFocusOnItsEdit)
{
    const MissingCase& c = GetParam();
    // The temp folder itself, which exists, so every edit other than badEdit passes the check.
    const std::string good = dir.path().string();
    std::filesystem::create_directory(dir.file("reports"));
    // A NUL inside the text would leave the existing folder before it.
    const std::string bad = c.kind == MissingCase::PlainFile  ? dir.write("plain.txt", "x").string()
                            : c.kind == MissingCase::InnerNul ? good + std::string("\0/gone", 6)
                                                              : dir.file("gone").string();
    // Held as the common base, so one set of checks covers both dialogs.
    std::unique_ptr<CFolderDlg> dialog;
    if (c.output) {
        dialog = Open<COutputFoldersDlg>();
        // Only the edit named by badEdit gets the bad folder; each other one gets the good folder.
        for (int id : {COutputFoldersDlg::kIdExport, COutputFoldersDlg::kIdStylesheets})
            Control(*dialog, id)->setText(QString::fromStdString(id == c.badEdit ? bad : good));
    } else {
        dialog = Open<CInputFolderDlg>();
        for (int id : {CInputFolderDlg::kIdReports, CInputFolderDlg::kIdProfiles, CInputFolderDlg::kIdSchemas})
            Control(*dialog, id)->setText(QString::fromStdString(id == c.badEdit ? bad : good));
    }
    Click(*dialog, c.button);

    // Exactly one box: 1295 for Missing, 1205 otherwise; "OkPlainFile", for example, expects
    // {1205}.
    EXPECT_EQ(MessageIds(), std::vector<unsigned>{c.kind == MissingCase::Missing ? 1295u : 1205u});
    // Stops here so front() is never called on an empty list.
    ASSERT_FALSE(messages->boxes().empty());
    // fromUtf8(c_str()) ends at the first NUL, so for InnerNul only the good prefix is looked for
    // in the text.
    EXPECT_TRUE(ShownText(messages->boxes().front()).contains(QString::fromUtf8(bad.c_str())));
    // The bad edit must hold the focus so the user can correct it at once.
    EXPECT_EQ(dialog->focusWidget(), Control(*dialog, c.badEdit));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    // Nothing reached the running program or the settings file.
    EXPECT_EQ(GetFolderSetting(kFolderInput), "");
    EXPECT_EQ(GetFolderSetting(kFolderProfile), "");
    EXPECT_FALSE(settings::contains(keys::kSettings, keys::kInputPath));
    EXPECT_FALSE(settings::contains(keys::kSettings, keys::kDTDPath));
}

// Each case gives the button, the bad edit, the kind and the dialog; the last argument names each
// test by its case.
INSTANTIATE_TEST_SUITE_P(Cases, FolderDlgMissing,
                         testing::Values(MissingCase{"OkFirstRow", kIdOk, CInputFolderDlg::kIdReports, MissingCase::Missing},
                                         MissingCase{"OkLastRow", kIdOk, CInputFolderDlg::kIdSchemas, MissingCase::Missing},
                                         MissingCase{"UpdateMiddleRow", CFolderDlg::kIdUpdate,
                                                     CInputFolderDlg::kIdProfiles, MissingCase::Missing},
                                         MissingCase{"OkPlainFile", kIdOk, CInputFolderDlg::kIdProfiles,
                                                     MissingCase::PlainFile},
                                         MissingCase{"UpdateInnerNul", CFolderDlg::kIdUpdate,
                                                     CInputFolderDlg::kIdReports, MissingCase::InnerNul},
                                         MissingCase{"OutputOkExport", kIdOk, COutputFoldersDlg::kIdExport,
                                                     MissingCase::Missing, true},
                                         MissingCase{"OutputUpdatePlainFile", CFolderDlg::kIdUpdate,
                                                     COutputFoldersDlg::kIdStylesheets, MissingCase::PlainFile, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- OK, Update, Reset ----------------------------------------------------------------

TEST_F(FolderDlgTest, OkSetsTheTrimmedFoldersOfTheRunningProgramOnlyAndAcceptsAnEmptyFolder)
{
    const std::string reports = dir.path().string();
    SetFolderSetting(kFolderDtd, "/was/here/");
    auto dialog = Open<CInputFolderDlg>();
    // The dialog opens showing the running program's folders.
    EXPECT_EQ(Control(*dialog, CInputFolderDlg::kIdSchemas)->text(), QStringLiteral("/was/here/"));
    // Leading spaces and the trailing tab are trimmed away before the folder is set.
    Control(*dialog, CInputFolderDlg::kIdReports)->setText(QString::fromStdString("  " + reports + " \t"));
    Control(*dialog, CInputFolderDlg::kIdProfiles)->setText(QStringLiteral("   "));
    // An empty edit is accepted, not refused as missing.
    Control(*dialog, CInputFolderDlg::kIdSchemas)->setText(QString());
    Click(*dialog, kIdOk);

    EXPECT_TRUE(MessageIds().empty());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // OK keeps the folder as typed, unlike Update, which adds "/".
    EXPECT_EQ(GetFolderSetting(kFolderInput), reports); // no "/" added
    EXPECT_EQ(GetFolderSetting(kFolderProfile), "");
    EXPECT_EQ(GetFolderSetting(kFolderDtd), "");
    // OK changes only the running folders, never the settings file.
    EXPECT_FALSE(settings::contains(keys::kSettings, keys::kInputPath));
}

TEST_F(FolderDlgTest, UpdateWritesTheFoldersWithATrailingSlashAndLeavesTheRunningProgramAlone)
{
    const std::string exported = dir.path().string();
    // A running value that Update must leave in place.
    SetFolderSetting(kFolderXmlExport, "/running/");
    auto dialog = Open<COutputFoldersDlg>();
    Control(*dialog, COutputFoldersDlg::kIdExport)->setText(QString::fromStdString(" " + exported));
    // Already ending in "/": saved with a single one.
    Control(*dialog, COutputFoldersDlg::kIdStylesheets)->setText(QString::fromStdString(exported + "/"));
    Click(*dialog, CFolderDlg::kIdUpdate);

    EXPECT_TRUE(MessageIds().empty());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Saved(keys::kXMLExportPath), exported + "/");
    EXPECT_EQ(Saved(keys::kStylesheetPath), exported + "/"); // not doubled
    EXPECT_EQ(GetFolderSetting(kFolderXmlExport), "/running/");
    EXPECT_EQ(GetFolderSetting(kFolderStylesheet), "");

    // Cancel afterwards keeps the running program's folders; the defaults stay saved.
    Click(*dialog, kIdCancel);
    // Cancel neither undoes Update nor touches the running folders.
    EXPECT_EQ(GetFolderSetting(kFolderXmlExport), "/running/");
    EXPECT_EQ(Saved(keys::kXMLExportPath), exported + "/");
}

TEST_F(FolderDlgTest, UpdateOfAnEmptyFolderSavesItEmpty)
{
    // A prior value proves Update overwrites the key with "" rather than removing it; the edits
    // open empty because SetUp cleared the running folders.
    settings::writePath(keys::kSettings, keys::kStylesheetPath, "/old/");
    auto dialog = Open<COutputFoldersDlg>();
    Click(*dialog, CFolderDlg::kIdUpdate);
    EXPECT_TRUE(MessageIds().empty());
    EXPECT_TRUE(settings::contains(keys::kSettings, keys::kStylesheetPath));
    EXPECT_EQ(Saved(keys::kStylesheetPath), "");
}

TEST_F(FolderDlgTest, ResetShowsTheSavedDefaultsWithASlashAndSavesNothing)
{
    const std::string saved = dir.path().string();
    // Saved without "/", so the "/" seen after Reset comes from Reset itself.
    settings::writePath(keys::kSettings, keys::kXMLExportPath, saved); // saved by hand, without "/"
    SetFolderSetting(kFolderXmlExport, "/running/");
    SetFolderSetting(kFolderStylesheet, "/sheets/");
    auto dialog = Open<COutputFoldersDlg>();
    // Before Reset the edit shows the running folder.
    EXPECT_EQ(Control(*dialog, COutputFoldersDlg::kIdExport)->text(), QStringLiteral("/running/"));
    Click(*dialog, CFolderDlg::kIdReset);

    EXPECT_EQ(Control(*dialog, COutputFoldersDlg::kIdExport)->text(), QString::fromStdString(saved + "/"));
    // A key that is not in the settings file shows as an empty edit.
    EXPECT_EQ(Control(*dialog, COutputFoldersDlg::kIdStylesheets)->text(), QString()); // missing: empty
    // Reset only reads: the file keeps its value, and the missing key stays missing.
    EXPECT_EQ(Saved(keys::kXMLExportPath), saved);
    EXPECT_FALSE(settings::contains(keys::kSettings, keys::kStylesheetPath));
    EXPECT_EQ(GetFolderSetting(kFolderXmlExport), "/running/");

    // OK after Reset: the defaults become the running program's folders.
    Click(*dialog, kIdOk);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // OK takes the edits as Reset filled them, including the added "/".
    EXPECT_EQ(GetFolderSetting(kFolderXmlExport), saved + "/");
    EXPECT_EQ(GetFolderSetting(kFolderStylesheet), "");
}

TEST_F(FolderDlgTest, UpdateThenResetShowsTheFoldersJustSaved)
{
    std::filesystem::create_directory(dir.file("profiles"));
    const std::string profiles = dir.file("profiles").string();
    auto dialog = Open<CInputFolderDlg>();
    Control(*dialog, CInputFolderDlg::kIdProfiles)->setText(QString::fromStdString(profiles));
    // Saves profiles + "/" under kProfilePath and the empty reports edit as "".
    Click(*dialog, CFolderDlg::kIdUpdate);
    Control(*dialog, CInputFolderDlg::kIdProfiles)->setText(QStringLiteral("/elsewhere"));
    // Reset reloads from the settings file, replacing the typed "/elsewhere".
    Click(*dialog, CFolderDlg::kIdReset);
    EXPECT_EQ(Control(*dialog, CInputFolderDlg::kIdProfiles)->text(), QString::fromStdString(profiles + "/"));
    EXPECT_EQ(Saved(keys::kProfilePath), profiles + "/");
    EXPECT_EQ(Saved(keys::kInputPath), "");
}

// ---- The browse button ------------------------------------------------------------------

TEST_F(FolderDlgTest, TheBrowseButtonOpensAtTheTypedFolderAndCancellingLeavesTheEdit)
{
    auto dialog = Open<COutputFoldersDlg>();
    QString asked;
    QString title;
    std::optional<std::string> answer;
    // Stands in for the folder picker: records the title and start folder and returns answer,
    // where nullopt acts as Cancel.
    dialog->SetChooser([&](QWidget*, const QString& t, const QString& start) {
        title = t;
        asked = start;
        return answer;
    });
    QLineEdit* edit = Control(*dialog, COutputFoldersDlg::kIdStylesheets);
    edit->setText(QStringLiteral("  /typed/folder "));
    Click(*dialog, COutputFoldersDlg::kIdBrowseStylesheets);
    // The picker starts at the trimmed text.
    EXPECT_EQ(asked, QStringLiteral("/typed/folder"));
    EXPECT_EQ(title, QStringLiteral("Choose a folder"));
    // A cancelled pick leaves the edit exactly as typed, spaces included.
    EXPECT_EQ(edit->text(), QStringLiteral("  /typed/folder "));
    EXPECT_EQ(dialog->focusWidget(), edit);

    // From here the chooser returns a folder, as a confirmed pick would.
    answer = dir.path().string();
    Click(*dialog, COutputFoldersDlg::kIdBrowseStylesheets);
    // The chosen folder replaces the text verbatim, without an added "/".
    EXPECT_EQ(edit->text(), QString::fromStdString(dir.path().string()));
    EXPECT_EQ(Control(*dialog, COutputFoldersDlg::kIdExport)->text(), QString());
    EXPECT_TRUE(MessageIds().empty());
}

TEST_F(FolderDlgTest, TheDialogsCarryTheirIdsAndHelpContexts)
{
    CInputFolderDlg input(nullptr);
    COutputFoldersDlg output(nullptr);
    // The dialog's resource id is kept as its object name.
    EXPECT_EQ(input.objectName(), QStringLiteral("145"));
    EXPECT_EQ(input.GetHelpId(), 740u);
    EXPECT_EQ(output.objectName(), QStringLiteral("147"));
    EXPECT_EQ(output.GetHelpId(), 730u);
}

} // namespace

TEST_F(FolderDlgTest, AFolderTypedRelativeToTheCurrentFolderIsKeptAbsolute)
{
    std::filesystem::create_directories(dir.file("out/xml"));
    // Kept so the current folder can be restored before any assertion can end the test.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    // With the current folder at dir, "out/./xml" must resolve to this absolute path, "." dropped.
    const std::string absolute = std::filesystem::current_path().string() + "/out/xml";
    auto dialog = Open<COutputFoldersDlg>();
    Control(*dialog, COutputFoldersDlg::kIdExport)->setText(QStringLiteral("out/./xml"));
    Control(*dialog, COutputFoldersDlg::kIdStylesheets)->setText(QStringLiteral("out/"));
    // Update saves the resolved folders, then OK sets them as the running ones.
    Click(*dialog, CFolderDlg::kIdUpdate);
    Click(*dialog, kIdOk);
    // The folder stays where it was when the current folder moves on.
    std::filesystem::current_path(previous);
    EXPECT_TRUE(MessageIds().empty());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // From OK: absolute, with no "/" added.
    EXPECT_EQ(GetFolderSetting(kFolderXmlExport), absolute);
    // "out/" resolves to the parent of absolute, which is dir/out, and keeps its "/".
    EXPECT_EQ(GetFolderSetting(kFolderStylesheet), std::filesystem::path(absolute).parent_path().string() + "/");
    EXPECT_EQ(Saved(keys::kXMLExportPath), absolute + "/");

    // Read back from the settings at start-up, too.
    settings::writePath(keys::kSettings, keys::kXMLExportPath, "out/xml/");
    // The work folder is kept and restored around the load so later tests see it unchanged.
    const std::string work = GetFolderSetting(kFolderWork);
    std::filesystem::current_path(dir.path());
    // Loaded while the current folder is dir, so "out/xml/" resolves against it and becomes
    // absolute + "/".
    LoadFolderSettings();
    std::filesystem::current_path(previous);
    SetFolderSetting(kFolderWork, work);
    EXPECT_EQ(GetFolderSetting(kFolderXmlExport), absolute + "/");
}
