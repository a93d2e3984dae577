// Every text the field sheet and its pages load is in the string table,
// with the very words the program shows.

#include "resources/StringTable.h"

#include <gtest/gtest.h>

#include <string_view>

TEST(FieldStringIds, TheFieldSheetsTextsExist)
{
    const unsigned ids[] = {243,  411,  1207, 1217, 1234, 1281, 1292, 1303, 1304, 1331, 1332, 1371, 1372,
                            1375, 1380, 1381, 1506, 2019, 3095, 3096, 4000, 4001, 4002, 4053, 9362};
    for (unsigned id : ids) {
        const auto text = resources::lookupString(id);
        ASSERT_TRUE(text.has_value()) << id;
        EXPECT_FALSE(text->empty()) << id;
    }
    EXPECT_EQ(resources::lookupString(243), std::string_view("Original Field - "));
    EXPECT_EQ(resources::lookupString(9362), std::string_view("L&ine number %d"));
    EXPECT_EQ(resources::lookupString(1506),
              std::string_view("This field depends either directly or indirectly on a bad calculated field \"%s\". "
                               "Accept this field anyway?"));
    EXPECT_TRUE(resources::stringTableIsSorted()) << "sorted, and no id in two parts";
}
