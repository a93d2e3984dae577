#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(TempDir, WritesBytesVerbatimAndRemovesEverything)
{
    std::filesystem::path kept;
    {
        testsupport::TempDir dir;
        kept = dir.path();
        const auto file = dir.write("sub/report.prn", std::string("a\r\n\0b\f", 6));
        EXPECT_EQ(testsupport::readFile(file), std::string("a\r\n\0b\f", 6));
    }
    EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST(TestMain, SettingsGoToAFreshFolder)
{
    const char* home = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_NE(std::string(home).find("tarnwick-test-"), std::string::npos);
}
