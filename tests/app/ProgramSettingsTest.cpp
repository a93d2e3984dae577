// The shell's own settings: window placement, and the tree colours.

#include "app/ProgramSettings.h"
#include "core/SettingsKeys.h"

#include <gtest/gtest.h>

using namespace tarnwick;

TEST(WindowPlacement, DefaultsGiveAMaximisedWindowAt20By20)
{
    settings::remove(keys::kSettings, "WindowShowMaximized");
    settings::remove(keys::kSettings, "WindowNormalSize");
    settings::remove(keys::kSettings, "WindowNormalPos");
    const auto placement = programsettings::LoadWindowPlacement();
    ASSERT_TRUE(placement);
    EXPECT_TRUE(placement->maximized);
    EXPECT_EQ(placement->normal, QRect(20, 20, 600, 440));
}

TEST(WindowPlacement, UnreadableTextsFail)
{
    struct Case {
        const char* size;
        const char* pos;
        bool ok;
    };
    for (const Case& c : {Case{"600", "20,20", false}, Case{"600,440", "", false}, Case{"", "1,1", false},
                          Case{"a,b", "1,1", false}, Case{"800, 600", "-4,7", true}}) {
        settings::writeText(keys::kSettings, "WindowNormalSize", c.size);
        settings::writeText(keys::kSettings, "WindowNormalPos", c.pos);
        EXPECT_EQ(programsettings::LoadWindowPlacement().has_value(), c.ok) << c.size << " / " << c.pos;
    }
}

TEST(WindowPlacement, SavedPlacementReadsBack)
{
    WindowPlacement saved;
    saved.maximized = false;
    saved.normal = QRect(33, 44, 700, 500);
    programsettings::SaveWindowPlacement(saved);
    EXPECT_EQ(settings::readText(keys::kSettings, "WindowNormalSize"), "700,500");
    EXPECT_EQ(settings::readInt(keys::kSettings, "WindowShowMaximized", 9), 0);
    const auto read = programsettings::LoadWindowPlacement();
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->maximized);
    EXPECT_EQ(read->normal, saved.normal);
}

TEST(TreeColours, DefaultsAndSettings)
{
    EXPECT_EQ(programsettings::ElementTreeColor(), QColor(191, 255, 255));
    EXPECT_EQ(programsettings::TemplateTreeColor(), QColor(255, 255, 255));
    settings::writeText(keys::kColors, "TemplateTreeColor", "128,128,255");
    EXPECT_EQ(programsettings::TemplateTreeColor(), QColor(128, 128, 255));
    settings::writeText(keys::kColors, "TemplateTreeColor", "nonsense");
    EXPECT_EQ(programsettings::TemplateTreeColor(), QColor(255, 255, 255));
}
