// The recent-profile menu of the frame: its own text while empty, the entries
// once there are some, reopening an entry; the report list offered beside it;
// a profile in a folder of any name named in the title and the menu as its
// path stands.

#include "AppTestSupport.h"

#include "app/CommandIds.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>

#include <filesystem>

using namespace tarnwick;

TEST(RecentMenu, EmptyListShowsItsOwnTextDisabled)
{
    apptest::FrameFixture f;
    f.frame->UpdateCommands();
    QAction* first = f.frame->Action(cmd::kRecentProfileFirst);
    EXPECT_EQ(first->text(), "Recent Profile");
    EXPECT_FALSE(first->isEnabled());
    EXPECT_FALSE(f.frame->Action(cmd::kRecentProfileFirst + 1)->isVisible());
}

TEST(RecentMenu, EntriesShowNumberedAndReopen)
{
    apptest::FrameFixture f;
    testsupport::TempDir dir;
    const std::string one = dir.write("one.pz", "profile\ntemplate 1 One\n").string();
    const std::string two = dir.write("two.pz", "profile\ntemplate 2 Two\n").string();
    ASSERT_TRUE(f.doc.OpenDocumentFile(one));
    ASSERT_TRUE(f.doc.OpenDocumentFile(two));
    f.frame->UpdateCommands();
    QAction* first = f.frame->Action(cmd::kRecentProfileFirst);
    QAction* second = f.frame->Action(cmd::kRecentProfileFirst + 1);
    EXPECT_TRUE(first->text().startsWith("&1 "));
    EXPECT_TRUE(first->text().endsWith("two.pz"));
    EXPECT_TRUE(second->text().endsWith("one.pz"));
    EXPECT_TRUE(second->isEnabled());
    EXPECT_FALSE(f.frame->Action(cmd::kRecentProfileFirst + 2)->isVisible());

    second->trigger();
    EXPECT_EQ(f.doc.PathName(), one);
    EXPECT_EQ(f.recentProfiles.Entries().front(), one);
    EXPECT_TRUE(f.frame->Action(cmd::kRecentProfileFirst)->text().endsWith("one.pz"));

    // While a template is edited the entries cannot be chosen.
    f.frame->BeginTemplateEditing();
    EXPECT_FALSE(f.frame->Action(cmd::kRecentProfileFirst)->isEnabled());
    f.frame->EndTemplateEditing(false, 0, 0);

    // A file that is gone leaves the list when chosen.
    std::filesystem::remove(two);
    f.frame->UpdateCommands();
    f.frame->Action(cmd::kRecentProfileFirst + 1)->trigger();
    EXPECT_EQ(f.recentProfiles.Entries(), (std::vector<std::string>{one}));
}

TEST(RecentMenu, RecentReportsAreOfferedUnlessATemplateIsEdited)
{
    apptest::FrameFixture f;
    f.frame->UpdateCommands();
    EXPECT_EQ(f.frame->Action(cmd::kRecentReportFirst)->text(), "Recent Report");
    EXPECT_FALSE(f.frame->Action(cmd::kRecentReportFirst)->isEnabled());
    f.recentReports.Add("/r/sales.txt");
    f.frame->UpdateCommands();
    QAction* first = f.frame->Action(cmd::kRecentReportFirst);
    EXPECT_TRUE(first->text().endsWith("sales.txt"));
    EXPECT_TRUE(first->isEnabled());
    f.frame->BeginTemplateEditing();
    EXPECT_FALSE(first->isEnabled());
    f.frame->EndTemplateEditing(false, 0, 0);
    EXPECT_TRUE(first->isEnabled());
}

namespace {

// Folder names as users give them: letters outside ASCII and Windows-1252,
// blanks, and characters that mean something in menus, URLs and lists.
const char* const kRecentMenuFolderNames[] = {"Données du café", "Größe Ω", "My Reports", "a&b 50%", "%41",
                                              "#1",              "why?",    "a;b"};

// Makes the folder current while it lives, so that menus name files relative to it.
class CurrentFolderForMenus {
public:
    explicit CurrentFolderForMenus(const std::filesystem::path& folder) : m_saved(QDir::currentPath())
    {
        QDir::setCurrent(QString::fromStdString(folder.string()));
    }
    ~CurrentFolderForMenus() { QDir::setCurrent(m_saved); }

private:
    QString m_saved;
};

} // namespace

// A profile opened from its recent entry names itself in the title and the
// menu as its path stands; the list reads back from the settings as it was.
TEST(RecentMenu, AProfileInAFolderOfAnyNameShowsItsNameInTheTitleAndTheMenu)
{
    apptest::FrameFixture f;
    testsupport::TempDir dir;
    const CurrentFolderForMenus current(dir.path());
    const QString fileName = QString::fromUtf8("Größe Ω.pz");
    for (const char* folder : kRecentMenuFolderNames) {
        std::filesystem::create_directories(dir.path() / folder);
        // As the current folder reads back: with the links of the temporary folder resolved.
        const std::string path =
            std::filesystem::canonical(dir.write(std::string(folder) + "/" + fileName.toStdString(), "profile\n")).string();
        f.recentProfiles.Add(path);
        f.frame->UpdateCommands();
        f.frame->Action(cmd::kRecentProfileFirst)->trigger();
        ASSERT_EQ(f.doc.PathName(), path) << folder;
        EXPECT_EQ(f.frame->windowTitle().toStdString(), (fileName + "[*] - Tarnwick").toStdString()) << folder;
        f.frame->UpdateCommands();
        const QString shown = QString::fromUtf8(folder).replace("&", "&&") + "/" + fileName;
        EXPECT_EQ(f.frame->Action(cmd::kRecentProfileFirst)->text().toStdString(), ("&1 " + shown).toStdString()) << folder;
    }

    // A name longer than the menu shows is cut between letters, never inside one.
    const QString longName = QString::fromUtf8("ÉtéΩÉtéΩÉtéΩÉtéΩÉtéΩÉtéΩÉtéΩÉtéΩÉtéΩ.pz");
    f.recentProfiles.Add(std::filesystem::canonical(dir.write(longName.toStdString(), "profile\n")).string());
    f.frame->UpdateCommands();
    EXPECT_EQ(f.frame->Action(cmd::kRecentProfileFirst)->text().toStdString(), ("&1 " + longName.left(27) + "...").toStdString());

    f.recentProfiles.WriteList();
    COvRecentFileList reread{32821, "Recent Profile List", "File%d", 8, 30};
    reread.ReadList();
    EXPECT_EQ(reread.Entries(), f.recentProfiles.Entries());
}
