// The fonts CreateStyledFont makes from a style text, whatever fonts the
// machine has: only what was asked of the font is compared.

#include "dialogbase/StyledFont.h"

#include <gtest/gtest.h>

using namespace tarnwick;

TEST(StyledFont, TheStyleTextChoosesWeightSlantAndUnderline)
{
    struct Case {
        const char* style;
        bool bold, italic, underline;
    };
    const Case cases[] = {
        {"Regular", false, false, false},     {"Bold", true, false, false},
        {"Bold Italic", true, true, false},   {"Italic Underline", false, true, true},
        {"bold", false, false, false}, // the words are matched as written
    };
    for (const Case& c : cases) {
        const QFont font = CreateStyledFont("Courier New", c.style, 11);
        EXPECT_EQ(font.weight() == QFont::Bold, c.bold) << c.style;
        EXPECT_EQ(font.italic(), c.italic) << c.style;
        EXPECT_EQ(font.underline(), c.underline) << c.style;
        EXPECT_FALSE(font.strikeOut()) << c.style;
        EXPECT_TRUE(font.fixedPitch()) << c.style;
        EXPECT_EQ(font.family(), "Courier New") << c.style;
        EXPECT_EQ(font.pointSize(), 11) << c.style;
    }
    EXPECT_EQ(CreateStyledFont("Courier New", "Regular", 0).pointSize(), QFont("Courier New").pointSize());
}
