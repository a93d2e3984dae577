// The schema model: content models, child names, root candidates, refusal of
// second declarations, attribute lists and the model dump.

#include "schema/Dtd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

using namespace tarnwick;

namespace {

using Names = std::vector<std::string>;

// Builds a group node of the given kind and occurrence and appends the children in the order
// given, so `ToText` writes them in that order.
CContentNode Group(int kind, std::initializer_list<CContentNode> children, int occurrence = kOccursOnce)
{
    CContentNode group = CContentNode::MakeGroup(kind, occurrence);
    for (const CContentNode& child : children)
        group.AddChild(child);
    return group;
}

// A leaf is a node holding one element name and its occurrence code.
CContentNode Leaf(const char* name, int occurrence = kOccursOnce)
{
    return CContentNode(name, occurrence);
}

// Declares an element in `dtd`. `model` is set only when given; `mixed` is handed to
// `SetChildNames` in every case. On success `AddElement` takes ownership and leaves `element`
// null, which the last check asserts. A failed `ASSERT_TRUE` ends only this helper, not the
// calling test.
void AddElement(CDTD& dtd, const char* name, int kind, std::optional<CContentNode> model = {}, Names mixed = {})
{
    auto element = std::make_unique<CElement>(name, kind);
    if (model)
        element->SetContentModel(*model);
    element->SetChildNames(std::move(mixed));
    ASSERT_TRUE(dtd.AddElement(element));
    EXPECT_EQ(element, nullptr);
}

// `GetRootElementCandidates` gives no order the tests rely on, so results are sorted before
// comparison.
Names Sorted(Names names)
{
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// `ToText` writes a choice with '|' and a sequence with ',', each followed by its occurrence mark.
// `CollectLeafNames` appends leaf names depth first, left to right.
TEST(ContentNode, ModelTextAndLeafNames)
{
    // (x|(y,z)*)+
    const CContentNode model = Group(kGroupChoice, {Leaf("x"), Group(kGroupSequence, {Leaf("y", kOccursOptional), Leaf("z")}, kOccursAny)},
                                     kOccursOneOrMore);
    EXPECT_EQ(model.ToText(), "(x|(y?,z)*)+");
    Names names;
    model.CollectLeafNames(names);
    EXPECT_EQ(names, (Names{"x", "y", "z"}));

    // An empty group reports one empty name and writes as a bare leaf.
    const CContentNode empty = CContentNode::MakeGroup(kGroupChoice);
    names.clear();
    empty.CollectLeafNames(names);
    EXPECT_EQ(names, Names{""});
    EXPECT_EQ(empty.ToText(), "");
}

// `SetOccurrence` maps '?', '*' and '+' to their codes and any other character to once.
// `SetOccurrenceCode` with an unknown code such as 9 also reads back as once.
TEST(ContentNode, OccurrenceMarks)
{
    CContentNode node("a");
    const std::pair<char, int> cases[] = {{'?', kOccursOptional}, {'*', kOccursAny}, {'+', kOccursOneOrMore}, {'x', kOccursOnce}};
    for (const auto& [mark, code] : cases) {
        node.SetOccurrence(mark);
        EXPECT_EQ(node.GetOccurrence(), code) << mark;
    }
    node.SetOccurrenceCode(9);
    EXPECT_EQ(node.GetOccurrence(), kOccursOnce);
}

// `FindChild` searches the whole tree. It writes `occurrence` only when the name is found, so the
// -7 stays on a miss. It sets the flag to 1 when the leaf sits in a choice group and never resets
// it to 0. It gives the leaf's own mark without combining that of enclosing groups.
TEST(ContentNode, FindChildGivesTheLeafOccurrenceAndOnlySetsTheChoiceFlag)
{
    // (x|(y,z*)|(u?|v)+)
    const CContentNode model = Group(kGroupChoice, {Leaf("x"), Group(kGroupSequence, {Leaf("y"), Leaf("z", kOccursAny)}),
                                                    Group(kGroupChoice, {Leaf("u", kOccursOptional), Leaf("v")}, kOccursOneOrMore)});
    // Each row gives the name sought, the flag's value before the call, and the expected result,
    // occurrence and flag afterwards.
    struct Case {
        const char* name;
        int presetFlag;
        bool found;
        int occurrence;
        int flag;
    };
    const Case cases[] = {
        {"z", 0, true, kOccursAny, 0},      // inside a sequence: flag untouched
        {"x", 1, true, kOccursOnce, 1},     // preset for a choice root stays
        {"u", 0, true, kOccursOptional, 1}, // nested choice; the group's '+' is not combined
        {"v", 0, true, kOccursOnce, 1},
        {"w", 1, false, -7, 1},
        {"", 0, false, -7, 0},
    };
    for (const Case& c : cases) {
        // -7 is no occurrence code, so it shows whether `FindChild` wrote the output at all.
        int occurrence = -7;
        int flag = c.presetFlag;
        EXPECT_EQ(model.FindChild(c.name, occurrence, flag), c.found) << c.name;
        EXPECT_EQ(occurrence, c.occurrence) << c.name;
        EXPECT_EQ(flag, c.flag) << c.name;
    }
    int occurrence = -7;
    int flag = 0;
    EXPECT_FALSE(Leaf("x").FindChild("x", occurrence, flag)) << "a leaf has no children to search";
}

// Which child names an element reports depends on its kind. For element content they come from the
// model's leaves, duplicates kept, and `SetChildNames` has no effect. For mixed content they are
// the names set. For ANY, EMPTY and text the out vector is emptied even when it held "stale".
TEST(Element, ChildNamesByKind)
{
    CElement element("e", kContentElements);
    element.SetContentModel(Group(kGroupSequence, {Leaf("a"), Leaf("a")}));
    element.SetChildNames({"ignored"});
    EXPECT_EQ(element.GetChildNames(), (Names{"a", "a"}));

    element.SetKind(kContentMixed);
    element.SetChildNames({"b", "c"});
    EXPECT_EQ(element.GetChildNames(), (Names{"b", "c"}));

    Names names{"stale"};
    for (int kind : {kContentAny, kContentEmpty, kContentText}) {
        element.SetKind(kind);
        element.GetChildNames(names);
        EXPECT_TRUE(names.empty()) << kind;
    }

    // Element content with no model gives no names.
    element.SetKind(kContentElements);
    element.ClearContentModel();
    EXPECT_TRUE(element.GetChildNames().empty());
}

// With false, every element of element or mixed kind is a candidate: a, b, m and self, but not d,
// e or any. With true, only elements named as nobody's child remain. Here a is a child of m, b of
// a, and self of itself, which leaves only m. The call returns false and empties the vector when
// no element qualifies.
TEST(Dtd, RootCandidates)
{
    CDTD dtd;
    Names names{"stale"};
    EXPECT_FALSE(dtd.GetRootElementCandidates(names, false));
    EXPECT_TRUE(names.empty());

    AddElement(dtd, "a", kContentElements, Group(kGroupSequence, {Leaf("b"), Leaf("d")}));
    AddElement(dtd, "b", kContentElements, Group(kGroupSequence, {Leaf("d")}));
    AddElement(dtd, "d", kContentText);
    AddElement(dtd, "m", kContentMixed, std::nullopt, {"a"});
    AddElement(dtd, "self", kContentElements, Group(kGroupSequence, {Leaf("self", kOccursAny)}));
    AddElement(dtd, "e", kContentEmpty);
    AddElement(dtd, "any", kContentAny);

    EXPECT_TRUE(dtd.GetRootElementCandidates(names, false));
    EXPECT_EQ(Sorted(names), (Names{"a", "b", "m", "self"}));
    EXPECT_TRUE(dtd.GetRootElementCandidates(names, true));
    EXPECT_EQ(Sorted(names), (Names{"m"}));

    CDTD onlyLeaves;
    AddElement(onlyLeaves, "t", kContentText);
    EXPECT_FALSE(onlyLeaves.GetRootElementCandidates(names, false));
    EXPECT_TRUE(names.empty());
}

// Each map keeps its first declaration. A refused second `unique_ptr` is left non-null with the
// caller, who still owns it. A null pointer is refused as well.
TEST(Dtd, SecondDeclarationsAreRefusedAndStayWithTheCaller)
{
    CDTD dtd;
    AddElement(dtd, "a", kContentText);
    auto second = std::make_unique<CElement>("a", kContentEmpty);
    EXPECT_FALSE(dtd.AddElement(second));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(dtd.FindElement("a")->GetKind(), kContentText);
    EXPECT_EQ(dtd.FindElement("A"), nullptr) << "names are case-sensitive";

    std::unique_ptr<CElement> none;
    EXPECT_FALSE(dtd.AddElement(none));

    auto notation = std::make_unique<CNotation>(CNotation{"gif", false, "viewer", ""});
    EXPECT_TRUE(dtd.AddNotation(notation));
    auto notation2 = std::make_unique<CNotation>(CNotation{"gif", true, "", "other"});
    EXPECT_FALSE(dtd.AddNotation(notation2));
    EXPECT_EQ(dtd.FindNotation("gif")->system, "viewer");

    auto entity = std::make_unique<CEntity>();
    entity->name = "e";
    entity->literal = "\"first\"";
    EXPECT_TRUE(dtd.AddGeneralEntity(entity));
    auto entity2 = std::make_unique<CEntity>();
    entity2->name = "e";
    EXPECT_FALSE(dtd.AddGeneralEntity(entity2));
    EXPECT_EQ(dtd.FindGeneralEntity("e")->literal, "\"first\"");
    // Parameter entities are a map of their own.
    EXPECT_TRUE(dtd.AddParameterEntity(entity2));
    EXPECT_NE(dtd.FindParameterEntity("e"), nullptr);

    auto list = std::make_unique<CAttList>("a");
    EXPECT_TRUE(dtd.AddAttList(list));
    auto list2 = std::make_unique<CAttList>("a");
    EXPECT_FALSE(dtd.AddAttList(list2));
    ASSERT_NE(list2, nullptr);
}

// `AddAttribute` accepts a value or a `unique_ptr`. A name already in the list, or a null pointer,
// is refused.
TEST(AttList, NamesInByteOrderAndMergeKeepsTheFirstDefinition)
{
    CAttList list("e");
    CAttribute a{"a", "e", kAttrCData, {}, kDefaultImplied, ""};
    CAttribute upper{"B", "e", kAttrId, {}, kDefaultRequired, ""};
    CAttribute high{"\xE9t\xE9", "e", kAttrCData, {}, kDefaultImplied, ""};
    EXPECT_TRUE(list.AddAttribute(a));
    EXPECT_TRUE(list.AddAttribute(upper));
    EXPECT_TRUE(list.AddAttribute(high));
    EXPECT_FALSE(list.AddAttribute(CAttribute{"a", "e", kAttrId, {}, kDefaultRequired, ""}));
    std::unique_ptr<CAttribute> none;
    EXPECT_FALSE(list.AddAttribute(none));
    // Bytes above 127 sort after ASCII, as unsigned bytes.
    EXPECT_EQ(list.GetAttributeNames(), (Names{"B", "a", "\xE9t\xE9"}));

    CAttList other("e");
    other.AddAttribute(CAttribute{"a", "e", kAttrNmToken, {}, kDefaultFixed, "x"});
    other.AddAttribute(CAttribute{"c", "e", kAttrNmToken, {}, kDefaultFixed, "y"});
    // `Merge` adds only names the list lacks, so "a" keeps its CDATA type while "c" is added with
    // its default "y".
    list.Merge(other);
    EXPECT_EQ(list.FindAttribute("a")->type, kAttrCData);
    ASSERT_NE(list.FindAttribute("c"), nullptr);
    EXPECT_EQ(list.FindAttribute("c")->defaultValue, "y");
    // A copy, not the other list's record.
    EXPECT_NE(list.FindAttribute("c"), other.FindAttribute("c"));
    // Merging a list into itself adds nothing; the four names a, B, the high-byte one and c
    // remain.
    list.Merge(list);
    EXPECT_EQ(list.GetCount(), 4u);

    // The copy constructor copies each attribute into a new record, so lookups in the copy and the
    // original give different addresses.
    const CAttList copy(list);
    EXPECT_EQ(copy.GetAttributeNames(), list.GetAttributeNames());
    EXPECT_NE(copy.FindAttribute("a"), list.FindAttribute("a"));
}

// `SetTypeFromName` maps type names to the numeric codes listed; "CDATA" and "normalizedString"
// share code 2. Matching is case-sensitive, so "cdata" is refused. A refused name returns false
// and leaves the type at `kAttrCData`. "NOTATION" and "Enumerated" are display names, yet they are
// not accepted as input.
TEST(Attribute, TypeNames)
{
    const std::pair<const char*, int> accepted[] = {
        {"string", 1},         {"CDATA", 2},          {"normalizedString", 2}, {"token", 3},    {"nonPositiveInteger", 16},
        {"negativeInteger", 17}, {"gMonth", 28},      {"duration", 31},        {"ID", 32},      {"NMTOKENS", 38},
        {"QName", 40},         {"anyURI", 44},
    };
    for (const auto& [name, code] : accepted) {
        CAttribute attribute;
        EXPECT_TRUE(attribute.SetTypeFromName(name)) << name;
        EXPECT_EQ(attribute.type, code) << name;
    }
    for (const char* refused : {"", "cdata", "NOTATION", "Enumerated", "anySimpleType", "no type"}) {
        CAttribute attribute;
        EXPECT_FALSE(attribute.SetTypeFromName(refused)) << refused;
        EXPECT_EQ(attribute.type, kAttrCData) << refused;
    }
    // Codes past the last display name, such as 46, give an empty string.
    EXPECT_EQ(AttributeTypeDisplayName(0), "no type");
    EXPECT_EQ(AttributeTypeDisplayName(2), "normalizedString");
    EXPECT_EQ(AttributeTypeDisplayName(39), "NOTATION");
    EXPECT_EQ(AttributeTypeDisplayName(45), "Enumerated");
    EXPECT_EQ(AttributeTypeDisplayName(46), "");
}

// The dump writes its sections in a fixed order: notations, general entities, parameter entities,
// elements, the document element line, then attribute lists. Within each section entries are
// sorted by name, so elements declared z, a, b, c, y come out a, b, c, y, z. Names are padded to
// fixed-width columns. An internal entity shows its literal, then its replacement text on a
// continuation row, with the newline written as "\n". Mixed content keeps the declared name order.
// The attribute list names its element only on its first row. `kAttrCData` shares code 2 with
// "normalizedString", so v is shown under that name, and the long name pushes "#FIXED" out of its
// column.
TEST(Dtd, DumpListsEverySectionSortedByName)
{
    CDTD dtd;
    auto gif = std::make_unique<CNotation>(CNotation{"gif", false, "viewer.exe", ""});
    dtd.AddNotation(gif);
    auto jpg = std::make_unique<CNotation>(CNotation{"jpg", true, "", "-//J//EN"});
    dtd.AddNotation(jpg);

    auto internal = std::make_unique<CEntity>();
    internal->name = "nl";
    internal->literal = "a\nb";
    internal->replacementText = "a\nb";
    dtd.AddGeneralEntity(internal);
    auto picture = std::make_unique<CEntity>();
    picture->name = "pic";
    picture->external = true;
    picture->unparsed = true;
    picture->system = "p.gif";
    picture->notation = "gif";
    dtd.AddGeneralEntity(picture);
    auto param = std::make_unique<CEntity>();
    param->name = "ext";
    param->parameter = true;
    param->external = true;
    param->isPublic = true;
    param->publicId = "-//X//EN";
    param->system = "x.dtd";
    dtd.AddParameterEntity(param);

    AddElement(dtd, "z", kContentEmpty);
    AddElement(dtd, "a", kContentElements, Group(kGroupSequence, {Leaf("b", kOccursAny), Leaf("z", kOccursOptional)}));
    AddElement(dtd, "b", kContentMixed, std::nullopt, {"z", "c"});
    AddElement(dtd, "c", kContentText);
    AddElement(dtd, "y", kContentAny);

    auto list = std::make_unique<CAttList>("a");
    list->AddAttribute(CAttribute{"kind", "a", kAttrEnumerated, {"x", "y"}, kDefaultValue, "x"});
    list->AddAttribute(CAttribute{"id", "a", kAttrId, {}, kDefaultRequired, ""});
    list->AddAttribute(CAttribute{"v", "a", kAttrCData, {}, kDefaultFixed, "1"});
    list->AddAttribute(CAttribute{"w", "a", kAttrNoType, {}, kDefaultImplied, ""});
    dtd.AddAttList(list);

    const std::string expected =
        "\nNOTATIONS:\n"
        "Name                           Type       Value\n"
        "----                           ----       -----\n"
        "gif                            SYSTEM     \"viewer.exe\"\n"
        "jpg                            PUBLIC     \"-//J//EN\"\n"
        "\nGENERAL ENTITIES:\n"
        "Name                           Type       Value\n"
        "----                           ----       -----\n"
        "nl                             internal   \"a\\nb\"\n"
        "                                          \"a\\nb\"\n"
        "pic                            SYSTEM     \"p.gif\" (NDATA: gif)\n"
        "\nPARAMETER ENTITIES:\n"
        "Name                           Type       Value\n"
        "----                           ----       -----\n"
        "ext                            PUBLIC     \"-//X//EN\" \"x.dtd\"\n"
        "\nELEMENTS:\n"
        "Name                           Type       Contents\n"
        "----                           ----       --------\n"
        "a                              elements   (b*,z?)\n"
        "b                              mixed      (#PCDATA|z|c)*\n"
        "c                              text       (#PCDATA)\n"
        "y                              ANY\n"
        "z                              EMPTY\n"
        "\nNo document element.\n"
        "\nATTRIBUTE LISTS:\n"
        "Element                        Name                           Type       Default\n"
        "-------                        ----                           ----       -------\n"
        "a                              id                             ID         #REQUIRED\n"
        "                               kind                           Enumerated (x|y) \"x\"\n"
        "                               v                              normalizedString #FIXED \"1\"\n"
        "                               w                              no type    #IMPLIED\n";
    EXPECT_EQ(dtd.DumpText(), expected);

    // Setting a root name replaces the "No document element." line with the "DOCUMENT ELEMENT:"
    // line.
    dtd.SetRootElementName("a");
    EXPECT_NE(dtd.DumpText().find("\nDOCUMENT ELEMENT: a\n"), std::string::npos);

    // An empty model writes only the document element line; no stream, nothing.
    EXPECT_EQ(CDTD().DumpText(), "\nNo document element.\n");
    dtd.Dump(nullptr);
}
