// Every text the element dialogs load is in the string table: a missing one
// would show an empty box, or let an action go ahead unasked.

#include "outputui/ElementDialogStrings.h"

#include "core/Messages.h"

#include <gtest/gtest.h>

using namespace tarnwick;

TEST(ElementDialogStrings, EveryTextTheDialogsLoadIsInTheTable)
{
    for (unsigned id : elementtext::kAll)
        EXPECT_FALSE(LoadResString(id).empty()) << id;
    for (unsigned id = elementtext::kCategoryStrings; id <= elementtext::kCategoryLast; ++id)
        EXPECT_FALSE(LoadResString(id).empty()) << id;
    EXPECT_EQ(LoadResString(elementtext::kElementCaption), "Element - ");
    EXPECT_EQ(LoadResString(elementtext::kDiscardSubelements),
              "This element contains subelements which will consequently be discarded if you change the element's "
              "content to \"Text\". Do you wish to discard the subelements?");
}
