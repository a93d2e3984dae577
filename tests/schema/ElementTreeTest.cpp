// The engine's model of the output element tree: items own their nodes,
// paths, ancestors, deletion, schema build notes and renames across the tree.

#include "schema/ElementTree.h"

#include <gtest/gtest.h>

using namespace tarnwick;

namespace {

CElementNode MappedNode(const char* name, int level, const char* field)
{
    CElementNode node(name);
    CDatum datum(name, kDatumText);
    datum.SetLevel(level);
    datum.SetFieldName(field);
    node.AddDatum(datum);
    return node;
}

class OrdersTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        orders = tree.InsertElement(CElementNode("orders"), nullptr);
        order = tree.InsertElement(CElementNode("order"), orders);
        item = tree.InsertElement(MappedNode("item", 3, "Qty"), order);
        note = tree.InsertElement(MappedNode("note", 4, "Qty"), orders);
    }
    CElementTree tree;
    CElementTreeItem* orders = nullptr;
    CElementTreeItem* order = nullptr;
    CElementTreeItem* item = nullptr;
    CElementTreeItem* note = nullptr;
};

} // namespace

TEST_F(OrdersTree, InsertedCopiesPointAtTheirItems)
{
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(tree.GetRootItem(), orders);
    EXPECT_EQ(item->GetNode().GetTreeItem(), item);
    EXPECT_EQ(item->GetParent(), order);
    EXPECT_EQ(item->GetDepth(), 2);
    EXPECT_EQ(orders->GetChildCount(), 2);
    EXPECT_EQ(orders->GetChild(0), order);
    EXPECT_EQ(orders->GetChild(1), note);
    EXPECT_EQ(orders->GetChild(2), nullptr);
    EXPECT_EQ(item->GetImage(), 2);
    EXPECT_EQ(order->GetImage(), 0);

    // The tree holds a copy: the caller's node stays its own.
    CElementNode mine("extra");
    CElementTreeItem* extra = tree.InsertElement(mine, order);
    ASSERT_NE(extra, nullptr);
    EXPECT_NE(&extra->GetNode(), &mine);
    EXPECT_EQ(mine.GetTreeItem(), nullptr);
    EXPECT_EQ(extra->GetNode().GetTreeItem(), extra);
}

TEST_F(OrdersTree, PathsAndAncestors)
{
    EXPECT_EQ(CElementTree::GetItemPath(item), "orders/order/item");
    EXPECT_EQ(CElementTree::GetItemPath(orders), "orders");
    EXPECT_EQ(CElementTree::GetItemPath(nullptr), "");

    EXPECT_TRUE(CElementTree::HasAncestorNamed(item, "item"));
    EXPECT_TRUE(CElementTree::HasAncestorNamed(item, "orders"));
    EXPECT_FALSE(CElementTree::HasAncestorNamed(item, "Orders"));
    EXPECT_FALSE(CElementTree::HasAncestorNamed(note, "order"));
    EXPECT_FALSE(CElementTree::HasAncestorNamed(nullptr, "orders"));

    EXPECT_EQ(tree.FindPath("orders/order/item"), item);
    EXPECT_EQ(tree.FindPath("orders/note"), note);
    EXPECT_EQ(tree.FindPath("orders/missing"), nullptr);
    EXPECT_EQ(tree.FindPath("orders/order/item/deeper"), nullptr);
    EXPECT_EQ(tree.FindPath(""), nullptr);
}

TEST_F(OrdersTree, InsertAndDeleteRefuseItemsOfAnotherTree)
{
    CElementTree other;
    CElementTreeItem* stranger = other.InsertElement(CElementNode("x"), nullptr);
    EXPECT_EQ(tree.InsertElement(CElementNode("y"), stranger), nullptr);
    EXPECT_FALSE(tree.DeleteItem(stranger));
    EXPECT_FALSE(tree.DeleteItem(nullptr));
    EXPECT_EQ(other.GetRootItems().size(), 1u);

    EXPECT_TRUE(tree.DeleteItem(order));
    EXPECT_EQ(orders->GetChildCount(), 1);
    EXPECT_EQ(orders->GetChild(0), note);
    EXPECT_EQ(tree.FindPath("orders/order"), nullptr);

    EXPECT_TRUE(tree.DeleteItem(orders));
    EXPECT_TRUE(tree.IsEmpty());
}

TEST_F(OrdersTree, WalkIsDepthFirstInDisplayOrder)
{
    tree.InsertElement(CElementNode("second root"), nullptr);
    std::vector<std::string> names;
    tree.ForEachItem([&](CElementTreeItem& each) { names.push_back(each.GetNode().GetName()); });
    EXPECT_EQ(names, (std::vector<std::string>{"orders", "order", "item", "note", "second root"}));
}

TEST_F(OrdersTree, AuditNotesOnlyWhileAListIsAttached)
{
    tree.AddAuditItem(item, kAuditOptional, "lost");
    CAuditList notes;
    tree.AttachAuditList(&notes);
    tree.AddAuditItem(item, kAuditRequired, "item");
    tree.AddAuditItem(nullptr, kAuditOptionalAny, "any");
    tree.AttachAuditList(nullptr);
    tree.AddAuditItem(item, kAuditChoice, "after");
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0], CAuditItem(item, kAuditRequired, "item"));
    EXPECT_EQ(notes[1].GetTreeItem(), nullptr);
    EXPECT_EQ(notes[1].GetCategory(), kAuditOptionalAny);

    EXPECT_EQ(AuditHeadingId(kAuditTruncated), 910u);
    EXPECT_EQ(AuditHeadingId(kAuditChoice), 911u);
    EXPECT_EQ(AuditHeadingId(kAuditOptionalAny), 915u);
    EXPECT_EQ(AuditHeadingId(6), 0u);
}

TEST_F(OrdersTree, RenameFieldReachesEveryNode)
{
    order->GetNode().SetTrigger(kTriggerPerKeyValue, 3, {"Qty"});
    RenameFieldInElementTree(tree, "Qty", "Qty");
    RenameFieldInElementTree(tree, "", "Qty");
    RenameFieldInElementTree(tree, "Qty", "");
    EXPECT_EQ(item->GetNode().GetDatum(0)->GetFieldName(), "Qty");

    RenameFieldInElementTree(tree, "Qty", "Quantity");
    EXPECT_EQ(item->GetNode().GetDatum(0)->GetFieldName(), "Quantity");
    EXPECT_EQ(note->GetNode().GetDatum(0)->GetFieldName(), "Quantity");
    EXPECT_EQ(order->GetNode().GetKeyFields(), std::vector<std::string>{"Quantity"});
}

TEST_F(OrdersTree, RenumberTemplateReachesEveryNode)
{
    order->GetNode().SetTrigger(kTriggerPerTemplate, 3);
    RenumberTemplateInElementTree(tree, 3, -1);
    EXPECT_TRUE(item->GetNode().GetDatum(0)->IsFixed());
    EXPECT_EQ(note->GetNode().GetDatum(0)->GetLevel(), 4);
    EXPECT_EQ(order->GetNode().GetTriggerMode(), kTriggerOnce);
}

TEST(ElementTree, NoInsertionNestsPastTheLimitAProfileHolds)
{
    CElementTree tree;
    CElementTreeItem* parent = nullptr;
    CElementTreeItem* middle = nullptr;
    for (int i = 0; i < kMaxElementDepth; ++i) {
        parent = tree.InsertElement(CElementNode("e"), parent);
        ASSERT_NE(parent, nullptr) << i;
        if (i == kMaxElementDepth / 2)
            middle = parent;
    }
    EXPECT_EQ(parent->GetDepth(), kMaxElementDepth - 1);
    EXPECT_EQ(tree.InsertElement(CElementNode("deeper"), parent), nullptr);
    EXPECT_EQ(parent->GetChildCount(), 0);
    EXPECT_NE(tree.InsertElement(CElementNode("beside"), parent->GetParent()), nullptr);

    // A subtree is copied whole or not at all.
    CElementTree other;
    CElementTreeItem* top = other.InsertElement(CElementNode("a"), nullptr);
    other.InsertElement(CElementNode("c"), other.InsertElement(CElementNode("b"), top));
    EXPECT_EQ(CElementTree::GetSubtreeHeight(*top), 3);
    CElementTreeItem* roomForTwo = middle;
    while (roomForTwo->GetDepth() < kMaxElementDepth - 3)
        roomForTwo = roomForTwo->GetChild(0);
    EXPECT_FALSE(tree.CanHoldSubtree(roomForTwo, 3));
    EXPECT_TRUE(tree.CanHoldSubtree(roomForTwo, 2));
    const int children = roomForTwo->GetChildCount();
    EXPECT_EQ(CopySubtree(tree, *top, roomForTwo), nullptr);
    EXPECT_EQ(roomForTwo->GetChildCount(), children);
    EXPECT_NE(CopySubtree(tree, *top, roomForTwo->GetParent()), nullptr);

    int count = 0;
    tree.ForEachItem([&](CElementTreeItem&) { ++count; });
    EXPECT_EQ(count, kMaxElementDepth + 1 + 3);
    EXPECT_TRUE(CElementTree::HasAncestorNamed(parent, "e"));
    EXPECT_TRUE(tree.DeleteItem(middle));
    count = 0;
    tree.ForEachItem([&](CElementTreeItem&) { ++count; });
    EXPECT_EQ(count, kMaxElementDepth / 2);
    tree.Clear();
    EXPECT_TRUE(tree.IsEmpty());
}
