// Address fields: validity, description and computing through the address
// block list's interface (a recording stand-in here).

#include "FormulaTestSupport.h"

#include "engine/AddressField.h"

#include <gtest/gtest.h>

namespace {

using namespace formulatest;

// Only block 7 exists, and only "addr" counts as its input or dependency. The test sets the
// block's state and whether a parse succeeds, and the fake counts each ParseAddress call.
class FakeBlocks : public IAddressBlocks {
public:
    bool Exists(int id) const override { return id == 7; }
    int GetState(int) const override { return state; }
    std::string GetName(int) const override { return "Shipping"; }
    bool IsInputField(int, std::string_view name) const override { return name == "addr"; }
    bool DependsOnName(int, std::string_view name) const override { return name == "addr"; }
    // One parse writes both outputs into the context's cache (the city into field 1, the code into
    // field 2), so a second address field on the same row can read its value without parsing
    // again.
    bool ParseAddress(int, IFieldContext& context) override
    {
        ++parses;
        // Fills every output of the block: the city into field 1, the code into field 2.
        context.StoreCachedValue(1, Variant::text("Springfield"));
        context.StoreCachedValue(2, Variant::number(62701));
        return succeed;
    }
    int state = 0;
    int parses = 0;
    bool succeed = true;
};

class AddressFieldTest : public ::testing::Test {
protected:
    // Installs the fake as the process-wide block list and keeps the old one for the destructor.
    // It then adds the real "addr" column and two fields on block 7 (outputs 6 and 8) at indexes 1
    // and 2, matching the cache slots the fake fills.
    AddressFieldTest() : blocks(std::make_shared<FakeBlocks>())
    {
        previous = SetAddressBlocks(blocks);
        t.AddReal("addr", kFieldCharacter, 40);
        city = add("city", kFieldCharacter, 6);
        code = add("zip", kFieldNumeric, 8);
        t.SetRows({{Variant::text("Springfield, IL 62701")}, {Variant::text("x")}});
    }
    // Restores the old block list even after ValidityFollowsTheBlock clears it, so global state
    // does not pass into other tests.
    ~AddressFieldTest() override { SetAddressBlocks(previous); }

    CAddressField* add(std::string_view name, int type, int output)
    {
        // Width 20, decimals 0, bound to block 7; only the output index varies between the two
        // fields.
        auto field = std::make_unique<CAddressField>(name, type, 20, 0, true, 7, output);
        // Keeps a raw pointer before handing ownership to the table. The pointer stays valid
        // because the table owns the field for the fixture's lifetime.
        CAddressField* raw = field.get();
        std::unique_ptr<CTableField> owned = std::move(field);
        EXPECT_TRUE(t.table.AddField(owned));
        return raw;
    }

    std::shared_ptr<FakeBlocks> blocks;
    std::shared_ptr<IAddressBlocks> previous;
    FormulaTable t;
    CAddressField* city = nullptr;
    CAddressField* code = nullptr;
};

TEST_F(AddressFieldTest, OneParsePerRowFillsEveryOutput)
{
    ASSERT_EQ(city->GetFieldIndex(), 1);
    const Outcome out = t.Run("city + str(zip, 6)");
    ASSERT_TRUE(out.evaluated);
    EXPECT_EQ(out.text, "Springfield 62701");
    // "city" and "zip" are both read from row one, yet only one parse is expected.
    EXPECT_EQ(blocks->parses, 1);
    ASSERT_TRUE(t.context->MoveNext());
    // On row two the parse fails. Evaluate still reports success, but the value must be empty.
    blocks->succeed = false;
    Variant value;
    ASSERT_TRUE(city->Evaluate(value, t.context.get()));
    EXPECT_TRUE(value.isEmpty());
}

TEST_F(AddressFieldTest, ValidityFollowsTheBlock)
{
    EXPECT_TRUE(city->IsValid());
    // States 0 and 2 keep the field valid, while state 1 does not.
    blocks->state = 2;
    EXPECT_TRUE(city->IsValid());
    blocks->state = 1;
    EXPECT_FALSE(city->IsValid());
    CAddressField orphan("orphan", kFieldCharacter, 10, 0, true, 99, 0);
    EXPECT_FALSE(orphan.IsValid());
    // With no block list installed, the field is invalid, and Compute still returns true with an
    // empty value.
    SetAddressBlocks(nullptr);
    EXPECT_FALSE(city->IsValid());
    Variant value;
    EXPECT_TRUE(city->Compute(value, t.context.get()));
    EXPECT_TRUE(value.isEmpty());
}

TEST_F(AddressFieldTest, DescriptionsAndDependencies)
{
    // The lines are joined by CRLF, with a tab after each label, and output 6 is named "City".
    EXPECT_EQ(city->GetDescription(), "Style:\tAddress Block\r\nBlock Name:\tShipping\r\nItem:\tCity");
    // Output 11 has no item name, so the description stops after the block name.
    CAddressField noItem("x", kFieldCharacter, 10, 0, true, 7, 11);
    EXPECT_EQ(noItem.GetDescription(), "Style:\tAddress Block\r\nBlock Name:\tShipping");
    EXPECT_EQ(AddressOutputName(10), "Error Code");
    EXPECT_TRUE(city->DependsOnName("addr"));
    // city depends on "addr" only through the block's input check; the "zip" field is not an
    // input.
    EXPECT_TRUE(city->DependsOnField(t.table.FindField("addr")));
    EXPECT_FALSE(city->DependsOnField(t.table.FindField("zip")));
    EXPECT_TRUE(city->DefinitionDiffers(*code));
    EXPECT_FALSE(city->DefinitionDiffers(*city));
    EXPECT_EQ(city->GetStyleName(), "Address Block");
    // A formula naming an address output mentions the block's input through it.
    CFormulaField& f = t.AddFormula("f", kFieldCharacter, "city");
    ASSERT_TRUE(t.lastCompiled);
    EXPECT_TRUE(f.DependsOnName("addr"));
}

} // namespace
