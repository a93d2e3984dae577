// Recent-file lists: order, the limit, names kept as given, menu texts, and
// the settings section they live in.

#include "app/RecentFileList.h"
#include "core/SettingsKeys.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace tarnwick;

namespace {

COvRecentFileList makeList() { return COvRecentFileList(32821, "Recent Profile List", "File%d", 8, 30); }

} // namespace

TEST(RecentFileList, NewestFirstDuplicatesMoveUpAndTheNinthDropsTheOldest)
{
    COvRecentFileList list = makeList();
    list.Add("/p/a.pz");
    list.Add("/p/b.pz");
    list.Add("/p/a.pz");
    ASSERT_EQ(list.Entries(), (std::vector<std::string>{"/p/a.pz", "/p/b.pz"}));

    for (int i = 1; i <= 8; ++i)
        list.Add("/p/f" + std::to_string(i) + ".pz");
    ASSERT_EQ(list.Entries().size(), 8u);
    EXPECT_EQ(list.Entries().front(), "/p/f8.pz");
    EXPECT_EQ(list.Entries().back(), "/p/f1.pz"); // a and b fell out, oldest first

    // A full list taking an entry it already holds keeps all eight.
    list.Add("/p/f1.pz");
    EXPECT_EQ(list.Entries().size(), 8u);
    EXPECT_EQ(list.Entries().front(), "/p/f1.pz");
    EXPECT_EQ(list.Entries()[1], "/p/f8.pz");
}

TEST(RecentFileList, PathsCompareWithCaseAndEmptyNamesChangeNothing)
{
    COvRecentFileList list = makeList();
    list.Add("/p/Report.pz");
    list.Add("/p/report.pz");
    list.Add("");
    EXPECT_EQ(list.Entries().size(), 2u);
}

TEST(RecentFileList, RelativeNamesBecomeFullPathsOnlyWhenAsked)
{
    COvRecentFileList list = makeList();
    list.Add("dir/../x.pz");
    EXPECT_EQ(list.Entries().front(), QDir::current().absoluteFilePath("x.pz").toStdString());
    list.Add("styles/site.xsl", false);
    EXPECT_EQ(list.Entries().front(), "styles/site.xsl");
    list.Add("http://example.com/s.dtd");
    EXPECT_EQ(list.Entries().front(), "http://example.com/s.dtd");
}

TEST(RecentFileList, UrlsAreKeptWithoutUserNameOrPassword)
{
    COvRecentFileList list = makeList();
    list.Add("https://ann:secret@example.com/schemas/order.xsd", false);
    EXPECT_EQ(list.Entries().front(), "https://example.com/schemas/order.xsd");
    list.Add("ftp://bob@example.com/a.dtd", true);
    EXPECT_EQ(list.Entries().front(), "ftp://example.com/a.dtd");
    EXPECT_EQ(StripUrlCredentials("/home/ann:secret@x/a.pz"), "/home/ann:secret@x/a.pz");

    // A credential already in the settings file is not carried on.
    settings::writePath("Recent DTD List", "File1", "http://u:p@example.com/x.dtd");
    COvRecentFileList dtds(0, "Recent DTD List", "File%d", 8, 30);
    dtds.ReadList();
    ASSERT_EQ(dtds.Entries().size(), 1u);
    EXPECT_EQ(dtds.Entries().front(), "http://example.com/x.dtd");
    dtds.WriteList();
    EXPECT_EQ(settings::readPath("Recent DTD List", "File1"), "http://example.com/x.dtd");
}

TEST(RecentFileList, MenuTextsAreNumberedShortenedAndShowAmpersands)
{
    COvRecentFileList list = makeList();
    list.Add("/data/R&D/q.pz");
    EXPECT_EQ(list.MenuText(0), "&1 /data/R&&D/q.pz");
    list.Add("/a/very/long/folder/name/that/goes/on/and/on/profile.pz");
    const std::string text = list.MenuText(0);
    EXPECT_EQ(text.rfind("&1 ", 0), 0u);
    EXPECT_LE(text.size(), 3u + 30u);
    EXPECT_NE(text.find("profile.pz"), std::string::npos);
    EXPECT_EQ(list.MenuText(1).rfind("&2 ", 0), 0u);
}

TEST(RecentFileList, WrittenAtExitAndReadAtStart)
{
    {
        COvRecentFileList list = makeList();
        for (int i = 1; i <= 3; ++i)
            list.Add("/p/r" + std::to_string(i) + ".pz");
        list.WriteList();
    }
    EXPECT_EQ(settings::readPath("Recent Profile List", "File1"), "/p/r3.pz");
    EXPECT_FALSE(settings::contains("Recent Profile List", "File4"));
    COvRecentFileList again = makeList();
    again.ReadList();
    EXPECT_EQ(again.Entries(), (std::vector<std::string>{"/p/r3.pz", "/p/r2.pz", "/p/r1.pz"}));

    // Fewer entries later remove the stale values.
    again.Remove(0);
    again.Remove(0);
    again.WriteList();
    EXPECT_EQ(settings::readPath("Recent Profile List", "File1"), "/p/r1.pz");
    EXPECT_FALSE(settings::contains("Recent Profile List", "File2"));
}
