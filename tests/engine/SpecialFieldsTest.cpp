// Every profile starts from the two internal fields "S_YNC" and "count".

#include "engine/LevelArray.h"
#include "engine/ReportDB.h"
#include "engine/SpecialFields.h"
#include "engine/TemplateFieldLists.h"
#include "engine/VariableInfo.h"

#include <gtest/gtest.h>

using namespace tarnwick;

// RecreateSpecialFields clears the table, taking the rules of its fields out of the template lists
// built by RebuildTemplateFieldLists, and leaves only S_YNC at index 0 and count at index 1.
TEST(SpecialFields, RecreatingEmptiesTheTableAndAddsTheInternalFields)
{
    CReportDB fields;
    // Notes is built at level 1 with variable rules, so the rebuild lists it among the variable
    // fields of levels[1].
    std::unique_ptr<CTableField> user = std::make_unique<CRealField>(
        "Notes", kFieldCharacter, 40, 0, true, 1, 0, 0, 40, nullptr, false, std::make_unique<CVariableInfo>(), false);
    CTableField* notes = user.get();
    ASSERT_TRUE(fields.AddField(user));
    CLevelArray levels;
    RebuildTemplateFieldLists(levels, &fields);
    ASSERT_EQ(levels[1].GetVariableFields().size(), 1u);
    ASSERT_NE(notes, nullptr);

    RecreateSpecialFields(fields);
    // The rules of the removed field left their template's list with it.
    EXPECT_TRUE(levels[1].GetVariableFields().empty());
    ASSERT_EQ(fields.GetFieldCount(), 2);
    const auto* sync = static_cast<const CRealField*>(fields.GetField(0));
    EXPECT_EQ(sync->GetName(), "S_YNC");
    EXPECT_EQ(sync->GetType(), kFieldCharacter);
    EXPECT_EQ(sync->GetLength(), 26);
    EXPECT_EQ(sync->GetLevel(), 51);
    EXPECT_EQ(sync->GetWidth(), 26);
    // S_YNC reads from the shared SyncFieldText line, not from a copy of it.
    EXPECT_EQ(sync->GetTextLine(), &SyncFieldText());
    const auto* count = static_cast<const CRealField*>(fields.GetField(1));
    EXPECT_EQ(count->GetName(), "count");
    EXPECT_EQ(count->GetType(), kFieldNumeric);
    EXPECT_EQ(count->GetLevel(), kNoLevel);
    EXPECT_EQ(count->GetFieldText(), "1");
    // Neither special field is displayed, and the tables must be rebuilt.
    EXPECT_EQ(fields.GetDisplayFieldCount(), 0);
    EXPECT_TRUE(fields.AreTablesOutOfDate());
}
