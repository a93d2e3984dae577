// Output element nodes and their datums: copies, text flag, triggers,
// renumbered templates, renamed fields, datums from the schema model and the
// texts shown for them.

#include "schema/Dtd.h"
#include "schema/ElementNode.h"

#include "engine/LevelArray.h"

#include <gtest/gtest.h>

using namespace tarnwick;

namespace {

using Names = std::vector<std::string>;

// Builds a datum that takes its value from field `field` of template `level`. Equality, display
// text, renumbering and renaming below all act on that level and field name.
CDatum Mapped(const char* name, int kind, int level, const char* field)
{
    CDatum datum(name, kind);
    datum.SetLevel(level);
    datum.SetFieldName(field);
    return datum;
}

// Builds a datum with a fixed value and no level set. The tests below expect such a datum to
// report level -1 and to be left alone by RenameField and RenumberTemplate.
CDatum Fixed(const char* name, int kind, const char* value)
{
    CDatum datum(name, kind);
    datum.SetStaticValue(value);
    return datum;
}

// Names templates 3 and 4 so that display and trigger texts can show "Invoice" and "Line". Every
// other level keeps whatever name CLevelArray starts with.
class LevelsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        levels[3].SetName("Invoice");
        levels[4].SetName("Line");
    }
    CLevelArray levels;
};

} // namespace

// A mapped datum is compared on name, kind, level, field name, datatype and the suppress flag. Its
// static value plays no part while a level is set.
TEST(Datum, EqualityComparesTheSourceThatApplies)
{
    CDatum a = Mapped("amount", kDatumText, 3, "Amount");
    // A static value set on a mapped datum must not stop it from comparing equal to an identical
    // mapped datum without one.
    a.SetStaticValue("ignored while mapped");
    CDatum b = Mapped("amount", kDatumText, 3, "Amount");
    EXPECT_TRUE(a == b);

    struct Change {
        const char* what;
        void (*apply)(CDatum&);
    };
    // Each entry changes exactly one property of a copy of b, and every one must make the copy
    // unequal to a. The label printed on failure tells which property was missed.
    const Change changes[] = {
        {"name", [](CDatum& d) { d.SetName("Amount"); }},
        {"kind", [](CDatum& d) { d.SetKind(kDatumAttribute); }},
        {"level", [](CDatum& d) { d.SetLevel(4); }},
        {"field", [](CDatum& d) { d.SetFieldName("amount"); }},
        {"datatype", [](CDatum& d) { d.SetDatatype("decimal"); }},
        {"suppress", [](CDatum& d) { d.SetSuppressIfEmpty(true); }},
    };
    for (const Change& change : changes) {
        // The copy is taken from b so that a and b stay unchanged references for every case.
        CDatum changed = b;
        change.apply(changed);
        EXPECT_FALSE(a == changed) << change.what;
    }

    // A fixed datum compares its value, not a left-over field name.
    CDatum fixedA = Fixed("x", kDatumAttribute, "v");
    CDatum fixedB = Fixed("x", kDatumAttribute, "v");
    // A field name left on a fixed datum must not affect equality; only the fixed value counts, as
    // the next two checks show.
    fixedB.SetFieldName("stale");
    EXPECT_TRUE(fixedA == fixedB);
    fixedB.SetStaticValue("w");
    EXPECT_FALSE(fixedA == fixedB);
}

// A mapped datum shows as template name, colon, field name. A fixed value is wrapped in the first
// of double quotes, single quotes or braces that does not occur in it, and an empty fixed value
// shows as nothing.
TEST_F(LevelsFixture, DatumDisplayText)
{
    EXPECT_EQ(Mapped("a", kDatumText, 3, "Amount").GetDisplayText(&levels), "Invoice:Amount");
    // The value holds no quote, so double quotes are used.
    EXPECT_EQ(Fixed("a", kDatumText, "plain").GetDisplayText(&levels), "\"plain\"");
    // The value holds a double quote, so single quotes are used.
    EXPECT_EQ(Fixed("a", kDatumText, "say \"hi\"").GetDisplayText(&levels), "'say \"hi\"'");
    // The value holds both quote kinds, so braces are used.
    EXPECT_EQ(Fixed("a", kDatumText, "it's \"x\"").GetDisplayText(&levels), "{it's \"x\"}");
    EXPECT_EQ(Fixed("a", kDatumText, "").GetDisplayText(&levels), "");
    // A level beyond the templates (damaged input) shows the field alone.
    EXPECT_EQ(Mapped("a", kDatumText, 77, "F").GetDisplayText(&levels), ":F");
}

// RenumberTemplate(from, to) changes the level only when it equals `from`. Moving to -1 turns the
// datum into a fixed one: field, static value, datatype and suppress flag are cleared, while name
// and kind stay.
TEST(Datum, RenumberAndRename)
{
    CDatum datum = Mapped("a", kDatumAttribute, 3, "Qty");
    datum.SetDatatype("int");
    datum.SetSuppressIfEmpty(true);

    // The level is 3, not 5, so nothing moves.
    datum.RenumberTemplate(5, 6);
    EXPECT_EQ(datum.GetLevel(), 3);
    datum.RenumberTemplate(3, 3);
    EXPECT_EQ(datum.GetLevel(), 3);
    datum.RenumberTemplate(3, 8);
    EXPECT_EQ(datum.GetLevel(), 8);
    EXPECT_EQ(datum.GetFieldName(), "Qty");

    // "qty" differs from "Qty" only in case, and the match is exact, so the field keeps its name.
    datum.RenameField("qty", "Quantity");
    EXPECT_EQ(datum.GetFieldName(), "Qty") << "field names compare exactly";
    datum.RenameField("Qty", "Quantity");
    EXPECT_EQ(datum.GetFieldName(), "Quantity");

    // Worked case: level 8 equals `from`, so the datum goes to -1. Every mapping detail set above
    // is then reset to its default.
    datum.RenumberTemplate(8, -1);
    EXPECT_EQ(datum.GetLevel(), -1);
    EXPECT_EQ(datum.GetFieldName(), "");
    EXPECT_EQ(datum.GetStaticValue(), "");
    EXPECT_EQ(datum.GetDatatype(), "");
    EXPECT_FALSE(datum.GetSuppressIfEmpty());
    EXPECT_EQ(datum.GetName(), "a");
    EXPECT_EQ(datum.GetKind(), kDatumAttribute);

    // A fixed datum has no field to rename or template to move.
    CDatum fixed = Fixed("b", kDatumText, "Qty");
    // A fixed datum keeps a stray field name through RenameField. Renumbering from -1 does not
    // give it a template either, so fixed datums are never pulled into a template by that call.
    fixed.SetFieldName("Qty");
    fixed.RenameField("Qty", "Other");
    fixed.RenumberTemplate(-1, 4);
    EXPECT_EQ(fixed.GetFieldName(), "Qty");
    EXPECT_EQ(fixed.GetLevel(), -1);
}

// HasText holds only while the node owns a datum of text kind. HasUnsuppressedDatum holds while at
// least one datum lacks the suppress-if-empty flag.
TEST(ElementNode, TextFlagFollowsTheDatums)
{
    CElementNode node("item");
    EXPECT_FALSE(node.HasText());
    EXPECT_FALSE(node.HasUnsuppressedDatum());
    // AddDatum returns a pointer to the node's own copy of the datum. Later checks compare against
    // these pointers by address.
    CDatum* id = node.AddDatum(Fixed("id", kDatumAttribute, "1"));
    CDatum* text = node.AddDatum(Mapped("item", kDatumText, 3, "Desc"));
    CDatum* type = node.AddDatum(Fixed("type", kDatumAttribute, "t"));
    EXPECT_TRUE(node.HasText());
    EXPECT_EQ(node.FindTextDatum(), text);
    EXPECT_TRUE(node.HasUnsuppressedDatum());

    // Removal goes by address: a datum equal in content but not owned by the node is not removed.
    // A null pointer is ignored as well.
    CDatum stranger("item", kDatumText);
    node.RemoveDatum(&stranger);
    node.RemoveDatum(nullptr);
    EXPECT_EQ(node.GetDatumCount(), 3);
    EXPECT_TRUE(node.HasText());

    // Removing the text datum clears the text flag and keeps the remaining datums in their
    // original order.
    node.RemoveDatum(text);
    EXPECT_FALSE(node.HasText());
    EXPECT_EQ(node.FindTextDatum(), nullptr);
    ASSERT_EQ(node.GetDatumCount(), 2);
    EXPECT_EQ(node.GetDatum(0), id);
    EXPECT_EQ(node.GetDatum(1), type);
    // An index past the end yields null rather than failing.
    EXPECT_EQ(node.GetDatum(2), nullptr);

    // Once every remaining datum is suppressed, none is left unsuppressed.
    id->SetSuppressIfEmpty(true);
    type->SetSuppressIfEmpty(true);
    EXPECT_FALSE(node.HasUnsuppressedDatum());

    // RemoveAllDatums also clears the text flag that this new text datum sets.
    node.AddDatum(CDatum("item", kDatumText));
    node.RemoveAllDatums();
    EXPECT_FALSE(node.HasText());
    EXPECT_EQ(node.GetDatumCount(), 0);
}

// The text datum carries the element's name, so SetName renames it too. Attribute datums keep
// their own names.
TEST(ElementNode, RenamingTheElementRenamesItsTextDatum)
{
    CElementNode node("old");
    node.AddDatum(CDatum("old", kDatumText));
    node.AddDatum(CDatum("attr", kDatumAttribute));
    node.SetName("new");
    EXPECT_EQ(node.GetName(), "new");
    EXPECT_EQ(node.FindTextDatum()->GetName(), "new");
    EXPECT_EQ(node.GetDatum(1)->GetName(), "attr");
}

// Copying duplicates every datum into a new object, and carries over the text flag, trigger mode,
// key fields and sort key.
TEST(ElementNode, CopiesAreDeep)
{
    CElementNode node("order");
    node.AddDatum(Mapped("order", kDatumText, 3, "No"));
    node.SetTrigger(kTriggerPerKeyValue, 3, {"No", "Date"});
    node.SetSortKey(4);
    CElementNode copy(node);
    ASSERT_EQ(copy.GetDatumCount(), 1);
    // The copy's datum lives at a different address but compares equal to the original.
    EXPECT_NE(copy.GetDatum(0), node.GetDatum(0));
    EXPECT_TRUE(*copy.GetDatum(0) == *node.GetDatum(0));
    EXPECT_TRUE(copy.HasText());
    EXPECT_EQ(copy.GetTriggerMode(), kTriggerPerKeyValue);
    EXPECT_EQ(copy.GetKeyFields(), (Names{"No", "Date"}));
    EXPECT_EQ(copy.GetSortKey(), 4);

    // Changing the copy's datum must not reach the original node.
    copy.GetDatum(0)->SetFieldName("Changed");
    EXPECT_EQ(node.GetDatum(0)->GetFieldName(), "No");

    CElementNode other("x");
    other.AddDatum(CDatum("a", kDatumAttribute));
    // Assignment drops the attribute that `other` held and leaves only the copied text datum.
    other = node;
    EXPECT_EQ(other.GetName(), "order");
    ASSERT_EQ(other.GetDatumCount(), 1);
    EXPECT_TRUE(other.HasText());
    // Self-assignment must keep the datums rather than discarding them before copying.
    other = other;
    EXPECT_EQ(other.GetDatumCount(), 1);
}

// A new node triggers once per parent, with trigger level -1 and sort key -1.
TEST(ElementNode, SetTrigger)
{
    CElementNode node("e");
    EXPECT_EQ(node.GetTriggerMode(), kTriggerOnce);
    EXPECT_EQ(node.GetTriggerLevel(), -1);
    EXPECT_EQ(node.GetSortKey(), -1);

    node.SetTrigger(kTriggerPerKeyValue, 4, {"a", "b"});
    // Mode 7 is not a known trigger mode, so the previous trigger stays as it was.
    node.SetTrigger(7, 9, {"z"});
    EXPECT_EQ(node.GetTriggerMode(), kTriggerPerKeyValue);
    EXPECT_EQ(node.GetTriggerLevel(), 4);
    EXPECT_EQ(node.GetKeyFields(), (Names{"a", "b"}));

    // Passes the node's own key list as the argument; the list must survive being replaced by
    // itself.
    node.SetTrigger(kTriggerPerKeyValue, 4, node.GetKeyFields());
    EXPECT_EQ(node.GetKeyFields(), (Names{"a", "b"})) << "setting the keys from themselves keeps them";

    // Key fields are kept only for the per-key-value mode. A per-template trigger stores its level
    // and drops the keys.
    node.SetTrigger(kTriggerPerTemplate, 5, {"ignored"});
    EXPECT_EQ(node.GetTriggerLevel(), 5);
    EXPECT_TRUE(node.GetKeyFields().empty());

    // For the once and unmapped modes the level is forced to -1 and the keys are cleared, whatever
    // is passed.
    for (int mode : {kTriggerOnce, kTriggerUnmapped}) {
        node.SetTrigger(kTriggerPerKeyValue, 4, {"a"});
        node.SetTrigger(mode, 6, {"b"});
        EXPECT_EQ(node.GetTriggerMode(), mode);
        EXPECT_EQ(node.GetTriggerLevel(), -1);
        EXPECT_TRUE(node.GetKeyFields().empty());
    }
}

// Moves the datums and trigger level of one template to another. Moving to -1 makes the matching
// datums fixed and resets a trigger on that template to once per parent.
TEST(ElementNode, RenumberTemplate)
{
    CElementNode node("e");
    node.AddDatum(Mapped("e", kDatumText, 3, "A"));
    node.AddDatum(Mapped("x", kDatumAttribute, 4, "B"));
    node.SetTrigger(kTriggerPerKeyValue, 3, {"A"});

    // Renumbering to the same template changes neither the trigger nor its keys.
    node.RenumberTemplate(3, 3);
    EXPECT_EQ(node.GetTriggerMode(), kTriggerPerKeyValue);
    EXPECT_EQ(node.GetKeyFields(), Names{"A"});

    // Only the datum on template 3 moves; the one on template 4 stays. Key field names are kept.
    node.RenumberTemplate(3, 7);
    EXPECT_EQ(node.GetDatum(0)->GetLevel(), 7);
    EXPECT_EQ(node.GetDatum(1)->GetLevel(), 4);
    EXPECT_EQ(node.GetTriggerLevel(), 7);
    EXPECT_EQ(node.GetKeyFields(), Names{"A"});

    node.RenumberTemplate(7, -1);
    EXPECT_TRUE(node.GetDatum(0)->IsFixed());
    EXPECT_EQ(node.GetDatum(0)->GetFieldName(), "");
    EXPECT_EQ(node.GetDatum(1)->GetLevel(), 4);
    EXPECT_EQ(node.GetTriggerMode(), kTriggerOnce);
    EXPECT_EQ(node.GetTriggerLevel(), -1);
    EXPECT_TRUE(node.GetKeyFields().empty());

    // A trigger on another template stays.
    CElementNode other("o");
    // The key list argument is left out here; for the per-template mode keys are dropped anyway.
    other.SetTrigger(kTriggerPerTemplate, 4);
    other.RenumberTemplate(3, -1);
    EXPECT_EQ(other.GetTriggerMode(), kTriggerPerTemplate);
    EXPECT_EQ(other.GetTriggerLevel(), 4);
}

// Renames the field of every mapped datum whose field matches exactly, and every matching key of a
// per-key-value trigger, duplicates included. A fixed value equal to the old name is not touched.
TEST(ElementNode, RenameFieldInDatumsAndKeysOfModeTwoOnly)
{
    CElementNode node("e");
    node.AddDatum(Mapped("e", kDatumText, 3, "Qty"));
    node.AddDatum(Mapped("a", kDatumAttribute, 3, "qty"));
    node.AddDatum(Fixed("b", kDatumAttribute, "Qty"));
    node.SetTrigger(kTriggerPerKeyValue, 3, {"Qty", "Other", "Qty"});
    node.RenameField("Qty", "Quantity");
    EXPECT_EQ(node.GetDatum(0)->GetFieldName(), "Quantity");
    EXPECT_EQ(node.GetDatum(1)->GetFieldName(), "qty");
    EXPECT_EQ(node.GetDatum(2)->GetStaticValue(), "Qty");
    EXPECT_EQ(node.GetKeyFields(), (Names{"Quantity", "Other", "Quantity"}));
}

TEST(ElementNode, DatumsFromTheSchemaModel)
{
    CDTD dtd;
    // Each element is handed over as a unique_ptr; its second argument is the content kind that
    // decides whether a text datum is made.
    auto add = [&](const char* name, int kind) {
        auto element = std::make_unique<CElement>(name, kind);
        dtd.AddElement(element);
    };
    add("text", kContentText);
    add("mixed", kContentMixed);
    add("empty", kContentEmpty);
    auto list = std::make_unique<CAttList>("text");
    // Attributes are added in the order type, id, lang, and carry different default kinds; only
    // the #FIXED one supplies a value.
    list->AddAttribute(CAttribute{"type", "text", kAttrCData, {}, kDefaultFixed, "fixed one"});
    list->AddAttribute(CAttribute{"id", "text", kAttrId, {}, kDefaultRequired, ""});
    list->AddAttribute(CAttribute{"lang", "text", kAttrCData, {}, kDefaultValue, "en"});
    dtd.AddAttList(list);
    auto mixedList = std::make_unique<CAttList>("mixed");
    mixedList->AddAttribute(CAttribute{"m", "mixed", kAttrCData, {}, kDefaultImplied, ""});
    dtd.AddAttList(mixedList);

    // The schema gives "text" a text datum first, then one datum per declared attribute. All of
    // them start fixed at level -1.
    const CElementNode text("text", &dtd);
    ASSERT_EQ(text.GetDatumCount(), 4);
    EXPECT_TRUE(text.HasText());
    // The expected order is not the order in which the attributes were added above.
    const std::pair<const char*, int> expected[] = {{"text", kDatumText}, {"id", kDatumAttribute}, {"lang", kDatumAttribute}, {"type", kDatumAttribute}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(text.GetDatum(i)->GetName(), expected[i].first);
        EXPECT_EQ(text.GetDatum(i)->GetKind(), expected[i].second);
        EXPECT_EQ(text.GetDatum(i)->GetLevel(), -1);
    }
    EXPECT_EQ(text.GetDatum(3)->GetStaticValue(), "fixed one") << "a #FIXED default is the value";
    EXPECT_EQ(text.GetDatum(2)->GetStaticValue(), "") << "a plain default is not";

    // Mixed content gives no text datum, only the datum of its one attribute.
    const CElementNode mixed("mixed", &dtd);
    ASSERT_EQ(mixed.GetDatumCount(), 1);
    EXPECT_FALSE(mixed.HasText());
    EXPECT_EQ(mixed.GetDatum(0)->GetName(), "m");

    // Empty content without an attribute list, and a name the schema does not know, both give no
    // datums.
    EXPECT_EQ(CElementNode("empty", &dtd).GetDatumCount(), 0);
    EXPECT_EQ(CElementNode("unknown", &dtd).GetDatumCount(), 0);

    // Rebuilding replaces whatever the node held.
    CElementNode node("text");
    node.AddDatum(CDatum("old", kDatumAttribute));
    // A null schema clears the old datums and adds none. Rebuilding from the schema gives the four
    // datums of "text".
    node.CreateDatumsFromSchema(nullptr);
    EXPECT_EQ(node.GetDatumCount(), 0);
    node.CreateDatumsFromSchema(&dtd);
    EXPECT_EQ(node.GetDatumCount(), 4);
}

// Each trigger mode has its own text. A per-template trigger names its template, and template 60,
// which has no name set, shows as "unknown". Key fields are joined with commas.
TEST_F(LevelsFixture, TriggerAndContentTexts)
{
    CElementNode node("e");
    EXPECT_EQ(node.GetTriggerText(&levels), "Once per parent element");
    node.SetTrigger(kTriggerPerTemplate, 3);
    EXPECT_EQ(node.GetTriggerText(&levels), "For each occurrence of template \"Invoice\"");
    node.SetTrigger(kTriggerPerTemplate, 60);
    EXPECT_EQ(node.GetTriggerText(&levels), "For each occurrence of template \"unknown\"");
    node.SetTrigger(kTriggerPerKeyValue, 3, {"A", "B"});
    EXPECT_EQ(node.GetTriggerText(&levels), "For each distinct value of field(s): A,B");
    node.SetTrigger(kTriggerUnmapped, -1);
    EXPECT_EQ(node.GetTriggerText(&levels), "Unmapped");

    // The content shows "Elements" while there is no text datum and "Text" for a fixed one. A
    // mapped text datum adds " -- " and its template and field.
    EXPECT_EQ(node.GetContentText(&levels), "Elements");
    CDatum* text = node.AddDatum(Fixed("e", kDatumText, ""));
    EXPECT_EQ(node.GetContentText(&levels), "Text");
    text->SetLevel(4);
    text->SetFieldName("Desc");
    EXPECT_EQ(node.GetContentText(&levels), "Text -- Line:Desc");
}
