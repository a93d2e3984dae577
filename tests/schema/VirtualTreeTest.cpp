// The virtual tree the XML writer walks: owning and non-owning copies, the
// single-cursor child walk, element paths and the file numbering helpers.

#include "schema/ElementNode.h"
#include "schema/VirtualTree.h"

#include <gtest/gtest.h>

using namespace tarnwick;

namespace {

// Walks the list with its single cursor: GetFirst moves the cursor to the head and GetNext steps
// it on, so the walk leaves the cursor past the tail. A node that has never had a child has no
// list at all, and gives an empty vector.
std::vector<std::string> ChildNames(CVirtualTreeNode* node)
{
    std::vector<std::string> names;
    CVirtualNodeList* children = node->GetChildren();
    if (!children)
        return names;
    for (CVirtualTreeNode* child = children->GetFirst(); child; child = children->GetNext())
        names.push_back(child->GetElement()->GetName());
    return names;
}

} // namespace

TEST(VirtualTree, OwningTreeWorksOnCopies)
{
    CElementNode orders("orders");
    CElementNode order("order");
    CElementNode item("item");
    {
        // With true the tree stores its own copy of each element it is given, as the checks below
        // show: the root's element is not &orders, and the item node owns its element.
        CVirtualTree tree(true);
        CVirtualTreeNode* root = nullptr;
        CVirtualTreeNode* orderNode = nullptr;
        CVirtualTreeNode* itemNode = nullptr;
        // A null parent makes the new node the root; the out parameter receives the node that was
        // created.
        ASSERT_TRUE(tree.AddNode(&orders, nullptr, root));
        ASSERT_TRUE(tree.AddNode(&order, root, orderNode));
        ASSERT_TRUE(tree.AddNode(&item, orderNode, itemNode));

        EXPECT_NE(root->GetElement(), &orders);
        EXPECT_EQ(root->GetElement()->GetName(), "orders");
        // The copy points back at the virtual node that holds it, while the live element it was
        // taken from keeps a null back link.
        EXPECT_EQ(root->GetElement()->GetVirtualNode(), root);
        EXPECT_EQ(orders.GetVirtualNode(), nullptr) << "the live node is not touched";
        EXPECT_TRUE(itemNode->OwnsElement());

        // The copy is the job's own: editing the live node does not reach it.
        item.SetName("renamed");
        EXPECT_EQ(itemNode->GetElement()->GetName(), "item");
        // The path joins element names from the root down with '/', read from the copies, so the
        // rename of the live item does not show in it.
        EXPECT_EQ(BuildElementPath(itemNode), "orders/order/item");
    }
    // Even after the tree is gone, the live element has no back link, because the owning tree
    // never set one on it.
    EXPECT_EQ(item.GetVirtualNode(), nullptr);
}

TEST(VirtualTree, NonOwningTreeRefersToLiveNodesAndLetsGoOfThem)
{
    CElementNode orders("orders");
    CElementNode a("a");
    CElementNode b("b");
    // With false the tree refers to the live elements themselves and sets their GetVirtualNode
    // back link.
    CVirtualTree tree(false);
    CVirtualTreeNode* root = nullptr;
    CVirtualTreeNode* node = nullptr;
    ASSERT_TRUE(tree.AddNode(&orders, nullptr, root));
    ASSERT_TRUE(tree.AddNode(&a, root, node));
    // node is reused as the out parameter, so from here on it holds b's virtual node.
    ASSERT_TRUE(tree.AddNode(&b, root, node));
    EXPECT_EQ(root->GetElement(), &orders);
    EXPECT_EQ(a.GetVirtualNode(), root->GetChildren()->GetHead());
    EXPECT_EQ(b.GetVirtualNode(), node);

    // Clear drops every node and resets the back link of each live element it referred to, but
    // leaves the elements' own data alone.
    tree.Clear();
    EXPECT_EQ(tree.GetRoot(), nullptr);
    EXPECT_EQ(orders.GetVirtualNode(), nullptr);
    EXPECT_EQ(a.GetVirtualNode(), nullptr);
    EXPECT_EQ(b.GetVirtualNode(), nullptr);
    EXPECT_EQ(a.GetName(), "a");
}

TEST(VirtualTree, ChildListsAndTheirWalk)
{
    CElementNode root("r");
    // The tree refers to these array elements by address, so the array must outlive the tree's use
    // of them.
    CElementNode children[] = {CElementNode("c1"), CElementNode("c2"), CElementNode("c3")};
    CVirtualTree tree(false);
    CVirtualTreeNode* rootNode = nullptr;
    ASSERT_TRUE(tree.AddNode(&root, nullptr, rootNode));
    EXPECT_EQ(rootNode->GetChildren(), nullptr) << "no list until the first child";
    EXPECT_TRUE(ChildNames(rootNode).empty());

    CVirtualTreeNode* added = nullptr;
    for (CElementNode& child : children)
        ASSERT_TRUE(tree.AddNode(&child, rootNode, added));
    CVirtualNodeList* list = rootNode->GetChildren();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_EQ(ChildNames(rootNode), (std::vector<std::string>{"c1", "c2", "c3"}));
    // Once the walk in ChildNames has passed the tail, GetNext keeps returning null; it does not
    // wrap to the head.
    EXPECT_EQ(list->GetNext(), nullptr) << "the cursor stays at the end";
    EXPECT_EQ(list->GetTail()->GetPreviousSibling()->GetElement()->GetName(), "c2");
    EXPECT_EQ(list->GetHead()->GetPreviousSibling(), nullptr);
    // added holds the node created by the last call in the loop, c3's.
    EXPECT_EQ(added->GetParent(), rootNode);
}

TEST(VirtualTree, AddNodeRefusals)
{
    CElementNode a("a");
    CVirtualTree tree(true);
    CVirtualTree other(true);
    CVirtualTreeNode* node = nullptr;
    EXPECT_FALSE(tree.AddNode(nullptr, nullptr, node));
    CVirtualTreeNode* foreignRoot = nullptr;
    ASSERT_TRUE(other.AddNode(&a, nullptr, foreignRoot));
    // A parent that belongs to a different tree is refused.
    EXPECT_FALSE(tree.AddNode(&a, foreignRoot, node));

    // A second root replaces the first, which goes with its copies.
    CVirtualTreeNode* first = nullptr;
    CVirtualTreeNode* second = nullptr;
    ASSERT_TRUE(tree.AddNode(&a, nullptr, first));
    ASSERT_TRUE(tree.AddNode(&a, nullptr, second));
    EXPECT_EQ(tree.GetRoot(), second);
}

TEST(VirtualTree, ElementPath)
{
    // A null node gives an empty path rather than failing.
    EXPECT_EQ(BuildElementPath(nullptr), "");
    CElementNode a("a");
    CElementNode b("b");
    CElementNode c("c");
    CVirtualTree tree(false);
    CVirtualTreeNode* na = nullptr;
    CVirtualTreeNode* nb = nullptr;
    CVirtualTreeNode* nc = nullptr;
    tree.AddNode(&a, nullptr, na);
    tree.AddNode(&b, na, nb);
    tree.AddNode(&c, nb, nc);
    EXPECT_EQ(BuildElementPath(na), "a");
    EXPECT_EQ(BuildElementPath(nc), "a/b/c");
}

TEST(VirtualTree, CountDigits)
{
    // Each pair is a count and the digits expected for it: counts below 1 give -1, a count of 1
    // needs no digits, and above that the result is the decimal length of the count. For example,
    // 10 gives 2 and 999 gives 3. INT_MAX gives 10.
    const std::pair<int, int> cases[] = {{0, -1}, {-5, -1}, {1, 0}, {2, 1}, {9, 1}, {10, 2},
                                         {99, 2}, {100, 3}, {999, 3}, {1000, 4}, {2147483647, 10}};
    for (const auto& [count, digits] : cases)
        EXPECT_EQ(CountDigits(count), digits) << count;
}

TEST(VirtualTree, FormatZeroPadded)
{
    // The number is padded with leading zeros to the given width. A width of 0 gives an empty
    // string, a width narrower than the number gives the whole number, and a negative width gives
    // it unpadded.
    EXPECT_EQ(FormatZeroPadded(7, 3), "007");
    EXPECT_EQ(FormatZeroPadded(7, 0), "");
    EXPECT_EQ(FormatZeroPadded(1234, 2), "1234");
    EXPECT_EQ(FormatZeroPadded(7, -1), "7");
    EXPECT_EQ(FormatZeroPadded(12, CountDigits(12)), "12");
    // With the width taken from CountDigits(12), which is 2, a count of 12 numbers its items 01 to
    // 12.
    EXPECT_EQ(FormatZeroPadded(1, CountDigits(12)), "01");
}
