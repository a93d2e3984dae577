// The clipboard text of an element subtree: the profile syntax from an
// "element_node" at depth 0 with bare LF line ends, pasted under any element.

#include "ProfileTestSupport.h"

using namespace profiletest;

namespace {

class ProfileClipboard : public ProfileFixture {
protected:
    // Root "Order" with child "Line" (mapped text) that has child "Note".
    CElementTreeItem* BuildSubtree()
    {
        CElementTreeItem* order = elements.InsertElement(CElementNode("Order"), nullptr);
        CElementNode line("Line");
        line.SetTrigger(kTriggerPerTemplate, 2);
        CDatum text("Line", kDatumText);
        text.SetLevel(2);
        text.SetFieldName("Amount");
        line.AddDatum(text);
        CElementTreeItem* lineItem = elements.InsertElement(line, order);
        elements.InsertElement(CElementNode("Note"), lineItem);
        return order;
    }
    std::string Copy(const CElementTreeItem& item)
    {
        CProfile profile(Targets());
        profile.OpenStringStream();
        profile.WriteElementNode(0, item);
        return profile.GetStreamText();
    }
};

TEST_F(ProfileClipboard, CopyWritesTheSubtreeFromDepthZero)
{
    const std::string text = Copy(*BuildSubtree());
    EXPECT_EQ(text.rfind("<element_node>\n <name>Order</name>\n <element_node>\n  <name>Line</name>\n", 0), 0u);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 16), "</element_node>\n");
    // Without a string stream nothing is collected.
    CProfile idle(Targets());
    idle.WriteElementNode(0, *elements.GetRootItem());
    EXPECT_EQ(idle.GetStreamText(), "");
}

TEST_F(ProfileClipboard, PasteInsertsTheThreeElementsBelowTheTarget)
{
    const std::string text = Copy(*BuildSubtree());
    CElementTreeItem* target = elements.InsertElement(CElementNode("Target"), nullptr);
    CProfile profile(Targets());
    ASSERT_EQ(profile.OpenText(text, "element_node"), kProfileOpenOk);
    ASSERT_TRUE(profile.ReadElementNode(elements, target));
    ASSERT_EQ(target->GetChildCount(), 1);
    const CElementTreeItem* order = target->GetChild(0);
    EXPECT_EQ(order->GetNode().GetName(), "Order");
    EXPECT_EQ(order->GetNode().GetTreeItem(), order);
    const CElementTreeItem* line = order->GetChild(0);
    EXPECT_EQ(line->GetNode().GetTriggerLevel(), 2);
    EXPECT_EQ(line->GetImage(), 2);
    EXPECT_EQ(line->GetChild(0)->GetNode().GetName(), "Note");
    // The paste at the top level.
    CProfile top(Targets());
    ASSERT_EQ(top.OpenText(text, "element_node"), kProfileOpenOk);
    ASSERT_TRUE(top.ReadElementNode(elements, nullptr));
    EXPECT_EQ(elements.GetRootItems().size(), 3u);
}

TEST_F(ProfileClipboard, PasteRefusesOtherTextAndADamagedSubtreeInsertsNothing)
{
    CElementTreeItem* target = elements.InsertElement(CElementNode("Target"), nullptr);
    CProfile profile(Targets());
    EXPECT_EQ(profile.OpenText("<profile>\n</profile>\n", "element_node"), kProfileUnexpectedRoot);
    CProfile text(Targets());
    EXPECT_EQ(text.OpenText("just text", "element_node"), kProfileNotAProfile);

    const char* damaged[] = {
        "<element_node>\n <name>A</name>\n <element_node>\n  <name>B</name>\n",          // cut short
        "<element_node>\n <name>A</name>\n <element_node>\n  <name>2B</name>\n </element_node>\n</element_node>\n",
        "<element_node>\n <name>A</name>\n <datum><name>x</name><level>99</level></datum>\n</element_node>\n",
    };
    for (const char* bytes : damaged) {
        CProfile paste(Targets());
        ASSERT_EQ(paste.OpenText(bytes, "element_node"), kProfileOpenOk);
        EXPECT_FALSE(paste.ReadElementNode(elements, target)) << bytes;
        EXPECT_FALSE(paste.GetErrorMessage().empty());
        EXPECT_EQ(target->GetChildCount(), 0) << bytes;
    }
    EXPECT_EQ(elements.GetRootItems().size(), 1u);
}

} // namespace

namespace {

// Every item as its depth and name, depth first.
std::vector<std::string> Shape(const CElementTree& tree)
{
    std::vector<std::string> shape;
    tree.ForEachItem([&](CElementTreeItem& item) {
        shape.push_back(std::to_string(item.GetDepth()) + ":" + item.GetNode().GetName());
    });
    return shape;
}

CElementTreeItem* Deepest(CElementTreeItem* item)
{
    while (item->GetChildCount() > 0)
        item = item->GetChild(item->GetChildCount() - 1);
    return item;
}

} // namespace

TEST_F(ProfileClipboard, PastesNeverNestATreeDeeperThanAProfileHolds)
{
    CElementTreeItem* order = BuildSubtree();
    // Pasted under its own deepest element again and again, three levels a
    // time: each text alone is shallow, the tree it goes into is not.
    const std::string text = Copy(*order);
    int pasted = 0;
    for (;;) {
        CElementTreeItem* target = Deepest(order);
        const std::vector<std::string> before = Shape(elements);
        CProfile paste(Targets());
        ASSERT_EQ(paste.OpenText(text, "element_node"), kProfileOpenOk);
        if (!paste.ReadElementNode(elements, target)) {
            EXPECT_EQ(paste.GetErrorId(), 4053);
            EXPECT_FALSE(paste.GetErrorMessage().empty());
            EXPECT_EQ(Shape(elements), before);   // nothing of a refused paste stays
            break;
        }
        ASSERT_LT(++pasted, 1000) << "pastes are never refused";
    }
    int deepest = 0;
    elements.ForEachItem([&](CElementTreeItem& item) { deepest = std::max(deepest, item.GetDepth()); });
    EXPECT_LT(deepest, kMaxElementDepth);
    EXPECT_GT(deepest, kMaxElementDepth - 4);   // the pastes that fit were taken

    // What the tree holds is saved and opens again as it was.
    const std::vector<std::string> saved = Shape(elements);
    const std::string path = TempPath("deep-tree.pz");
    ASSERT_TRUE(CProfile(Targets()).Save(path));
    ClearLive();
    CProfile reopened(Targets());
    ASSERT_EQ(reopened.Open(path), kProfileOpenOk);
    ASSERT_TRUE(reopened.Load()) << reopened.GetErrorMessage();
    EXPECT_EQ(Shape(elements), saved);
}

