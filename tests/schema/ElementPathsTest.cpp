// Paths over the output tree: unique names, selecting by path (numbered
// components included), searching names, the data items of a field and the
// free ones, template counts and the template an element's dialogs propose.

#include "engine/LevelArray.h"
#include "schema/ElementPaths.h"
#include "schema/ElementTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tarnwick;

namespace {

// Builds a datum on the given level, fixed by default. A field name is set only for a mapped
// level, so fixed datums carry none.
CDatum Datum(const char* name, int kind, int level = kFixedValueLevel, const char* field = "")
{
    CDatum datum(name, kind);
    datum.SetLevel(level);
    if (level >= 0)
        datum.SetFieldName(field);
    return datum;
}

// Builds a node holding only its text datum, which takes the node's name.
CElementNode TextNode(const char* name, int level = kFixedValueLevel, const char* field = "")
{
    CElementNode node(name);
    node.AddDatum(Datum(name, kDatumText, level, field));
    return node;
}

// Lists the map's keys in the map's own iteration order. The expectations below are written in
// that order.
std::vector<std::string> Keys(const DatumPathMap& map)
{
    std::vector<std::string> keys;
    for (const auto& [key, datum] : map)
        keys.push_back(key);
    return keys;
}

} // namespace

// A taken name gets the first free number from 2 up, in parentheses or written directly after it.
// For {"line", "line(3)"} the number 2 is still free, so "line(2)" is chosen.
TEST(UniqueNames, RepeatedNamesGetTheFirstFreeNumber)
{
    struct Case {
        std::vector<std::string> used;
        const char* name;
        bool parenthesised;
        const char* expected;
    };
    const Case cases[] = {
        {{}, "line", true, "line"},
        {{"line"}, "line", true, "line(2)"},
        {{"line", "line(2)"}, "line", true, "line(3)"},
        {{"line", "line(3)"}, "line", true, "line(2)"},
        {{"line"}, "line", false, "line2"},
        {{"line", "line2", "line3"}, "line", false, "line4"},
        {{"Line"}, "line", true, "line"}, // exact comparison
    };
    for (const Case& c : cases) {
        std::vector<std::string> used = c.used;
        std::string name = c.name;
        MakeUniqueName(name, used, c.parenthesised);
        EXPECT_EQ(name, c.expected) << c.name;
        // The chosen name is appended to `used`, one entry per call.
        EXPECT_EQ(used.back(), c.expected);
        EXPECT_EQ(used.size(), c.used.size() + 1);

        // The set gives the same names after the same history.
        CUniqueNames unique;
        for (std::string taken : c.used)
            unique.MakeUnique(taken, c.parenthesised);
        std::string again = c.name;
        unique.MakeUnique(again, c.parenthesised);
        EXPECT_EQ(again, c.expected) << c.name;
    }
}

// Worked sequence: "a(3)" is free and kept literally. The next "a" takes 2, then 4 because 3 is
// taken, then 5. A literal "a(2)" is already taken, so it becomes "a(2)(2)".
TEST(UniqueNames, NamesTakenLiterallyAreSkippedAndManySameNamesStayCheap)
{
    CUniqueNames unique;
    std::vector<std::string> given;
    for (const char* name : {"a", "a(3)", "a", "a", "a", "a(2)"}) {
        std::string n = name;
        unique.MakeUnique(n, true);
        given.push_back(n);
    }
    EXPECT_EQ(given, (std::vector<std::string>{"a", "a(3)", "a(2)", "a(4)", "a(5)", "a(2)(2)"}));

    // The first of 200000 identical names stays plain and each later one takes the next number, so
    // the last is numbered 200000.
    CUniqueNames many;
    std::string last;
    for (int i = 0; i < 200000; ++i) {
        last = "line";
        many.MakeUnique(last, true);
    }
    EXPECT_EQ(last, "line(200000)");
}

namespace {

// root
//   a          @id
//     c
//   line
//   line
//   line
//     x
class PathTree : public ::testing::Test {
protected:
    // Builds the tree drawn above. `lines` holds the three line children in insertion order, and x
    // sits under the third.
    void SetUp() override
    {
        root = tree.InsertElement(CElementNode("root"), nullptr);
        CElementNode aNode("a");
        aNode.AddDatum(Datum("id", kDatumAttribute));
        a = tree.InsertElement(aNode, root);
        c = tree.InsertElement(CElementNode("c"), a);
        for (auto*& line : lines)
            line = tree.InsertElement(CElementNode("line"), root);
        x = tree.InsertElement(CElementNode("x"), lines[2]);
    }
    CElementTree tree;
    CElementTreeItem* root = nullptr;
    CElementTreeItem* a = nullptr;
    CElementTreeItem* c = nullptr;
    CElementTreeItem* lines[3] = {};
    CElementTreeItem* x = nullptr;
};

} // namespace

// SelectPath walks the names from the root and returns the deepest item reached. A name no child
// has is skipped, and a last name ending in a blank is ignored. The first name is not matched
// against the root.
TEST_F(PathTree, SelectPathGoesAsFarAsThePathMatches)
{
    const struct {
        const char* path;
        CElementTreeItem* expected;
    } cases[] = {
        {"root", root},
        {"root/a/c", c},
        {"root/a/b", a},    // a has no child b
        {"root/b/a", a},    // a name no child has is passed over
        {"root/b/c", root}, // ... and c is no child of root
        {"other/a", root},  // another root name stops at the root
        {"root/a/id ", a},  // an attribute's marked path selects its element
        {"root/a ", root},  // a last name ending in a blank is not used
        {"", root},
    };
    for (const auto& test : cases)
        EXPECT_EQ(SelectPath(tree, test.path), test.expected) << test.path;
    // An empty tree has no root to select, so the result is null.
    CElementTree empty;
    EXPECT_EQ(SelectPath(empty, "root"), nullptr);
}

// Repeated siblings are reached by the numbered names UniqueChildNames gives them: the first stays
// plain, then "(2)", "(3)". A number that does not exist stops at the parent.
TEST_F(PathTree, SelectPathFollowsTheNumberedNamesOfTheWalks)
{
    EXPECT_EQ(SelectPath(tree, "root/line"), lines[0]);
    EXPECT_EQ(SelectPath(tree, "root/line(2)"), lines[1]);
    EXPECT_EQ(SelectPath(tree, "root/line(3)"), lines[2]);
    EXPECT_EQ(SelectPath(tree, "root/line(3)/x"), x);
    EXPECT_EQ(SelectPath(tree, "root/line/x"), lines[0]); // the first line has no x
    EXPECT_EQ(SelectPath(tree, "root/line(4)"), root);
    EXPECT_EQ(SelectPath(tree, "root/a(2)"), root);
    EXPECT_EQ(UniqueChildNames(*root), (std::vector<std::string>{"a", "line", "line(2)", "line(3)"}));
}

// Collects the path of every name containing the already upper-cased text. With nameOnly only the
// last name is matched, otherwise the whole path is. Attribute paths end in one blank and text
// elements in two.
TEST(SearchNames, NamesOrPathsContainTheTextWithKindMarkers)
{
    CElementTree tree;
    CElementTreeItem* root = tree.InsertElement(CElementNode("root"), nullptr);
    CElementNode items("items");
    items.AddDatum(Datum("itemCount", kDatumAttribute));
    CElementTreeItem* itemsItem = tree.InsertElement(items, root);
    tree.InsertElement(TextNode("item"), itemsItem);
    tree.InsertElement(TextNode("caf\xe9"), root);

    // The search text is passed in upper case and matched against upper-cased names, so "ITEM"
    // finds "itemCount".
    auto search = [&](const char* upperText, bool nameOnly) {
        std::vector<std::string> results;
        SearchNames(*root, "root", upperText, results, nameOnly);
        return results;
    };
    const std::vector<std::string> itemMatches{"root/items", "root/items/itemCount ", "root/items/item  "};
    EXPECT_EQ(search("ITEM", true), itemMatches);
    // With nameOnly, text containing a slash can match no single name.
    EXPECT_EQ(search("ROOT/ITEMS", true), std::vector<std::string>{});
    EXPECT_EQ(search("ROOT/ITEMS", false), itemMatches);
    EXPECT_EQ(search("ROOT", true), std::vector<std::string>{"root"});
    EXPECT_EQ(search("COUNT", true), std::vector<std::string>{"root/items/itemCount "});
    // Upper case by the program's own table, whatever the process locale.
    EXPECT_EQ(search("CAF\xc9", true), std::vector<std::string>{"root/caf\xe9  "});
}

// Collects datums whose field matches the given name regardless of case: "Qty", "qty" and "QTY"
// all match "qty". A text datum is keyed by its element's path, and an attribute by its path plus
// one blank.
TEST(MappingWalks, FieldMappingsAndFreeItemsByMarkedPaths)
{
    CElementTree tree;
    CElementTreeItem* root = tree.InsertElement(CElementNode("root"), nullptr);
    CElementNode first = TextNode("line", 2, "Qty");
    first.AddDatum(Datum("qty", kDatumAttribute, 2, "QTY"));
    first.AddDatum(Datum("note", kDatumAttribute));
    tree.InsertElement(first, root);
    tree.InsertElement(TextNode("line", 2, "qty"), root);
    CElementNode third("line");
    // This fixed attribute has a static value and so is not free. The second "a" has none and is
    // free.
    CDatum kept = Datum("a", kDatumAttribute);
    kept.SetStaticValue("kept");
    third.AddDatum(kept);
    third.AddDatum(Datum("a", kDatumAttribute));
    third.AddDatum(Datum("b", kDatumAttribute, 3, "Qt\xe9"));
    third.AddDatum(Datum("b", kDatumAttribute, 3, "QT\xc9"));
    tree.InsertElement(third, root);

    DatumPathMap mapped;
    CollectFieldMappings(*root, "root", "qty", mapped);
    EXPECT_EQ(Keys(mapped), (std::vector<std::string>{"root/line", "root/line(2)", "root/line/qty "}));
    // The map points at the tree's own datums; datum 1 of the first line is its qty attribute.
    EXPECT_EQ(mapped["root/line/qty "], tree.GetRootItem()->GetChild(0)->GetNode().GetDatum(1));

    // Attribute names are made unique among those that qualify only.
    mapped.clear();
    // Both b fields match this text under the program's case folding. They are numbered among
    // themselves as b and b(2).
    CollectFieldMappings(*root, "root", "qt\xc9", mapped);
    EXPECT_EQ(Keys(mapped), (std::vector<std::string>{"root/line(3)/b ", "root/line(3)/b(2) "}));

    // Free items are fixed datums without a value. Mapped datums and fixed ones holding a value
    // are left out, so the free "a" keeps its plain name.
    DatumPathMap free;
    CollectFreeItems(*root, "root", free);
    EXPECT_EQ(Keys(free), (std::vector<std::string>{"root/line(3)/a ", "root/line/note "}));
    EXPECT_EQ(free["root/line(3)/a "], tree.GetRootItem()->GetChild(2)->GetNode().GetDatum(1));
}

// Adds one to counts[level] for each per-template or per-key-value trigger when `triggers` is set,
// and for each mapped datum when `mappings` is set. Unmapped triggers and fixed datums count for
// nothing.
TEST(TemplateUsage, TriggersAndMappingsAreCountedOverTheBranch)
{
    CElementTree tree;
    CElementNode rootNode("root");
    rootNode.SetTrigger(kTriggerPerTemplate, 1);
    CElementTreeItem* root = tree.InsertElement(rootNode, nullptr);
    CElementNode keyed = TextNode("keyed", 2, "Qty");
    keyed.SetTrigger(kTriggerPerKeyValue, 2, {"Qty"});
    CElementTreeItem* keyedItem = tree.InsertElement(keyed, root);
    CElementNode unmapped("unmapped");
    unmapped.SetTrigger(kTriggerUnmapped, -1);
    tree.InsertElement(unmapped, keyedItem);
    CElementNode attributes("attributes");
    attributes.AddDatum(Datum("a", kDatumAttribute, 2, "A"));
    attributes.AddDatum(Datum("b", kDatumAttribute, 4, "B"));
    attributes.AddDatum(Datum("c", kDatumAttribute));
    tree.InsertElement(attributes, keyedItem);

    const struct {
        bool triggers;
        bool mappings;
        TemplateCounts expected;
    } cases[] = {
        {true, false, {0, 1, 1}},
        {false, true, {0, 0, 2, 0, 1}},
        {true, true, {0, 1, 3, 0, 1}},
        {false, false, {}},
    };
    for (const auto& c : cases) {
        // With triggers only: root on 1 and keyed on 2 give {0,1,1}. With mappings only: keyed's
        // text and a on 2, b on 4 give {0,0,2,0,1}.
        TemplateCounts counts{};
        CountTemplateUsage(root, counts, c.triggers, c.mappings);
        EXPECT_EQ(counts, c.expected) << c.triggers << c.mappings;
    }
    // The branch of an item only; nothing for none; counts add up.
    TemplateCounts counts{};
    // Counts are added, not reset. The keyed branch adds its trigger and two mappings on 2
    // (5+1+2=8) and one on 4. The root's trigger lies outside the branch, and null adds nothing.
    counts[2] = 5;
    CountTemplateUsage(keyedItem, counts, true, true);
    CountTemplateUsage(nullptr, counts, true, true);
    EXPECT_EQ(counts, (TemplateCounts{0, 0, 8, 0, 1}));
}

namespace {

class SuggestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Templates 1, 2, 4 and 6 get one line each, which SuggestTemplate treats as in use. Every
        // other template counts as unused.
        for (int level : {1, 2, 4, 6})
            levels[level].SetNoOfLines(1);
        // element  @attr <- 2
        //   one    text <- 4
        //   two    text <- 4
        //   bare   @x <- 6 (no text: not counted)
        CElementNode node("element");
        node.AddDatum(Datum("attr", kDatumAttribute, 2, "A"));
        element = tree.InsertElement(node, nullptr);
        tree.InsertElement(TextNode("one", 4, "F"), element);
        tree.InsertElement(TextNode("two", 4, "G"), element);
        CElementNode bare("bare");
        bare.AddDatum(Datum("x", kDatumAttribute, 6, "X"));
        bare.AddDatum(Datum("y", kDatumAttribute, 6, "Y"));
        bare.AddDatum(Datum("z", kDatumAttribute, 6, "Z"));
        tree.InsertElement(bare, element);
    }
    CLevelArray levels;
    CElementTree tree;
    CElementTreeItem* element = nullptr;
};

} // namespace

TEST_F(SuggestTest, TheProposalWinsWhenItIsUsedThereElseTheMostMappedTemplate)
{
    // Counts come from the element's own datums and its text children: template 2 has 1 and
    // template 4 has 2, so 4 wins. A proposal of -1 means no proposal.
    EXPECT_EQ(SuggestTemplate(element, -1, levels), 4);
    EXPECT_EQ(SuggestTemplate(element, 2, levels), 2); // template 2 has a count of 1
    EXPECT_EQ(SuggestTemplate(element, 6, levels), 4); // only the text children count
    EXPECT_EQ(SuggestTemplate(element, 1, levels), 4); // in use, but not used here
    EXPECT_EQ(SuggestTemplate(element, 49, levels), 4);
    // Without an element the proposal is returned as given.
    EXPECT_EQ(SuggestTemplate(nullptr, 7, levels), 7);

    // The element's own trigger template comes before the counts.
    element->GetNode().SetTrigger(kTriggerPerKeyValue, 1, {"K"});
    // The element's own trigger template, while in use, wins over the counts. A proposal counted
    // here, 2, still comes first.
    EXPECT_EQ(SuggestTemplate(element, 1, levels), 1);
    EXPECT_EQ(SuggestTemplate(element, -1, levels), 1);
    EXPECT_EQ(SuggestTemplate(element, 2, levels), 2);
    // ... while it is in use.
    levels[1].SetNoOfLines(0);
    EXPECT_EQ(SuggestTemplate(element, -1, levels), 4);
    levels[4].SetNoOfLines(0);
    EXPECT_EQ(SuggestTemplate(element, -1, levels), 2);
    levels[2].SetNoOfLines(0);
    // With no counted template left in use, the result is -1.
    EXPECT_EQ(SuggestTemplate(element, -1, levels), -1);
}

TEST_F(SuggestTest, EqualCountsGoToTheLowerTemplate)
{
    // Adding a text child on 2 ties templates 2 and 4 at two each, and the lower one wins.
    tree.InsertElement(TextNode("three", 2, "H"), element);
    EXPECT_EQ(SuggestTemplate(element, -1, levels), 2);
    // A leaf without data items: nothing to go by.
    EXPECT_EQ(SuggestTemplate(element->GetChild(2), -1, levels), 6);
    EXPECT_EQ(SuggestTemplate(element->GetChild(3), -1, levels), 2);
    CElementTreeItem* empty = tree.InsertElement(CElementNode("empty"), element);
    // No datums, no trigger and no proposal leave nothing to choose, so the result is -1.
    EXPECT_EQ(SuggestTemplate(empty, -1, levels), -1);
}
