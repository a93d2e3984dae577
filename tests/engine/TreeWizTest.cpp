/*
 * Tests how CTreeWiz works out parent and child relations between report templates from the lines
 * of a report, and how it places templates in a template tree. MemoryPages serves pages built from
 * a list of strings through IReportPages and counts every page load. ModelTree implements
 * ITemplateTree over a flat node vector. The fixture holds the CLevelArray that the wizard reads
 * and updates. Some wizard calls leave state that later calls use: FindParentLevel records the
 * first positions that InsertLevelItem relies on.
 */
#include "engine/LevelArray.h"
#include "engine/PlPage.h"
#include "engine/TreeWiz.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

// Pages held in memory, split at "\f" entries.
class MemoryPages : public IReportPages {
public:
    // There is always at least one page, so an empty list gives a single page with no lines. Each
    // "\f" opens a new page. For example, {"HDR a", "DET 1", "\f", "HDR c"} gives two pages, with
    // two lines and one line.
    explicit MemoryPages(const std::vector<std::string>& lines)
    {
        m_pages.push_back(std::make_unique<PlPage>());
        for (const auto& text : lines) {
            if (text == "\f") {
                m_pages.push_back(std::make_unique<PlPage>());
                continue;
            }
            PlPage& page = *m_pages.back();
            // Each text goes to the line index one past the current count, and then the count is
            // raised to cover it.
            page.GetLines().GetLine(page.GetLineCount() + 1).SetText(text);
            page.SetLineCount(page.GetLineCount() + 1);
        }
        for (size_t i = 0; i < m_pages.size(); ++i)
            m_pages[i]->SetPageNumber(static_cast<int>(i) + 1);
    }
    int GetPageCount() override { return static_cast<int>(m_pages.size()); }
    // Page numbers outside 1..count give nullptr. Every call bumps loads, failed ones included, so
    // a test can tell how many pages a scan actually read.
    const PlPage* LoadPage(int page) override
    {
        ++loads;
        return page >= 1 && page <= GetPageCount() ? m_pages[static_cast<size_t>(page - 1)].get() : nullptr;
    }
    int loads = 0;

private:
    std::vector<std::unique_ptr<PlPage>> m_pages;
};

// A template tree as plain data; items are 1-based indexes into the node list.
class ModelTree : public ITemplateTree {
public:
    // The item is the vector size after the push, so the first node is item 1. Item 0
    // (kNoTreeItem) stands for the root list. Children(parent) is called only after the push, so
    // the vector growing cannot leave that reference dangling.
    TreeItem Add(int level, TreeItem parent = kNoTreeItem)
    {
        m_nodes.push_back({level, parent, {}, true});
        const TreeItem item = m_nodes.size();
        Children(parent).push_back(item);
        return item;
    }
    TreeItem GetRootItem() const override { return m_roots.empty() ? kNoTreeItem : m_roots.front(); }
    TreeItem GetParentItem(TreeItem item) const override { return Node(item).parent; }
    TreeItem GetChildItem(TreeItem item) const override
    {
        const auto& children = Node(item).children;
        return children.empty() ? kNoTreeItem : children.front();
    }
    // An item missing from its parent's child list, as after DeleteItem, has no next sibling.
    TreeItem GetNextSiblingItem(TreeItem item) const override
    {
        const auto& siblings = Children(Node(item).parent);
        const auto at = std::find(siblings.begin(), siblings.end(), item);
        return at == siblings.end() || at + 1 == siblings.end() ? kNoTreeItem : *(at + 1);
    }
    // The no-item value gives -1 instead of indexing m_nodes at -1.
    int GetItemData(TreeItem item) const override { return item ? Node(item).level : -1; }
    // Depth-first, pre-order: each item is tested before its subtree, then its later siblings are
    // tried, and the first match in that order wins.
    TreeItem FindItemByData(TreeItem start, int level) const override
    {
        for (TreeItem item = start; item != kNoTreeItem; item = GetNextSiblingItem(item)) {
            if (Node(item).level == level)
                return item;
            if (const TreeItem child = GetChildItem(item)) {
                if (const TreeItem found = FindItemByData(child, level))
                    return found;
            }
        }
        return kNoTreeItem;
    }
    TreeItem CopyBranch(TreeItem item, TreeItem newParent) override
    {
        const TreeItem copy = Add(Node(item).level, newParent);
        // The child list is copied because the recursive Add calls push into m_nodes, which may
        // reallocate and leave a reference into Node(item) dangling.
        const auto children = Node(item).children;
        for (TreeItem child : children)
            CopyBranch(child, copy);
        return copy;
    }
    TreeItem MoveTemplate(TreeItem item, TreeItem after) override
    {
        // A move under a different parent goes through copy and delete. The returned item is then
        // the new copy, and the old number stays behind as a dead node.
        if (after != kNoTreeItem && Node(after).parent != Node(item).parent) {
            const TreeItem copy = CopyBranch(item, Node(after).parent);
            DeleteItem(item);
            item = copy;
        }
        auto& siblings = Children(Node(item).parent);
        siblings.erase(std::find(siblings.begin(), siblings.end(), item));
        // With an "after" item, the item is inserted right behind it. Without one, it goes to the
        // front of its own parent's list.
        const auto at = after ? std::find(siblings.begin(), siblings.end(), after) + 1 : siblings.begin();
        siblings.insert(at, item);
        return item;
    }
    // The node stays in m_nodes so that other item numbers keep their meaning. Only its parent's
    // list forgets it.
    void DeleteItem(TreeItem item) override
    {
        auto& siblings = Children(Node(item).parent);
        siblings.erase(std::find(siblings.begin(), siblings.end(), item));
        Node(item).alive = false;
    }
    // "1(2 3) 4": levels depth first with children in brackets.
    std::string Describe(TreeItem first = kNoTreeItem) const
    {
        std::string out;
        // With no item given, the roots are listed. The output shows template levels, not item
        // numbers.
        const auto& items = first ? Node(first).children : m_roots;
        for (TreeItem item : items) {
            out += (out.empty() ? "" : " ") + std::to_string(Node(item).level);
            if (!Node(item).children.empty())
                out += "(" + Describe(item) + ")";
        }
        return out;
    }

private:
    struct NodeData {
        int level;
        TreeItem parent;
        std::vector<TreeItem> children;
        bool alive;
    };
    NodeData& Node(TreeItem item) { return m_nodes[item - 1]; }
    const NodeData& Node(TreeItem item) const { return m_nodes[item - 1]; }
    // A parent of kNoTreeItem maps to the root list.
    std::vector<TreeItem>& Children(TreeItem parent) { return parent ? Node(parent).children : m_roots; }
    const std::vector<TreeItem>& Children(TreeItem parent) const
    {
        return parent ? Node(parent).children : m_roots;
    }

    std::vector<NodeData> m_nodes;
    std::vector<TreeItem> m_roots;
};

// Define gives a template a trap mask and one line, which is enough for the wizard to match it
// against single report lines.
class TreeWizTest : public testing::Test {
protected:
    void Define(int level, const std::string& mask)
    {
        levels[level].SetMask(mask);
        levels[level].SetNoOfLines(1);
    }
    CLevelArray levels;
};

} // namespace

// Across the page break, every HDR is followed by exactly one DET. First positions count lines
// across pages from 0. Level 3 is never defined, so it has no first position.
TEST_F(TreeWizTest, OneDetailPerHeaderIsOneToOne)
{
    Define(1, "HDR");
    Define(2, "DET");
    MemoryPages pages({"HDR a", "DET 1", "HDR b", "DET 2", "\f", "HDR c", "DET 3"});
    CTreeWiz wizard(pages, nullptr, levels);
    int relationship = -1, parent = -1;
    wizard.FindParentLevel(2, relationship, parent);
    EXPECT_EQ(parent, 1);
    EXPECT_EQ(relationship, kRelationOneToOne);
    EXPECT_EQ(wizard.GetFirstPosition(1), 0);
    EXPECT_EQ(wizard.GetFirstPosition(2), 1);
    EXPECT_EQ(wizard.GetFirstPosition(3), -1);
}

// HDR a has two DET lines under it, which makes the relation one-to-many. IsChildOf rejects both
// the reversed pair and a template paired with itself.
TEST_F(TreeWizTest, SeveralDetailsPerHeaderIsOneToMany)
{
    Define(1, "HDR");
    Define(2, "DET");
    MemoryPages pages({"HDR a", "DET 1", "DET 2", "HDR b", "DET 3", "\f", "HDR c", "DET 4", "DET 5"});
    CTreeWiz wizard(pages, nullptr, levels);
    int relationship = -1, parent = -1;
    wizard.FindParentLevel(2, relationship, parent);
    EXPECT_EQ(parent, 1);
    EXPECT_EQ(relationship, kRelationOneToMany);

    EXPECT_TRUE(wizard.IsChildOf(2, relationship, 1));
    EXPECT_EQ(relationship, kRelationOneToMany);
    EXPECT_FALSE(wizard.IsChildOf(1, relationship, 2));
    EXPECT_FALSE(wizard.IsChildOf(2, relationship, 2));
}

TEST_F(TreeWizTest, ScanFindsTemplatesInOrderOfFirstOccurrence)
{
    Define(1, "AAA");
    Define(2, "BBB");
    Define(3, "NNN");
    MemoryPages pages({"AAA", "NNN", "BBB", "NNN", "NNN", "AAA", "NNN", "BBB"});
    CTreeWiz wizard(pages, nullptr, levels);
    int next = -1, count = 0;
    EXPECT_FALSE(wizard.ScanForNextLevel(3, next, count, true));
    EXPECT_EQ(next, 1);
    EXPECT_EQ(count, 3);  // the NNN lines until AAA comes again
    next = -1;
    EXPECT_FALSE(wizard.ScanForNextLevel(3, next, count, false));
    EXPECT_EQ(next, -1);  // NNN comes before any template not seen yet
    // Counting for a known template goes on from the scan position.
    next = 2;
    EXPECT_FALSE(wizard.ScanForNextLevel(3, next, count, false));
    EXPECT_EQ(count, 4);  // from the NNN where the last scan stopped to the second BBB
    // Once the scan has passed the last line, it reports the end with a count of 0, and every
    // later call ends at once.
    EXPECT_TRUE(wizard.ScanForNextLevel(3, next, count, false));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(wizard.ScanForNextLevel(3, next, count, false));  // past the end at once
}

// Only level 1 is defined, and "x" matches nothing, so there is no parent candidate. The 7 passed
// in is overwritten with -1.
TEST_F(TreeWizTest, NoCandidateGivesNoParent)
{
    Define(1, "HDR");
    MemoryPages pages({"HDR", "x", "HDR"});
    CTreeWiz wizard(pages, nullptr, levels);
    int relationship = -1, parent = 7;
    wizard.FindParentLevel(1, relationship, parent);
    EXPECT_EQ(parent, -1);
    EXPECT_EQ(relationship, kRelationOneToMany);
}

// The report is a single empty page, so a template that never matches counts as being on the same
// line of every page.
TEST_F(TreeWizTest, EmptyReportEndsAtOnce)
{
    Define(1, "HDR");
    MemoryPages pages({});
    CTreeWiz wizard(pages, nullptr, levels);
    int relationship = -1, parent = -1;
    wizard.FindParentLevel(1, relationship, parent);
    EXPECT_EQ(parent, -1);
    EXPECT_TRUE(wizard.IsOnSameLineEveryPage(1));
}

TEST_F(TreeWizTest, SameLineEveryPage)
{
    Define(1, "HDR");
    Define(2, "TOT");
    MemoryPages pages({"x", "HDR", "TOT", "\f", "y", "HDR", "\f", "z", "HDR", "a", "TOT"});
    CTreeWiz wizard(pages, nullptr, levels);
    EXPECT_TRUE(wizard.IsOnSameLineEveryPage(1));
    EXPECT_FALSE(wizard.IsOnSameLineEveryPage(2));
    EXPECT_TRUE(wizard.IsOnSameLineEveryPage(5));  // never matches
    MemoryPages twice({"x", "x", "x", "x", "HDR", "HDR"});
    CTreeWiz second(twice, nullptr, levels);
    EXPECT_FALSE(second.IsOnSameLineEveryPage(1));
}

// HDR sits on the first line of every page except one, where it moves down a line. That page comes
// after the fiftieth, and the check never reads it: the result is true with exactly 50 loads.
TEST_F(TreeWizTest, SameLineStopsAfterFiftyMatches)
{
    Define(1, "HDR");
    std::vector<std::string> lines;
    for (int page = 0; page < 60; ++page) {
        if (page > 0)
            lines.push_back("\f");
        lines.push_back(page == 55 ? "moved" : "HDR");
        lines.push_back(page == 55 ? "HDR" : "x");
    }
    MemoryPages pages(lines);
    CTreeWiz wizard(pages, nullptr, levels);
    EXPECT_TRUE(wizard.IsOnSameLineEveryPage(1));
    EXPECT_EQ(pages.loads, 50);
}

// The tree starts with the levels 2, 3, 1 side by side. Inserting HDR leaves that order, and
// adopting then moves DET under HDR and writes the relation into DET's record. END gets no parent.
TEST_F(TreeWizTest, NewTemplateAdoptsItsChildrenInTheTree)
{
    Define(1, "HDR");
    Define(2, "DET");
    Define(3, "END");
    // END stands before every HDR: it is no child of HDR.
    MemoryPages pages({"END", "HDR a", "DET 1", "HDR b", "DET 2"});
    ModelTree tree;
    const TreeItem det = tree.Add(2);
    tree.Add(3);
    TreeItem hdr = tree.Add(1);
    CTreeWiz wizard(pages, &tree, levels);
    int relationship = -1, parent = -1;
    wizard.FindParentLevel(1, relationship, parent);
    EXPECT_EQ(parent, 3);
    wizard.InsertLevelItem(1, hdr);
    EXPECT_EQ(tree.Describe(), "2 3 1");
    wizard.AdoptChildLevels(1);
    EXPECT_EQ(tree.Describe(), "3 1(2)");
    EXPECT_EQ(levels[2].GetParent(), 1);
    EXPECT_EQ(levels[2].GetRelationship(), kRelationOneToOne);
    EXPECT_EQ(levels[2].GetDirection(), kDirectionDown);
    EXPECT_EQ(levels[3].GetParent(), -1);
    (void)det;
}

// A sibling whose trap matches no line of this report gives no evidence of a
// relation: it keeps its place, while the one the report shows is adopted.
TEST_F(TreeWizTest, ATemplateTheReportNeverShowsIsNotAdopted)
{
    Define(1, "HDR");
    Define(2, "DET");
    Define(4, "BIG");
    MemoryPages pages({"HDR a", "DET 1", "HDR b", "DET 2", "\f", "HDR c", "DET 3"});
    ModelTree tree;
    tree.Add(2);
    tree.Add(4);
    tree.Add(1);
    CTreeWiz wizard(pages, &tree, levels);
    int relationship = -1;
    EXPECT_FALSE(wizard.IsChildOf(4, relationship, 1));
    wizard.AdoptChildLevels(1);
    EXPECT_EQ(tree.Describe(), "4 1(2)");
    EXPECT_EQ(levels[4].GetParent(), -1);
    EXPECT_EQ(levels[4].GetDirection(), -1);
    EXPECT_EQ(levels[2].GetParent(), 1);
}

// The first positions are HDR 0, DET 1 and END 2, so DET is placed after HDR, the sibling seen
// just before it.
TEST_F(TreeWizTest, NewTemplateGoesAfterTheSiblingSeenBeforeIt)
{
    Define(1, "HDR");
    Define(2, "DET");
    Define(3, "END");
    MemoryPages pages({"HDR a", "DET 1", "END"});
    ModelTree tree;
    tree.Add(3);
    tree.Add(1);
    TreeItem det = tree.Add(2);
    CTreeWiz wizard(pages, &tree, levels);
    int relationship = -1, parent = -1;
    wizard.FindParentLevel(3, relationship, parent);  // fills the first positions
    wizard.InsertLevelItem(2, det);
    EXPECT_EQ(tree.Describe(), "3 1 2");
    EXPECT_EQ(tree.GetItemData(det), 2);

    // A template without a sibling seen before it goes first.
    TreeItem hdr = tree.FindItemByData(tree.GetRootItem(), 1);
    wizard.InsertLevelItem(1, hdr);
    EXPECT_EQ(tree.Describe(), "1 3 2");
}

// A record that already has a parent is passed over unless it is one-to-many with direction 1.
// Only the last setting lets IsChildOf accept it.
TEST_F(TreeWizTest, SettledChildrenAreNotAdopted)
{
    Define(1, "HDR");
    Define(2, "DET");
    levels[2].SetParent(0);
    levels[2].SetRelationship(kRelationOneToOne);
    MemoryPages pages({"HDR a", "DET 1", "HDR b", "DET 2"});
    CTreeWiz wizard(pages, nullptr, levels);
    int relationship = -1;
    EXPECT_FALSE(wizard.IsChildOf(2, relationship, 1));
    levels[2].SetRelationship(kRelationOneToMany);
    levels[2].SetDirection(0);
    EXPECT_FALSE(wizard.IsChildOf(2, relationship, 1));
    levels[2].SetDirection(1);
    EXPECT_TRUE(wizard.IsChildOf(2, relationship, 1));
}

// Hanging 2 under 1 would close a loop with the existing link from 1 to 2. So although IsChildOf
// accepts the pair, AdoptChildLevels leaves both the tree and level 2's record untouched.
TEST_F(TreeWizTest, ATemplateIsNotAdoptedByItsOwnDescendant)
{
    Define(1, "HDR");
    Define(2, "DET");
    // The records already hang 1 from 2, though the tree shows them side by side.
    ASSERT_TRUE(levels[1].SetParent(2));
    MemoryPages pages({"HDR a", "DET 1", "HDR b", "DET 2"});
    ModelTree tree;
    tree.Add(2);
    tree.Add(1);
    CTreeWiz wizard(pages, &tree, levels);
    int relationship = -1;
    ASSERT_TRUE(wizard.IsChildOf(2, relationship, 1));
    wizard.AdoptChildLevels(1);
    EXPECT_EQ(levels[2].GetParent(), -1);
    EXPECT_EQ(levels[2].GetRelationship(), -1);
    EXPECT_EQ(levels[2].GetDirection(), -1);
    EXPECT_EQ(tree.Describe(), "2 1");
    EXPECT_EQ(levels.GetAncestors(1), std::vector<int>{2});
}
