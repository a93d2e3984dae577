// The engine's model of the output element tree: items own their nodes,
// paths, ancestors, deletion, schema build notes and renames across the tree.

#include "schema/ElementTree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

// Builds a node holding one text datum named like the node, so the tests below can rename its
// field and renumber its level; the node is returned by value, and the tree later stores its own
// copy.
CElementNode MappedNode(const char* name, int level, const char* field)
{
    CElementNode node(name);
    CDatum datum(name, kDatumText);
    datum.SetLevel(level);
    datum.SetFieldName(field);
    node.AddDatum(datum);
    return node;
}

// Each test starts from orders holding order and note, with item under order; item and note map
// the same field Qty at levels 3 and 4, so a rename must reach both while a level-3 renumber
// touches item alone.
class OrdersTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A null parent inserts a top-level item; each later insert needs the item returned by an
        // earlier one, so these lines must run in this order.
        orders = tree.InsertElement(CElementNode("orders"), nullptr);
        order = tree.InsertElement(CElementNode("order"), orders);
        item = tree.InsertElement(MappedNode("item", 3, "Qty"), order);
        note = tree.InsertElement(MappedNode("note", 4, "Qty"), orders);
    }
    CElementTree tree;
    // These pointers own nothing: the tree owns the items, and a pointer stays usable only until
    // its item is deleted or the tree is cleared.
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
    // Depth counts from 0 at the top item: orders 0, order 1, item 2.
    EXPECT_EQ(item->GetDepth(), 2);
    EXPECT_EQ(orders->GetChildCount(), 2);
    EXPECT_EQ(orders->GetChild(0), order);
    EXPECT_EQ(orders->GetChild(1), note);
    // A row past the last child, here row 2 of two, yields null instead of failing.
    EXPECT_EQ(orders->GetChild(2), nullptr);
    // In SetUp, item is built with MappedNode and so carries a datum; it expects image 2, while
    // the bare order expects 0. AssignNode below shows the value following a node that carries a
    // datum.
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
    // Paths join the names from the top item down with '/', and a null item gives an empty string.
    EXPECT_EQ(CElementTree::GetItemPath(item), "orders/order/item");
    EXPECT_EQ(CElementTree::GetItemPath(orders), "orders");
    EXPECT_EQ(CElementTree::GetItemPath(nullptr), "");

    // The search starts at the item itself, so item counts as its own ancestor; names compare
    // case-sensitively, so "Orders" does not match.
    EXPECT_TRUE(CElementTree::HasAncestorNamed(item, "item"));
    EXPECT_TRUE(CElementTree::HasAncestorNamed(item, "orders"));
    EXPECT_FALSE(CElementTree::HasAncestorNamed(item, "Orders"));
    // note hangs directly under orders, so its chain is note and orders only and never passes
    // order.
    EXPECT_FALSE(CElementTree::HasAncestorNamed(note, "order"));
    EXPECT_FALSE(CElementTree::HasAncestorNamed(nullptr, "orders"));

    // FindPath must match every segment from a top item down: an unknown name, a path one level
    // deeper than the tree and an empty path each give null.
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
    // stranger belongs to other, so this tree refuses it both as a parent and as a deletion
    // target, and other keeps its single root.
    EXPECT_EQ(tree.InsertElement(CElementNode("y"), stranger), nullptr);
    EXPECT_FALSE(tree.DeleteItem(stranger));
    EXPECT_FALSE(tree.DeleteItem(nullptr));
    EXPECT_EQ(other.GetRootItems().size(), 1u);

    // Deleting order takes its child item with it, and note moves up to row 0.
    EXPECT_TRUE(tree.DeleteItem(order));
    EXPECT_EQ(orders->GetChildCount(), 1);
    EXPECT_EQ(orders->GetChild(0), note);
    EXPECT_EQ(tree.FindPath("orders/order"), nullptr);

    // Deleting the last top item leaves nothing, so IsEmpty turns true.
    EXPECT_TRUE(tree.DeleteItem(orders));
    EXPECT_TRUE(tree.IsEmpty());
}

TEST_F(OrdersTree, WalkIsDepthFirstInDisplayOrder)
{
    tree.InsertElement(CElementNode("second root"), nullptr);
    std::vector<std::string> names;
    // The walk is pre-order: each item comes before its children, children come in row order, and
    // each top item's branch finishes before the next top item starts.
    tree.ForEachItem([&](CElementTreeItem& each) { names.push_back(each.GetNode().GetName()); });
    EXPECT_EQ(names, (std::vector<std::string>{"orders", "order", "item", "note", "second root"}));
}

TEST_F(OrdersTree, AuditNotesOnlyWhileAListIsAttached)
{
    // No list is attached yet, so this note is dropped; the one added after detaching is dropped
    // too, which leaves two notes.
    tree.AddAuditItem(item, kAuditOptional, "lost");
    CAuditList notes;
    tree.AttachAuditList(&notes);
    tree.AddAuditItem(item, kAuditRequired, "item");
    // A note may have no item; the list keeps the null item together with its category.
    tree.AddAuditItem(nullptr, kAuditOptionalAny, "any");
    tree.AttachAuditList(nullptr);
    tree.AddAuditItem(item, kAuditChoice, "after");
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0], CAuditItem(item, kAuditRequired, "item"));
    EXPECT_EQ(notes[1].GetTreeItem(), nullptr);
    EXPECT_EQ(notes[1].GetCategory(), kAuditOptionalAny);

    // AuditHeadingId maps each category to a fixed id and yields 0 for the plain value 6.
    EXPECT_EQ(AuditHeadingId(kAuditTruncated), 910u);
    EXPECT_EQ(AuditHeadingId(kAuditChoice), 911u);
    EXPECT_EQ(AuditHeadingId(kAuditOptionalAny), 915u);
    EXPECT_EQ(AuditHeadingId(6), 0u);
}

TEST_F(OrdersTree, RenameFieldReachesEveryNode)
{
    // order gets a per-key-value trigger keyed on Qty, so a rename must reach trigger key fields
    // as well as datums.
    order->GetNode().SetTrigger(kTriggerPerKeyValue, 3, {"Qty"});
    // Three calls that must change nothing: old and new names equal, an empty old name, and an
    // empty new name.
    RenameFieldInElementTree(tree, "Qty", "Qty");
    RenameFieldInElementTree(tree, "", "Qty");
    RenameFieldInElementTree(tree, "Qty", "");
    EXPECT_EQ(item->GetNode().GetDatum(0)->GetFieldName(), "Qty");

    // One call renames every datum that maps Qty, on both item and note, as well as order's key
    // field list.
    RenameFieldInElementTree(tree, "Qty", "Quantity");
    EXPECT_EQ(item->GetNode().GetDatum(0)->GetFieldName(), "Quantity");
    EXPECT_EQ(note->GetNode().GetDatum(0)->GetFieldName(), "Quantity");
    EXPECT_EQ(order->GetNode().GetKeyFields(), std::vector<std::string>{"Quantity"});
}

TEST_F(OrdersTree, RenumberTemplateReachesEveryNode)
{
    order->GetNode().SetTrigger(kTriggerPerTemplate, 3);
    // Renumbering template 3 to -1 marks the datums at level 3 fixed, leaves level 4 alone, and
    // turns a per-template trigger on 3 into a once trigger.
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
    // Builds one chain of kMaxElementDepth items at depths 0 to kMaxElementDepth - 1; middle keeps
    // the item at depth kMaxElementDepth / 2.
    for (int i = 0; i < kMaxElementDepth; ++i) {
        parent = tree.InsertElement(CElementNode("e"), parent);
        ASSERT_NE(parent, nullptr) << i;
        if (i == kMaxElementDepth / 2)
            middle = parent;
    }
    EXPECT_EQ(parent->GetDepth(), kMaxElementDepth - 1);
    // The deepest item can take no child: the insert returns null and adds nothing, while a
    // sibling of that item still fits.
    EXPECT_EQ(tree.InsertElement(CElementNode("deeper"), parent), nullptr);
    EXPECT_EQ(parent->GetChildCount(), 0);
    EXPECT_NE(tree.InsertElement(CElementNode("beside"), parent->GetParent()), nullptr);

    // A subtree is copied whole or not at all.
    CElementTree other;
    CElementTreeItem* top = other.InsertElement(CElementNode("a"), nullptr);
    other.InsertElement(CElementNode("c"), other.InsertElement(CElementNode("b"), top));
    // Height counts levels including the top, so the chain a, b, c gives 3.
    EXPECT_EQ(CElementTree::GetSubtreeHeight(*top), 3);
    CElementTreeItem* roomForTwo = middle;
    // Walks down the chain to depth kMaxElementDepth - 3, where a child lands at kMaxElementDepth
    // - 2 and a grandchild at kMaxElementDepth - 1, the last allowed depth.
    while (roomForTwo->GetDepth() < kMaxElementDepth - 3)
        roomForTwo = roomForTwo->GetChild(0);
    // A height-3 subtree there would put c at depth kMaxElementDepth, one level past the limit,
    // while height 2 reaches exactly kMaxElementDepth - 1.
    EXPECT_FALSE(tree.CanHoldSubtree(roomForTwo, 3));
    EXPECT_TRUE(tree.CanHoldSubtree(roomForTwo, 2));
    const int children = roomForTwo->GetChildCount();
    // A refused copy adds nothing, not even a or b; one level higher, a lands at kMaxElementDepth
    // - 3 and c at kMaxElementDepth - 1, so the copy succeeds.
    EXPECT_EQ(CopySubtree(tree, *top, roomForTwo), nullptr);
    EXPECT_EQ(roomForTwo->GetChildCount(), children);
    EXPECT_NE(CopySubtree(tree, *top, roomForTwo->GetParent()), nullptr);

    int count = 0;
    tree.ForEachItem([&](CElementTreeItem&) { ++count; });
    // The chain, plus beside, plus the three copied items.
    EXPECT_EQ(count, kMaxElementDepth + 1 + 3);
    EXPECT_TRUE(CElementTree::HasAncestorNamed(parent, "e"));
    // Deleting middle drops the chain from depth kMaxElementDepth / 2 down, and with it beside and
    // the copied branch, which both hang below middle; depths 0 to kMaxElementDepth / 2 - 1
    // remain.
    EXPECT_TRUE(tree.DeleteItem(middle));
    count = 0;
    tree.ForEachItem([&](CElementTreeItem&) { ++count; });
    EXPECT_EQ(count, kMaxElementDepth / 2);
    tree.Clear();
    EXPECT_TRUE(tree.IsEmpty());
}

namespace {

// Writes down every notice as one line, and checks that each "before" is
// followed by its "after" with nothing else in between.
class RecordingListener final : public IElementTreeListener {
public:
    // Registers on construction. Each notice becomes one line: "+" insert, "-" remove, ">" move,
    // "~" change, with a trailing '?' marking the before-notice, followed by the parent name and
    // row.
    explicit RecordingListener(CElementTree& tree) : m_tree(&tree) { tree.AddListener(this); }
    // Unregisters only while the tree is alive: TreeDestroyed clears m_tree, so a listener that
    // outlives its tree never calls into it.
    ~RecordingListener() override
    {
        if (m_tree)
            m_tree->RemoveListener(this);
    }
    void ItemAboutToBeInserted(const CElementTreeItem* parent, int row) override { note("+?", parent, row); }
    void ItemInserted(const CElementTreeItem* parent, int row) override { note("+", parent, row); }
    void ItemAboutToBeRemoved(const CElementTreeItem* parent, int row) override { note("-?", parent, row); }
    void ItemRemoved(const CElementTreeItem* parent, int row) override { note("-", parent, row); }
    void ItemAboutToMove(const CElementTreeItem* from, int fromRow, const CElementTreeItem* to, int toRow) override
    {
        // A move is recorded as one before-line naming the old parent and row, then the new parent
        // and row; the after-notice carries no data.
        notes.push_back(">? " + name(from) + ":" + std::to_string(fromRow) + " " + name(to) + ":" +
                        std::to_string(toRow));
    }
    void ItemMoved() override { notes.push_back(">"); }
    void ItemChanged(const CElementTreeItem& item) override { notes.push_back("~ " + item.GetNode().GetName()); }
    void TreeAboutToReset() override { notes.push_back("reset?"); }
    void TreeReset() override { notes.push_back("reset"); }
    void TreeDestroyed(CElementTree&) override
    {
        notes.push_back("gone");
        m_tree = nullptr;
    }

    std::vector<std::string> notes;

private:
    // Top-level rows have no parent item and are printed as "(top)".
    static std::string name(const CElementTreeItem* item) { return item ? item->GetNode().GetName() : "(top)"; }
    void note(const char* what, const CElementTreeItem* parent, int row)
    {
        notes.push_back(std::string(what) + " " + name(parent) + ":" + std::to_string(row));
    }
    CElementTree* m_tree;
};

// Child names in row order, for comparing sibling order.
std::vector<std::string> ChildNames(const CElementTreeItem* parent)
{
    std::vector<std::string> names;
    for (const auto& child : parent->GetChildren())
        names.push_back(child->GetNode().GetName());
    return names;
}

// Checks the row invariant that moves must keep: each top item's row is its index among the top
// items, and each child's row and parent match its place under that parent.
void ExpectRowsMatch(const CElementTree& tree)
{
    int top = 0;
    for (const auto& root : tree.GetRootItems())
        EXPECT_EQ(root->GetRow(), top++);
    tree.ForEachItem([](CElementTreeItem& item) {
        for (int i = 0; i < item.GetChildCount(); ++i) {
            EXPECT_EQ(item.GetChild(i)->GetRow(), i);
            EXPECT_EQ(item.GetChild(i)->GetParent(), &item);
        }
    });
}

} // namespace

TEST_F(OrdersTree, EveryChangeIsToldBeforeAndAfter)
{
    RecordingListener listener(tree);
    // extra goes in behind order and note, so both its before-notice and its after-notice give row
    // 2.
    CElementTreeItem* extra = tree.InsertElement(CElementNode("extra"), orders);
    // A rename produces one change notice carrying the new name.
    EXPECT_TRUE(tree.SetItemName(extra, "more"));
    // Deleting order sends one remove pair for the whole branch, with nothing separate for item
    // under it, and extra moves up to row 1.
    EXPECT_TRUE(tree.DeleteItem(order));
    EXPECT_EQ(extra->GetRow(), 1);
    // DeleteChildren removes from the last row back, 1 then 0, so each reported row is still valid
    // when it is reported.
    tree.DeleteChildren(orders);
    EXPECT_EQ(orders->GetChildCount(), 0);
    const std::vector<std::string> expected{"+? orders:2", "+ orders:2", "~ more",      "-? orders:0",
                                            "- orders:0",  "-? orders:1", "- orders:1", "-? orders:0",
                                            "- orders:0"};
    EXPECT_EQ(listener.notes, expected);

    // A bulk change tells only of the whole, nested or not.
    listener.notes.clear();
    {
        // Neither Clear nor the insert produces a notice of its own; ending the scope yields the
        // single reset pair checked below.
        const CElementTree::BulkChange outer(tree);
        tree.Clear();
        tree.InsertElement(CElementNode("fresh"), nullptr);
    }
    EXPECT_EQ(listener.notes, (std::vector<std::string>{"reset?", "reset"}));
    listener.notes.clear();
    // Without a BulkChange, Clear still reports itself as a reset pair.
    tree.Clear();
    EXPECT_EQ(listener.notes, (std::vector<std::string>{"reset?", "reset"}));

    // Refused changes tell nothing.
    listener.notes.clear();
    CElementTree other;
    CElementTreeItem* stranger = other.InsertElement(CElementNode("x"), nullptr);
    // Each refusal returns false or null without sending any notice.
    EXPECT_FALSE(tree.SetItemName(stranger, "y"));
    EXPECT_FALSE(tree.DeleteItem(stranger));
    EXPECT_EQ(tree.InsertElement(CElementNode("z"), stranger), nullptr);
    EXPECT_TRUE(listener.notes.empty());
}

TEST(ElementTree, ADestroyedTreeLetsItsListenersGo)
{
    auto tree = std::make_unique<CElementTree>();
    tree->InsertElement(CElementNode("a"), nullptr);
    RecordingListener listener(*tree);
    // Destroying a non-empty tree first reports a reset and then TreeDestroyed, which clears the
    // listener's tree pointer so its destructor skips RemoveListener.
    tree.reset();
    EXPECT_EQ(listener.notes, (std::vector<std::string>{"reset?", "reset", "gone"}));
}

namespace {

// root: a b c d, and x under a (with its own child x1).
class SiblingTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        // root gets a, b, c, d in rows 0 to 3, and x sits under a with its own child x1, so moving
        // x carries a whole branch.
        root = tree.InsertElement(CElementNode("root"), nullptr);
        for (const char* name : {"a", "b", "c", "d"})
            items.push_back(tree.InsertElement(CElementNode(name), root));
        x = tree.InsertElement(CElementNode("x"), items[0]);
        tree.InsertElement(CElementNode("x1"), x);
    }
    CElementTree tree;
    CElementTreeItem* root = nullptr;
    std::vector<CElementTreeItem*> items;
    CElementTreeItem* x = nullptr;
};

} // namespace

TEST_F(SiblingTree, MoveItemAfterPlacesTheBranchBehindTheTarget)
{
    struct Case {
        const char* what;
        int item;
        int target;
        std::vector<std::string> order;
        const char* notice;
    };
    // Each notice gives the item's row before the move and its row after it: a leaves row 0 for
    // row 3, d leaves row 3 for row 1, and b, already behind a, stays at row 1.
    const Case cases[] = {
        {"down to the last sibling", 0, 3, {"b", "c", "d", "a"}, ">? root:0 root:3"},
        {"up", 3, 0, {"a", "d", "b", "c"}, ">? root:3 root:1"},
        {"onto its own place", 1, 0, {"a", "b", "c", "d"}, ">? root:1 root:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rebuilds a fresh tree for each case because the previous case reordered it; the listener
        // is attached afterwards, so the rebuild is not recorded.
        tree.Clear();
        items.clear();
        SetUp();
        RecordingListener listener(tree);
        CElementTreeItem* moved = tree.MoveItemAfter(items[static_cast<std::size_t>(c.item)],
                                                     items[static_cast<std::size_t>(c.target)]);
        // MoveItemAfter returns the same item it moved, not a new one.
        EXPECT_EQ(moved, items[static_cast<std::size_t>(c.item)]);
        EXPECT_EQ(ChildNames(root), c.order);
        EXPECT_EQ(listener.notes, (std::vector<std::string>{c.notice, ">"}));
        // Sort keys as the siblings were numbered: even, the moved one odd behind its target.
        EXPECT_EQ(moved->GetNode().GetSortKey(), items[static_cast<std::size_t>(c.target)]->GetNode().GetSortKey() + 1);
        ExpectRowsMatch(tree);
    }
}

TEST_F(SiblingTree, MoveItemAfterTakesTheBranchToAnotherParent)
{
    RecordingListener listener(tree);
    // x (with x1) from under a to behind c.
    CElementTreeItem* moved = tree.MoveItemAfter(x, items[2]);
    // x stays the same item: its branch comes along, its node still points back at it, and a is
    // left with no children.
    ASSERT_EQ(moved, x);
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"a", "b", "c", "x", "d"}));
    EXPECT_EQ(items[0]->GetChildCount(), 0);
    EXPECT_EQ(x->GetParent(), root);
    EXPECT_EQ(ChildNames(x), std::vector<std::string>{"x1"});
    EXPECT_EQ(x->GetNode().GetTreeItem(), x);
    // x leaves row 0 under a and ends at row 3 under root, between c and d.
    EXPECT_EQ(listener.notes, (std::vector<std::string>{">? a:0 root:3", ">"}));
    ExpectRowsMatch(tree);

    // Refused: into its own branch, onto itself, items of another tree.
    listener.notes.clear();
    // Moving behind its own child or behind itself, moving root behind one of its descendants, and
    // using an item from another tree on either side are all refused with null, no notice and no
    // change of order.
    EXPECT_EQ(tree.MoveItemAfter(x, x->GetChild(0)), nullptr);
    EXPECT_EQ(tree.MoveItemAfter(x, x), nullptr);
    EXPECT_EQ(tree.MoveItemAfter(root, x), nullptr);
    CElementTree other;
    CElementTreeItem* stranger = other.InsertElement(CElementNode("s"), nullptr);
    EXPECT_EQ(tree.MoveItemAfter(x, stranger), nullptr);
    EXPECT_EQ(tree.MoveItemAfter(stranger, x), nullptr);
    EXPECT_TRUE(listener.notes.empty());
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"a", "b", "c", "x", "d"}));
}

TEST(ElementTree, AMoveNeverNestsPastTheLimit)
{
    // A chain as deep as a tree goes and, beside its top, a branch of two levels.
    CElementTree tree;
    CElementTreeItem* root = tree.InsertElement(CElementNode("root"), nullptr);
    CElementTreeItem* deep = root;
    // root plus the loop makes kMaxElementDepth items, so deep sits at the last allowed depth.
    for (int i = 1; i < kMaxElementDepth; ++i)
        deep = tree.InsertElement(CElementNode("e"), deep);
    ASSERT_EQ(deep->GetDepth(), kMaxElementDepth - 1);
    CElementTreeItem* branch = tree.InsertElement(CElementNode("b"), root);
    tree.InsertElement(CElementNode("b1"), branch);
    CElementTreeItem* leaf = tree.InsertElement(CElementNode("leaf"), root);

    // Behind deep, b's child would nest one level too deep.
    EXPECT_EQ(tree.MoveItemAfter(branch, deep), nullptr);
    EXPECT_EQ(branch->GetParent(), root);
    // A single item fits there.
    EXPECT_EQ(tree.MoveItemAfter(leaf, deep), leaf);
    // The moved item takes its target's depth, here kMaxElementDepth - 1.
    EXPECT_EQ(leaf->GetDepth(), kMaxElementDepth - 1);
}

TEST_F(OrdersTree, AssignNodeKeepsTheItemAndTells)
{
    RecordingListener listener(tree);
    CElementNode edited = MappedNode("renamed", 2, "Amount");
    // AssignNode replaces the node's content in place: the item keeps its place, the node's back
    // pointer is set to order, the image follows the new datum, and one change notice carries the
    // new name.
    EXPECT_TRUE(tree.AssignNode(order, edited));
    EXPECT_EQ(order->GetNode().GetName(), "renamed");
    EXPECT_EQ(order->GetNode().GetTreeItem(), order);
    EXPECT_EQ(order->GetImage(), 2);
    EXPECT_EQ(listener.notes, std::vector<std::string>{"~ renamed"});
}
