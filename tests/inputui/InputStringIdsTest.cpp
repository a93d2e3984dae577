// Every text the verification dialog, report copying and Edit field load is in the
// string table, with the words the dialog shows.

#include "resources/StringTable.h"

#include <gtest/gtest.h>

#include <string_view>

TEST(InputStringIds, VerificationAndCopyTextsExist)
{
    // 3200 and 3204: the ambiguity dialog of Edit field.
    const unsigned ids[] = {863,  1221, 2019, 3200, 3204, 3250, 3251, 3252, 3253, 3254, 3255, 3256, 3257,
                            3258, 3259, 3260, 3261, 3262, 3263, 3264, 3265, 3266, 3267};
    for (unsigned id : ids) {
        const auto text = resources::lookupString(id);
        ASSERT_TRUE(text.has_value()) << id;
        EXPECT_FALSE(text->empty()) << id;
    }
    EXPECT_EQ(resources::lookupString(3264), std::string_view("Verify completed with no stops."));
    EXPECT_EQ(resources::lookupString(1221), std::string_view("The entire selection did not fit in clipboard."));
    EXPECT_TRUE(resources::stringTableIsSorted()) << "sorted, and no id in two parts";
}
