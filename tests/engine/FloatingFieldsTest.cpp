// Floating report fields take their anchors from the template's sample trap line.

#include "engine/DisplayField.h"
#include "engine/LevelArray.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "engine/VariableInfo.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tarnwick;

namespace {

// Builds a report field whose length and placed width both equal width, at the given level, line
// and offset; every other argument is the same for each field made here.
std::unique_ptr<CTableField> Field(const char* name, int level, int line, int offset, int width)
{
    return std::make_unique<CRealField>(name, 10, width, 0, true, level, line, offset, width, nullptr, false, nullptr,
                                        false);
}

TEST(FloatingFields, AnchoredOnTheTrapLineOnly)
{
    CReportDB table;
    for (const char* name : {"onTrap", "below", "other"}) {
        const std::string n = name;
        std::unique_ptr<CTableField> field =
            Field(name, n == "other" ? 4 : 3, n == "below" ? 1 : 0, n == "below" ? 0 : 2, 4);
        ASSERT_TRUE(table.AddField(field));
    }
    auto levels = std::make_unique<CLevelArray>();
    (*levels)[3].SetDefinition(3, "Float", " AB  CD", 2, {"xxABxyCDz", "second"}, 0, false, 0, 0);
    (*levels)[3].SetFloating(true);
    (*levels)[4].SetDefinition(4, "Fixed", "AB", 1, {"AB"}, 0, false, 0, 0);
    // Marked floating beforehand, so the check below shows that UpdateFloatingFields clears the
    // flag of a field off the trap line rather than merely leaving it unset.
    table.FindDisplayField("below")->SetFloat(true, 1, 1, 1);
    levels->UpdateFloatingFields(&table);

    const CDisplayField* onTrap = table.FindDisplayField("onTrap");
    ASSERT_NE(onTrap, nullptr);
    EXPECT_TRUE(onTrap->IsFloating());
    EXPECT_EQ(onTrap->GetFloatAnchor(), 2);
    EXPECT_EQ(onTrap->GetFloatOffset(), 0);
    EXPECT_EQ(onTrap->GetFloatEndAnchor(), 3);
    EXPECT_FALSE(table.FindDisplayField("below")->IsFloating());
    EXPECT_FALSE(table.FindDisplayField("other")->IsFloating()); // its template does not float
    levels->UpdateFloatingFields(nullptr);                        // no table: nothing happens
}

} // namespace
