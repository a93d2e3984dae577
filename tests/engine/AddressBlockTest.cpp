// Address blocks against a real field table: definition checks, parsing rows
// into the address fields, the block list, and ApplyAddressBlock adding,
// editing, renaming and deleting blocks with their fields and references.

#include "FormulaTestSupport.h"

#include "core/Messages.h"
#include "core/SettingsKeys.h"
#include "engine/AddressBlock.h"
#include "engine/AddressBlockList.h"
#include "engine/AddressBlockServices.h"
#include "engine/AddressField.h"
#include "engine/ApplyAddressBlock.h"
#include "engine/DisplayField.h"
#include "engine/ElementTreeRenames.h"
#include "engine/FieldUpkeep.h"
#include "engine/LevelArray.h"
#include "engine/PostalToken.h"
#include "engine/TemplateFieldLists.h"
#include "support/MakeAddressBlock.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <utility>

namespace {

using namespace formulatest;

using Outputs = std::map<int, std::string>;

// A block of no template unless one is given.
CAddressBlock MakeBlock(std::string_view name, const std::vector<std::string>& inputs, const Outputs& outputs,
                        int flags = kDefaultPostalFormatFlags, int level = -1)
{
    // The wrapper takes flags before level, but the helper takes level before flags. The default
    // level of -1 gives output fields whose level is kNoLevel, as the Bill block in
    // NewBlockAddsOneAddressFieldPerOutput shows.
    return testsupport::MakeAddressBlock(name, inputs, outputs, level, flags);
}

// The block list, the block services, the table in use and the element-tree renamer are all
// process-wide. Each test therefore starts them fresh, and the destructor puts them back so that
// no test sees another test's blocks or hooks.
class AddressBlockTest : public ::testing::Test {
protected:
    AddressBlockTest()
    {
        // The list is emptied before every test so that the first applied block gets id 1, which
        // NewBlockAddsOneAddressFieldPerOutput expects.
        GetAddressBlockList() = CAddressBlockList();
        // The services in place before the test are kept so that the destructor can restore them.
        previousBlocks = SetAddressBlocks(std::make_shared<CAddressBlockServices>());
        // Code that asks for the table in use without being handed one, such as
        // RelinkAddressBlocks() with no argument, gets this fixture's table.
        SetFieldTableInUseProvider([this] { return &t.table; });
        // Tree renames are recorded as (old, new) pairs instead of being applied. Tests can then
        // compare the exact sequence, including an empty new name when an output is removed.
        previousRenamer = SetElementTreeRenamer(
            [this](std::string_view o, std::string_view n) { treeRenames.emplace_back(std::string(o), std::string(n)); });
        // addr1 and addr2 are the usual inputs. Other is a spare real field that renames and name
        // collisions can target.
        t.AddReal("addr1", kFieldCharacter, 40);
        t.AddReal("addr2", kFieldCharacter, 40);
        t.AddReal("Other", kFieldCharacter, 12);
    }
    ~AddressBlockTest() override
    {
        GetAddressBlockList() = CAddressBlockList();
        SetAddressBlocks(previousBlocks);
        // An empty provider is set because the fixture's table is destroyed along with the
        // fixture.
        SetFieldTableInUseProvider({});
        SetElementTreeRenamer(previousRenamer);
        // Tests put criteria such as ShipCity = "x" on level 1, so the levels are cleared to keep
        // them out of later tests.
        GetLevelArray().ClearAll();
    }

    // With no old block, ApplyAddressBlock creates a new one in the list. The list holds its own
    // block, so the returned pointer is looked up by name and differs from the definition's
    // address.
    CAddressBlock* Apply(const CAddressBlock& definition)
    {
        EXPECT_TRUE(ApplyAddressBlock(nullptr, &definition, &t.table));
        return GetAddressBlockList().FindByName(definition.GetName());
    }

    // The standard block: two inputs, city, region, postal code and error code.
    CAddressBlock* ApplyShip()
    {
        // Slot 0 also gives a first-line output. The rows test reads it back as the first input
        // line.
        return Apply(MakeBlock("Ship", {"addr1", "addr2"},
                               {{0, "ShipLine1"}, {6, "ShipCity"}, {7, "ShipRegion"}, {8, "ShipZip"}, {10, "ShipError"}}));
    }

    // Returns null both when no field has the name and when the field is not an address field, so
    // one ASSERT_NE covers both cases.
    CAddressField* AddressField(std::string_view name) const
    {
        return dynamic_cast<CAddressField*>(t.table.FindField(name));
    }

    // Evaluates the field against the current row of t.context. A missing field fails the test and
    // yields an empty Variant, so later comparisons fail with the name attached instead of
    // crashing.
    Variant Value(std::string_view name)
    {
        Variant value;
        CTableField* field = t.table.FindField(name);
        EXPECT_NE(field, nullptr) << name;
        if (field)
            field->Evaluate(value, t.context.get());
        return value;
    }

    // Names are returned in table order. Comparing two such lists shows that no field was added,
    // removed, renamed or moved.
    std::vector<std::string> FieldNames() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < t.table.GetFieldCount(); ++i)
            names.push_back(t.table.GetField(i)->GetName());
        return names;
    }

    // Adds a report field that leaves `room` bytes of the user record.
    void FillRecord(int room)
    {
        // Fillers are added in passes because each one is capped at 250 bytes and the record size
        // is only known after ComputeLimits. If each filler adds its own length and 600 bytes
        // remain beyond the room, the passes add 250, 250 and 100, after which left is 0.
        int filler = 0;
        for (;;) {
            t.table.ComputeLimits();
            // left is how far the record still is from the cap once the wanted room is reserved.
            // Zero or less means the room has been reached.
            const int left = kMaxUserRecordBytes - t.table.GetUserRecordSize() - room;
            if (left <= 0)
                break;
            t.AddReal("Filler" + std::to_string(++filler), kFieldCharacter, std::min(left, 250));
        }
        t.table.ComputeLimits();
        // The test fails here if a filler grew the record by something other than its length, or
        // if the record was already past the wanted size.
        ASSERT_EQ(t.table.GetUserRecordSize(), kMaxUserRecordBytes - room);
    }

    // Holds the table, the rows set with SetRows, and the context that Value and Run evaluate
    // against.
    FormulaTable t;
    std::shared_ptr<IAddressBlocks> previousBlocks;
    ElementTreeRenamer previousRenamer;
    // Filled by the renamer installed in the constructor. Refused edits are expected to leave it
    // empty.
    std::vector<std::pair<std::string, std::string>> treeRenames;
};

// This test has no fixture, so it checks the services present by default rather than ones a
// constructor installed.
TEST(AddressBlockServicesDefault, AddressFieldsReachTheBlockListFromTheStart)
{
    EXPECT_NE(dynamic_cast<CAddressBlockServices*>(GetAddressBlocks().get()), nullptr);
}

TEST_F(AddressBlockTest, NewBlockAddsOneAddressFieldPerOutput)
{
    // Flags 31 and level 3 are passed explicitly. The level then shows up on every output field.
    const CAddressBlock definition = MakeBlock("Ship", {"addr1", "addr2"},
                                               {{6, "ShipCity"}, {8, "ShipZip"}, {10, "ShipError"}}, 31, 3);
    CAddressBlock* block = Apply(definition);
    ASSERT_NE(block, nullptr);
    EXPECT_NE(block, &definition);
    // The first block in the freshly reset list gets id 1, and the list's next id moves on to 2.
    EXPECT_EQ(block->GetId(), 1);
    EXPECT_EQ(GetAddressBlockList().GetNextId(), 2);
    EXPECT_EQ(block->GetState(), kBlockUsable);

    // Type and width depend on the slot. The city here matches the 40-byte inputs, the postal code
    // is 10 characters, and the error code is numeric with 18 digits and no decimals.
    const struct {
        const char* name;
        int index;
        int type;
        int length;
    } expected[] = {{"ShipCity", 6, kFieldCharacter, 40}, {"ShipZip", 8, kFieldCharacter, 10},
                    {"ShipError", 10, kFieldNumeric, 18}};
    for (const auto& e : expected) {
        CAddressField* field = AddressField(e.name);
        ASSERT_NE(field, nullptr) << e.name;
        EXPECT_EQ(field->GetBlockId(), 1);
        EXPECT_EQ(field->GetOutputIndex(), e.index);
        EXPECT_EQ(field->GetType(), e.type);
        EXPECT_EQ(field->GetLength(), e.length);
        EXPECT_EQ(field->GetDecimals(), 0);
        EXPECT_EQ(field->GetLevel(), 3);
        EXPECT_TRUE(field->IsDisplayed());
        EXPECT_TRUE(field->IsValid());
        // Every output field also gets a display field, and the block's slot points at the same
        // field object the table holds.
        EXPECT_NE(t.table.FindDisplayFieldFor(field), nullptr);
        EXPECT_EQ(block->GetOutputField(e.index), field);
    }
    EXPECT_EQ(AddressField("ShipCity")->GetBlockName(), "Ship");

    // Without a level argument the -1 default gives kNoLevel, and the second block takes id 2.
    CAddressBlock* noLevel = Apply(MakeBlock("Bill", {"addr1"}, {{6, "BillCity"}}));
    ASSERT_NE(noLevel, nullptr);
    EXPECT_EQ(noLevel->GetId(), 2);
    EXPECT_EQ(AddressField("BillCity")->GetLevel(), kNoLevel);
}

TEST_F(AddressBlockTest, RowsComputeThroughTheParserOncePerRow)
{
    ApplyShip();
    // Four rows: a full address, one whose second input has no value, one of blank texts, and one
    // with no postal code. Each MoveNext below steps to the next row.
    t.SetRows({{Variant::text("123 Main St"), Variant::text("Springfield, IL 62701")},
               {Variant::text("Sydney 2001, Australia"), Variant()},
               {Variant::text("   "), Variant::text(" ")},
               {Variant::text("Nowhere"), Variant::text("Land")}});
    EXPECT_EQ(Value("ShipLine1"), Variant::text("123 Main St"));
    EXPECT_EQ(Value("ShipCity"), Variant::text("Springfield"));
    EXPECT_EQ(Value("ShipRegion"), Variant::text("IL"));
    EXPECT_EQ(Value("ShipZip"), Variant::text("62701"));
    EXPECT_EQ(Value("ShipError"), Variant::number(0));
    // Formulas can read address fields like any other field in the table.
    const Outcome formula = t.Run("ShipCity + \", \" + ShipZip");
    ASSERT_TRUE(formula.evaluated);
    EXPECT_EQ(formula.text, "Springfield, 62701");

    // An input without a value: the record has no address.
    ASSERT_TRUE(t.context->MoveNext());
    // An input with no value empties every output, even the error code. Blank text instead gives
    // empty texts with error code 0.
    EXPECT_TRUE(Value("ShipCity").isEmpty());
    EXPECT_TRUE(Value("ShipError").isEmpty());

    // Blank inputs: no lines, every text empty, error code 0.
    ASSERT_TRUE(t.context->MoveNext());
    EXPECT_EQ(Value("ShipCity"), Variant::text(""));
    EXPECT_EQ(Value("ShipZip"), Variant::text(""));
    EXPECT_EQ(Value("ShipError"), Variant::number(0));

    ASSERT_TRUE(t.context->MoveNext());
    // Without a postal code the city is still taken from the last line, and the block's stored
    // results hold the same city.
    EXPECT_EQ(Value("ShipError"), Variant::number(kAddressNoPostalCode));
    EXPECT_EQ(Value("ShipCity"), Variant::text("Land"));
    EXPECT_EQ(GetAddressBlockList().FindByName("Ship")->GetResults().city, "Land");
}

TEST_F(AddressBlockTest, InputsAreReadFromTheTableBeingEvaluated)
{
    ApplyShip();
    // addr2 is replaced by a new field of that name without relinking the
    // blocks: the parse finds the new field by name.
    const CDisplayField column(*t.table.FindDisplayField("addr2"), true);
    // Removing the display column with no replacement takes addr2 out of the table while the block
    // still names it.
    ASSERT_TRUE(t.table.ApplyFieldChange(&column, nullptr, true));
    t.AddReal("addr2", kFieldCharacter, 40);
    t.SetRows({{Variant::text("1 Bay St"), Variant::text("Toronto, ON  M5J 2J2"), Variant::text("")}});
    EXPECT_EQ(Value("ShipCity"), Variant::text("Toronto"));
    EXPECT_EQ(Value("ShipZip"), Variant::text("M5J 2J2"));
}

TEST_F(AddressBlockTest, NewBlocksStartWithTheFormatsOfTheSettings)
{
    // With no stored setting the default flags are 31. A stored value overrides them, and the
    // setting is removed afterwards so later tests see 31 again.
    EXPECT_EQ(GetDefaultPostalFormatFlags(), 31);
    settings::writeInt(keys::kSettings, keys::kPostalCodeFormatFlags, kPostalEurope | kPostalUk);
    EXPECT_EQ(GetDefaultPostalFormatFlags(), kPostalEurope | kPostalUk);
    settings::remove(keys::kSettings, keys::kPostalCodeFormatFlags);
}

TEST_F(AddressBlockTest, DefinitionChecks)
{
    ApplyShip();
    // ViaCity reads ShipCity, so a block that outputs ShipCity and takes ViaCity as an input is
    // circular through a formula.
    t.AddFormula("ViaCity", kFieldCharacter, "ShipCity");
    ASSERT_TRUE(t.lastCompiled);
    const Outputs outputs = {{6, "ShipCity"}};
    const struct {
        const char* what;
        CAddressBlock block;
        int code;
    } cases[] = {
        {"usable", MakeBlock("B", {"addr1"}, outputs), kBlockUsable},
        {"no name", MakeBlock("", {}, {}), kBlockNoName},
        {"no input", MakeBlock("B", {}, {}), kBlockNoInput},
        {"input missing", MakeBlock("B", {"addr1", "nosuch"}, {}), kBlockInputMissing},
        {"input computed from an output", MakeBlock("B", {"addr1", "ViaCity"}, outputs), kBlockCircular},
        {"input is an output", MakeBlock("B", {"SHIPCITY"}, outputs), kBlockCircular},
        {"no output", MakeBlock("B", {"addr1"}, {}), kBlockNoOutput},
        {"output missing", MakeBlock("B", {"addr1"}, {{6, "ShipCity"}, {7, "nosuch"}}), kBlockOutputMissing},
        {"no format", MakeBlock("B", {"addr1"}, outputs, 0), kBlockNoFormat},
        {"only bits above the formats", MakeBlock("B", {"addr1"}, outputs, 1 << 12), kBlockNoFormat},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.block.CheckDefinition(&t.table), c.code) << c.what;
        // A copy starts unvalidated. Validate returns the same code as CheckDefinition and also
        // stores it as the state.
        CAddressBlock copy(c.block);
        EXPECT_EQ(copy.GetState(), kBlockNotValidated);
        EXPECT_EQ(copy.Validate(&t.table), c.code) << c.what;
        EXPECT_EQ(copy.GetState(), c.code);
    }
    // With no table no input can be found, so even a good definition reports a missing input.
    EXPECT_EQ(MakeBlock("B", {"addr1"}, outputs).CheckDefinition(nullptr), kBlockInputMissing);
}

TEST_F(AddressBlockTest, BlocksWithoutFormatsStillParseCircularOnesDoNot)
{
    // Flags 0 give the NoFormat state, yet the outputs stay valid and the block still parses. No
    // postal code is recognised, so the city keeps the whole text after the comma, and the error
    // code reports the missing postal code.
    Apply(MakeBlock("Plain", {"addr1", "addr2"}, {{6, "PlainCity"}, {10, "PlainError"}}, 0));
    EXPECT_EQ(GetAddressBlockList().FindByName("Plain")->GetState(), kBlockNoFormat);
    EXPECT_TRUE(AddressField("PlainCity")->IsValid());
    t.SetRows({{Variant::text("123 Main St"), Variant::text("Springfield, IL 62701")}});
    EXPECT_EQ(Value("PlainCity"), Variant::text("IL 62701"));
    EXPECT_EQ(Value("PlainError"), Variant::number(kAddressNoPostalCode));

    // An input computed from the block's own output: the block does not parse.
    t.AddFormula("ViaCity", kFieldCharacter, "PlainCity");
    CAddressBlock* block = GetAddressBlockList().FindByName("Plain");
    // Changing the inputs and validating again makes the state circular and invalidates the output
    // fields. ParseAddress then refuses to run and the field evaluates empty.
    block->SetInputFieldNames({"addr1", "ViaCity"});
    EXPECT_EQ(block->Validate(&t.table), kBlockCircular);
    EXPECT_FALSE(AddressField("PlainCity")->IsValid());
    t.SetRows({{Variant::text("x"), Variant::text("y")}});
    EXPECT_FALSE(block->ParseAddress(*t.context));
    EXPECT_TRUE(Value("PlainCity").isEmpty());
}

TEST_F(AddressBlockTest, NamesSlotsWidthsAndCopies)
{
    CAddressBlock block(9);
    // Empty names are dropped and only the first twelve names are kept, so m is not an input.
    // Lookup ignores case and never matches an empty name.
    block.SetInputFieldNames({"", "a", "b", "", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m"});
    EXPECT_EQ(block.GetInputFieldNames(),
              (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}));
    EXPECT_EQ(block.GetInputFieldName(11), "l");
    EXPECT_EQ(block.GetInputFieldName(12), "");
    EXPECT_TRUE(block.HasInputField("C"));
    EXPECT_FALSE(block.HasInputField("m"));
    EXPECT_FALSE(block.HasInputField(""));
    // Slots outside the range run from 0 to 10, so 11 and -1 set nothing. GetOutputFieldNames
    // lists only the slots that hold a name.
    block.SetOutputFieldName(11, "nope");
    block.SetOutputFieldName(-1, "nope");
    EXPECT_EQ(block.GetOutputFieldName(11), "");
    block.SetOutputFieldName(9, "Land");
    EXPECT_EQ(block.GetOutputFieldNames(), std::vector<std::string>{"Land"});

    t.AddReal("Note", kFieldMemo, 60);
    t.AddReal("Short", kFieldCharacter, 5);
    CAddressBlock widths = MakeBlock("W", {"Short"}, {});
    EXPECT_EQ(widths.GetOutputFieldWidth(kAddressCity, &t.table), 32);
    widths.SetInputFieldNames({"Short", "addr1", "Note"});
    EXPECT_EQ(widths.GetOutputFieldWidth(kAddressLine1, &t.table), 60);
    EXPECT_EQ(widths.GetOutputFieldWidth(kAddressPostalCode, &t.table), 10);
    EXPECT_EQ(widths.GetOutputFieldWidth(kAddressErrorCode, &t.table), 18);

    // Validation links the input fields. A copy keeps the id and name but starts unvalidated with
    // no links. Setting an output name, even to the name it already has, resets the state.
    CAddressBlock validated = MakeBlock("V", {"addr1"}, {{6, "Other"}});
    validated.SetId(4);
    EXPECT_EQ(validated.Validate(&t.table), kBlockUsable);
    EXPECT_NE(validated.GetInputField(0), nullptr);
    CAddressBlock copy(validated);
    EXPECT_EQ(copy.GetId(), 4);
    EXPECT_EQ(copy.GetName(), "V");
    EXPECT_EQ(copy.GetState(), kBlockNotValidated);
    EXPECT_EQ(copy.GetInputField(0), nullptr);
    validated.SetOutputFieldName(6, "Other");
    EXPECT_EQ(validated.GetState(), kBlockNotValidated);
}

TEST_F(AddressBlockTest, DescriptionListsInputsThenOutputs)
{
    const CAddressBlock block = MakeBlock("Ship", {"addr1", "addr2"}, {{6, "City"}, {10, "Err"}});
    // Lines end in \r\n, names are tab-indented, and a blank line separates the inputs from the
    // outputs.
    EXPECT_EQ(block.GetDescription(),
              "Input Fields:\r\n\taddr1\r\n\taddr2\r\n\r\nOutput Fields:\r\n\tCity\r\n\tErr\r\n");
    // Output words are resource strings indexed from kAddressOutputWordIds by slot.
    EXPECT_EQ(LoadResString(kAddressOutputWordIds + kAddressLine1), "Line1");
    EXPECT_EQ(LoadResString(kAddressOutputWordIds + kAddressPostalCode), "PostalCode");
    EXPECT_EQ(LoadResString(kAddressOutputWordIds + kAddressErrorCode), "ErrorCode");
}

TEST_F(AddressBlockTest, RenameFieldTakesAnInputBeforeAnOutput)
{
    CAddressBlock block = MakeBlock("B", {"addr1", "X"}, {{6, "x"}, {7, "Y"}});
    // "x" matches the input X without regard to case, so that input is renamed and relinked to
    // Other. The output x keeps its name because the rename stops at the first input match.
    block.RenameField("x", "Other", &t.table);
    EXPECT_EQ(block.GetInputFieldName(1), "Other");
    EXPECT_EQ(block.GetInputField(1), t.table.FindField("Other"));
    EXPECT_EQ(block.GetOutputFieldName(6), "x");
    // No input is named X any more, so this rename falls through to the output x, which also
    // matches without regard to case.
    block.RenameField("X", "addr2", &t.table);
    EXPECT_EQ(block.GetOutputFieldName(6), "addr2");
    // Renaming to an empty name clears the output slot.
    block.RenameField("y", "", &t.table);
    EXPECT_EQ(block.GetOutputFieldName(7), "");
    // An empty old name matches nothing, so the inputs stay as they were.
    block.RenameField("", "z", &t.table);
    EXPECT_EQ(block.GetInputFieldNames(), (std::vector<std::string>{"addr1", "Other"}));
}

TEST_F(AddressBlockTest, ListFindsByIdAndByNameWithoutCase)
{
    CAddressBlockList list;
    CAddressBlock* muller = list.Add(std::make_unique<CAddressBlock>(MakeBlock("M\xFCller", {}, {})));
    CAddressBlock* ship = list.Add(std::make_unique<CAddressBlock>(MakeBlock("Ship", {}, {})));
    // The list hands out ids 1 and 2 in the order blocks are added.
    EXPECT_EQ(muller->GetId(), 1);
    EXPECT_EQ(ship->GetId(), 2);
    // FindByName ignores case for this pair of letters as well as for ASCII, and a different
    // spelling finds nothing.
    EXPECT_EQ(list.FindByName("M\xDCLLER"), muller);   // Windows-1252 case
    EXPECT_EQ(list.FindByName("SHIP"), ship);
    EXPECT_EQ(list.FindByName("Mueller"), nullptr);
    EXPECT_EQ(list.FindById(2), ship);
    EXPECT_EQ(list.FindById(3), nullptr);

    // Copying the list copies the blocks as new objects with the same ids and the same next id.
    CAddressBlockList copy(list);
    ASSERT_EQ(copy.GetCount(), 2);
    EXPECT_NE(copy.GetAt(0), muller);
    EXPECT_EQ(copy.GetAt(1)->GetId(), 2);
    EXPECT_EQ(copy.GetNextId(), 3);

    const CAddressBlock outsider(*ship);
    // Remove matches by address, so a copy of a listed block, or null, removes nothing and returns
    // null.
    EXPECT_EQ(list.Remove(&outsider), nullptr);
    EXPECT_EQ(list.Remove(nullptr), nullptr);
    EXPECT_EQ(list.GetCount(), 2);
    // The caller now owns the removed block. Adding it again gives it the next id, 3, not its old
    // 2.
    std::unique_ptr<CAddressBlock> removed = list.Remove(ship);
    EXPECT_EQ(removed.get(), ship);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.Add(std::move(removed))->GetId(), 3);
    list.DeleteAll();
    EXPECT_EQ(list.GetCount(), 0);
    // The copy owns its own blocks, so DeleteAll on the original still leaves the copy with 2.
    EXPECT_EQ(copy.GetCount(), 2);
}

TEST_F(AddressBlockTest, EditSwapsOutputNamesAndCarriesTheRenames)
{
    CAddressBlock* ship = ApplyShip();
    // Bill reads ShipCity as an input, UsesCity reads it in a formula, and the level 1 criteria
    // name it. The swap must carry all three references.
    Apply(MakeBlock("Bill", {"ShipCity"}, {{6, "BillCity"}}));
    t.AddFormula("UsesCity", kFieldCharacter, "ShipCity");
    GetLevelArray()[1].GetCriteria().SetExpression("ShipCity = \"x\"");
    CAddressField* cityField = AddressField("ShipCity");
    CAddressField* regionField = AddressField("ShipRegion");

    // Swapping the names of slots 6 and 7 directly would collide, so the apply goes through a
    // temporary name. The field objects keep their identity and only change names.
    CAddressBlock edited(*ship);
    edited.SetOutputFieldName(6, "ShipRegion");
    edited.SetOutputFieldName(7, "ShipCity");
    ASSERT_TRUE(ApplyAddressBlock(ship, &edited, &t.table));

    EXPECT_EQ(AddressField("ShipRegion"), cityField);
    EXPECT_EQ(cityField->GetOutputIndex(), 6);
    EXPECT_EQ(AddressField("ShipCity"), regionField);
    EXPECT_EQ(regionField->GetOutputIndex(), 7);
    // No temporary name is left in the table after the swap.
    for (const std::string& name : FieldNames())
        EXPECT_EQ(name.rfind("_TEMP", 0), std::string::npos) << name;
    EXPECT_EQ(ship->GetOutputFieldName(6), "ShipRegion");
    EXPECT_EQ(ship->GetOutputFieldName(7), "ShipCity");
    EXPECT_EQ(ship->GetId(), 1);
    EXPECT_EQ(ship->GetState(), kBlockUsable);
    // What named the city field names it under its new name.
    EXPECT_EQ(t.table.FindField("UsesCity") ? static_cast<CCalcField*>(t.table.FindField("UsesCity"))->GetExpression()
                                            : "",
              "ShipRegion");
    EXPECT_EQ(GetLevelArray()[1].GetCriteria().GetExpression(), "ShipRegion = \"x\"");
    EXPECT_EQ(GetAddressBlockList().FindByName("Bill")->GetInputFieldName(0), "ShipRegion");
    // The tree sees three renames in order: city to the temporary name, region to city, then the
    // temporary name to region.
    const std::vector<std::pair<std::string, std::string>> renames = {
        {"ShipCity", "_TEMP006"}, {"ShipRegion", "ShipCity"}, {"_TEMP006", "ShipRegion"}};
    EXPECT_EQ(treeRenames, renames);

    // Parsing follows the slots, not the names, so slot 6 (the city) now fills ShipRegion.
    t.SetRows({{Variant::text("123 Main St"), Variant::text("Springfield, IL 62701")}});
    EXPECT_EQ(Value("ShipRegion"), Variant::text("Springfield"));
    EXPECT_EQ(Value("ShipCity"), Variant::text("IL"));
}

TEST_F(AddressBlockTest, EditRefusedWithNothingChangedWhenANewNameIsTaken)
{
    CAddressBlock* ship = ApplyShip();
    t.AddFormula("UsesCity", kFieldCharacter, "ShipCity");
    // Field names are recorded before the attempts, and every refused edit must leave them
    // identical.
    const std::vector<std::string> before = FieldNames();
    const struct {
        const char* what;
        Outputs outputs;
    } cases[] = {
        {"a field outside the block", {{6, "ShipRegion"}, {7, "Other"}}},
        {"an input of the block", {{6, "addr1"}}},
        {"two outputs", {{6, "Same"}, {7, "same"}}},
        {"an invalid name", {{6, "Ship.City"}}},
        {"a column of the work tables", {{6, "_line"}}},
        {"the database's row id", {{7, "ROWID"}}},
    };
    for (const auto& c : cases) {
        CAddressBlock edited(*ship);
        for (const auto& [index, name] : c.outputs)
            edited.SetOutputFieldName(index, name);
        EXPECT_FALSE(ApplyAddressBlock(ship, &edited, &t.table)) << c.what;
        EXPECT_EQ(FieldNames(), before) << c.what;
        EXPECT_EQ(ship->GetOutputFieldName(6), "ShipCity") << c.what;
        EXPECT_EQ(ship->GetOutputFieldName(7), "ShipRegion") << c.what;
    }
    // Refused edits change no references and send no renames.
    EXPECT_EQ(static_cast<CCalcField*>(t.table.FindField("UsesCity"))->GetExpression(), "ShipCity");
    EXPECT_TRUE(treeRenames.empty());

    // A new block may not take an existing field's name either.
    const size_t fields = FieldNames().size();
    // "other" collides with the real field Other without regard to case, so no block is created
    // and no field is added.
    const CAddressBlock taking = MakeBlock("New", {"addr1"}, {{6, "NewCity"}, {7, "other"}});
    EXPECT_FALSE(ApplyAddressBlock(nullptr, &taking, &t.table));
    EXPECT_EQ(FieldNames().size(), fields);
    EXPECT_EQ(GetAddressBlockList().GetCount(), 1);
}

TEST_F(AddressBlockTest, EditRemovesAndAddsOutputs)
{
    CAddressBlock* ship = ApplyShip();
    Apply(MakeBlock("Bill", {"addr1", "ShipRegion"}, {{6, "BillCity"}}));
    GetLevelArray()[1].GetCriteria().SetExpression("ShipRegion = \"x\"");
    CAddressBlock edited(*ship);
    // Clearing slot 7 removes ShipRegion and drops Bill's input that named it. The level criteria
    // text stays as it was, and the tree gets a rename to an empty name.
    edited.SetOutputFieldName(7, "");
    // Slot 9 gets a new field linked to the same block id.
    edited.SetOutputFieldName(9, "ShipCountry");
    ASSERT_TRUE(ApplyAddressBlock(ship, &edited, &t.table));
    EXPECT_EQ(t.table.FindField("ShipRegion"), nullptr);
    CAddressField* country = AddressField("ShipCountry");
    ASSERT_NE(country, nullptr);
    EXPECT_EQ(country->GetBlockId(), ship->GetId());
    EXPECT_EQ(country->GetOutputIndex(), 9);
    EXPECT_EQ(GetAddressBlockList().FindByName("Bill")->GetInputFieldNames(), std::vector<std::string>{"addr1"});
    EXPECT_EQ(GetLevelArray()[1].GetCriteria().GetExpression(), "ShipRegion = \"x\"");
    ASSERT_EQ(treeRenames.size(), 1u);
    EXPECT_EQ(treeRenames[0], (std::pair<std::string, std::string>{"ShipRegion", ""}));
    EXPECT_EQ(ship->GetState(), kBlockUsable);
}

TEST_F(AddressBlockTest, TheFirstRefusalStopsAndIsReported)
{
    // Room for the postal code (10 bytes) but not for the city (40).
    FillRecord(20);
    const size_t fields = FieldNames().size();
    // Outputs are added slot by slot. The city in slot 6 does not fit, and because that first
    // refusal stops the rest, the postal code in slot 8 is never added.
    const CAddressBlock withOutputs = MakeBlock("Ship", {"addr1"}, {{6, "ShipCity"}, {8, "ShipZip"}});
    const CAddressBlock withoutOutputs = MakeBlock("Ship", {"addr1"}, {});
    EXPECT_FALSE(ApplyAddressBlock(nullptr, &withOutputs, &t.table));
    EXPECT_EQ(t.table.FindField("ShipZip"), nullptr);
    EXPECT_EQ(FieldNames().size(), fields);
    // The block itself was added before the refusal, and its state is OutputMissing because its
    // city field never came.
    CAddressBlock* ship = GetAddressBlockList().FindByName("Ship");
    ASSERT_NE(ship, nullptr);   // the steps before the refusal stay done
    EXPECT_EQ(ship->GetState(), kBlockOutputMissing);

    // The same when an edit adds the outputs.
    ASSERT_TRUE(ApplyAddressBlock(ship, &withoutOutputs, &t.table));
    EXPECT_FALSE(ApplyAddressBlock(ship, &withOutputs, &t.table));
    EXPECT_EQ(t.table.FindField("ShipZip"), nullptr);
    EXPECT_EQ(FieldNames().size(), fields);
}

TEST_F(AddressBlockTest, ARefusedEditLeavesTheBlockAsItWas)
{
    CAddressBlock* ship = ApplyShip();
    t.AddFormula("UsesCity", kFieldCharacter, "ShipCity");
    GetLevelArray()[1].GetCriteria().SetExpression("ShipRegion = \"x\"");
    // Room for the second line (40 bytes) once the postal code (10) is gone,
    // but not for the country (40) as well.
    FillRecord(35);
    const CAddressBlock before(*ship);
    const std::vector<std::string> fieldsBefore = FieldNames();
    CAddressField* city = AddressField("ShipCity");
    CAddressField* zip = AddressField("ShipZip");

    CAddressBlock edited(*ship);
    edited.SetOutputFieldName(8, "");
    edited.SetOutputFieldName(6, "ShipRegion");
    edited.SetOutputFieldName(7, "ShipCity");
    edited.SetOutputFieldName(1, "ShipLine2");
    edited.SetOutputFieldName(9, "ShipCountry");
    edited.SetFormatFlags(1);
    EXPECT_FALSE(ApplyAddressBlock(ship, &edited, &t.table));

    // The block, its fields and every name of them as they were.
    EXPECT_EQ(FieldNames(), fieldsBefore);
    // The same field objects are still under their names, so the undo restores the fields rather
    // than recreating them.
    EXPECT_EQ(AddressField("ShipCity"), city);
    EXPECT_EQ(AddressField("ShipZip"), zip);
    EXPECT_EQ(city->GetOutputIndex(), 6);
    for (int i = 0; i < kAddressOutputCount; ++i)
        EXPECT_EQ(ship->GetOutputFieldName(i), before.GetOutputFieldName(i)) << i;
    EXPECT_EQ(ship->GetFormatFlags(), before.GetFormatFlags());
    EXPECT_EQ(ship->GetId(), before.GetId());
    EXPECT_EQ(ship->GetState(), kBlockUsable);
    EXPECT_EQ(ship->GetOutputField(6), city);
    EXPECT_EQ(static_cast<CCalcField*>(t.table.FindField("UsesCity"))->GetExpression(), "ShipCity");
    EXPECT_EQ(GetLevelArray()[1].GetCriteria().GetExpression(), "ShipRegion = \"x\"");
    EXPECT_TRUE(treeRenames.empty());

    // It still parses into its fields.
    t.SetRows({{Variant::text("123 Main St"), Variant::text("Springfield, IL 62701")}});
    EXPECT_EQ(Value("ShipCity"), Variant::text("Springfield"));
    EXPECT_EQ(Value("ShipRegion"), Variant::text("IL"));
    EXPECT_EQ(Value("ShipZip"), Variant::text("62701"));

    // With room for both, the same edit goes through whole.
    t.table.RemoveField("Filler1");
    ASSERT_TRUE(ApplyAddressBlock(ship, &edited, &t.table));
    EXPECT_EQ(AddressField("ShipRegion"), city);
    EXPECT_NE(AddressField("ShipCountry"), nullptr);
    EXPECT_EQ(t.table.FindField("ShipZip"), nullptr);
    EXPECT_EQ(ship->GetFormatFlags(), 1);
}

TEST_F(AddressBlockTest, DeleteRemovesTheOutputsAndTheirReferences)
{
    CAddressBlock* ship = ApplyShip();
    Apply(MakeBlock("Bill", {"addr1", "ShipCity"}, {{6, "BillCity"}}));
    const CAddressBlock copy(*ship);
    const std::vector<std::string> before = FieldNames();
    // A copy that is not in the list is neither deleted nor used as the old block of an edit, and
    // nothing changes.
    EXPECT_FALSE(ApplyAddressBlock(const_cast<CAddressBlock*>(&copy), nullptr, &t.table));
    EXPECT_FALSE(ApplyAddressBlock(const_cast<CAddressBlock*>(&copy), &copy, &t.table));
    EXPECT_EQ(FieldNames(), before);
    EXPECT_EQ(GetAddressBlockList().GetCount(), 2);
    EXPECT_TRUE(treeRenames.empty());

    // Deleting the listed block removes all its output fields and drops Bill's input that named
    // ShipCity. Bill's own output stays.
    ASSERT_TRUE(ApplyAddressBlock(ship, nullptr, &t.table));
    EXPECT_EQ(GetAddressBlockList().GetCount(), 1);
    EXPECT_EQ(GetAddressBlockList().FindByName("Ship"), nullptr);
    for (const char* name : {"ShipLine1", "ShipCity", "ShipRegion", "ShipZip", "ShipError"})
        EXPECT_EQ(t.table.FindField(name), nullptr) << name;
    EXPECT_NE(t.table.FindField("BillCity"), nullptr);
    EXPECT_EQ(GetAddressBlockList().FindByName("Bill")->GetInputFieldNames(), std::vector<std::string>{"addr1"});
}

TEST_F(AddressBlockTest, RelinkAndRenameReachEveryBlock)
{
    ApplyShip();
    Apply(MakeBlock("Bill", {"addr2"}, {{6, "BillCity"}}));
    CTableField* addr2 = t.table.FindField("addr2");
    const CDisplayField column(*t.table.FindDisplayFieldFor(addr2), true);
    // Removing addr2's column leaves both blocks naming a missing field. Relinking against the
    // table marks Ship InputMissing and makes every output invalid.
    ASSERT_TRUE(t.table.ApplyFieldChange(&column, nullptr, true));
    RelinkAddressBlocks(&t.table);
    EXPECT_EQ(GetAddressBlockList().FindByName("Ship")->GetState(), kBlockInputMissing);
    EXPECT_FALSE(AddressField("ShipCity")->IsValid());
    EXPECT_FALSE(AddressField("BillCity")->IsValid());

    // The rename matches addr2 without regard to case in every block's inputs. Relinking against
    // the table in use then makes Bill usable and Ship's fields valid again.
    RenameFieldInAddressBlocks("ADDR2", "Other", &t.table);
    RelinkAddressBlocks();   // the field table in use
    EXPECT_EQ(GetAddressBlockList().FindByName("Ship")->GetInputFieldNames(),
              (std::vector<std::string>{"addr1", "Other"}));
    EXPECT_EQ(GetAddressBlockList().FindByName("Bill")->GetState(), kBlockUsable);
    EXPECT_TRUE(AddressField("ShipCity")->IsValid());
}

TEST_F(AddressBlockTest, OutputsDependOnInputsThroughCalculatedFields)
{
    // Joined is 80 wide and built from addr1 and addr2, so the city output depends on both names
    // and takes the 80 width.
    t.AddFormula("Joined", kFieldCharacter, "addr1 + addr2", 80);
    ASSERT_TRUE(t.lastCompiled);
    Apply(MakeBlock("Ship", {"Joined"}, {{6, "ShipCity"}}));
    CAddressField* city = AddressField("ShipCity");
    EXPECT_TRUE(city->DependsOnName("Joined"));
    EXPECT_TRUE(city->DependsOnName("addr2"));
    EXPECT_FALSE(city->DependsOnName("Other"));
    EXPECT_TRUE(city->DependsOnField(t.table.FindField("joined")));
    EXPECT_EQ(city->GetLength(), 80);
    // A formula over an output cannot become an input of the same block.
    t.AddFormula("Loop", kFieldCharacter, "ShipCity");
    ASSERT_TRUE(t.lastCompiled);
    CAddressBlock* ship = GetAddressBlockList().FindByName("Ship");
    // Loop reads ShipCity, an output of this block, so using it as an input is circular.
    ship->SetInputFieldNames({"Joined", "Loop"});
    EXPECT_EQ(ship->Validate(&t.table), kBlockCircular);
}

// A block that reads another block's output: every change that takes the
// output away, renames it or brings it leaves the reading block in the state
// its definition then gives, without anyone validating it again.
TEST_F(AddressBlockTest, AReadingBlockFollowsWhatBecomesOfTheOutputItReads)
{
    // Each case changes block A, then gives B's expected state and its input list afterwards.
    struct Case {
        const char* name;
        std::function<void()> change;
        int state;
        std::vector<std::string> inputs;
    };
    const Case cases[] = {
        {"the writing block deleted",
         [this] { ASSERT_TRUE(ApplyAddressBlock(GetAddressBlockList().FindByName("A"), nullptr, &t.table)); },
         kBlockNoInput,
         {}},
        {"the writing block edited without the output",
         [this] {
             CAddressBlock* a = GetAddressBlockList().FindByName("A");
             CAddressBlock edited(*a);
             // Clearing slot 0 removes the ALine1 field that B reads.
             edited.SetOutputFieldName(0, "");
             ASSERT_TRUE(ApplyAddressBlock(a, &edited, &t.table));
         },
         kBlockNoInput,
         {}},
        {"the output renamed",
         [this] {
             CAddressBlock* a = GetAddressBlockList().FindByName("A");
             CAddressBlock edited(*a);
             edited.SetOutputFieldName(0, "ALineOne");
             ASSERT_TRUE(ApplyAddressBlock(a, &edited, &t.table));
         },
         kBlockUsable,
         {"ALineOne"}},
        {"the output's field removed by the field upkeep",
         [this] {
             const CDisplayField old(*t.table.FindDisplayField("ALine1"), true);
             // Removing the column through the field upkeep also takes the name out of B's inputs.
             ASSERT_TRUE(ApplyFieldChange(t.table, GetLevelArray(), &old, nullptr, nullptr));
         },
         kBlockNoInput,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rebuilds A and B from scratch. The list is reset and fields left from the
        // previous case are removed so the Apply calls can add them again.
        GetAddressBlockList() = CAddressBlockList();
        for (const char* name : {"ALine1", "ALineOne", "ACity", "BCity"})
            t.table.RemoveField(name);
        Apply(MakeBlock("A", {"addr1", "addr2"}, {{0, "ALine1"}, {6, "ACity"}}));
        // B's only input is A's line-1 output.
        CAddressBlock* b = Apply(MakeBlock("B", {"ALine1"}, {{6, "BCity"}}));
        ASSERT_EQ(b->GetState(), kBlockUsable);
        c.change();
        EXPECT_EQ(b->GetState(), c.state);
        EXPECT_EQ(b->GetInputFieldNames(), c.inputs);
        // B's output field is valid only while B is usable.
        EXPECT_EQ(AddressField("BCity")->IsValid(), c.state == kBlockUsable);
    }
    // A block that names a field not there yet is usable once a new block
    // brings it.
    CAddressBlock* waiting = Apply(MakeBlock("Waiting", {"Later"}, {{6, "WaitingCity"}}));
    ASSERT_EQ(waiting->GetState(), kBlockInputMissing);
    Apply(MakeBlock("Bringer", {"addr1"}, {{0, "Later"}}));
    EXPECT_EQ(waiting->GetState(), kBlockUsable);
}

} // namespace
