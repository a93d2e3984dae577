// The recent-profile menu of the frame: its own text while empty, the entries
// once there are some, reopening an entry; the report list offered beside it.

#include "AppTestSupport.h"

#include "app/CommandIds.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QAction>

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
