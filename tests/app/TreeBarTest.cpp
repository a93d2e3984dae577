// The tree bar and the trees' shared searches and expansion.

#include "app/ProgramSettings.h"
#include "app/TemplateTreeCtrl.h"
#include "app/TreeBar.h"
#include "app/TreeCtrlEx.h"
#include "core/SettingsKeys.h"
#include "outputui/ElementTreeCtrl.h"

#include <gtest/gtest.h>

#include <QMainWindow>

using namespace tarnwick;

namespace {

// root(-1) -> a(1) -> b(2) -> c(3); root -> d(4)
struct TreeFixture : ::testing::Test {
    // Builds root(-1) with children a and d, and the chain a, b, c below a; each item holds its
    // number as item data.
    TreeFixture()
    {
        root = add(nullptr, "root", -1);
        a = add(root, "a", 1);
        b = add(a, "b", 2);
        c = add(b, "c", 3);
        d = add(root, "d", 4);
    }
    QTreeWidgetItem* add(QTreeWidgetItem* parent, const char* text, int data)
    {
        // The tree owns each item once it is added as a top-level item or as a child, so this new
        // needs no delete.
        auto* item = new QTreeWidgetItem({text});
        CTreeCtrlEx::SetItemData(item, data);
        if (parent)
            parent->addChild(item);
        else
            tree.addTopLevelItem(item);
        return item;
    }
    CTreeCtrlEx tree;
    QTreeWidgetItem *root, *a, *b, *c, *d;
};

} // namespace

// The static form looks at the given item and its descendants only, and gives null for a null
// start; the member form searches the whole tree.
TEST_F(TreeFixture, FindItemByDataSearchesTheBranchOnly)
{
    EXPECT_EQ(tree.FindItemByData(3), c);
    EXPECT_EQ(tree.FindItemByData(-1), root);
    EXPECT_EQ(CTreeCtrlEx::FindItemByData(c, 3), c);
    EXPECT_EQ(CTreeCtrlEx::FindItemByData(c, 4), nullptr); // not its siblings or cousins
    EXPECT_EQ(CTreeCtrlEx::FindItemByData(a, 4), nullptr);
    EXPECT_EQ(CTreeCtrlEx::FindItemByData(nullptr, 1), nullptr);
    EXPECT_EQ(tree.FindItemByData(99), nullptr);
}

// The argument is the number of levels to expand: 0 expands nothing, 1 only root, and -1 every
// level.
TEST_F(TreeFixture, ExpandAllToADepth)
{
    tree.ExpandAll(0);
    EXPECT_FALSE(root->isExpanded());
    tree.ExpandAll(1);
    EXPECT_TRUE(root->isExpanded());
    EXPECT_FALSE(a->isExpanded());
    tree.ExpandAll(-1);
    EXPECT_TRUE(a->isExpanded());
    EXPECT_TRUE(b->isExpanded());
}

// IsInBranch(item, branch) holds when item is branch itself or one of its descendants.
TEST_F(TreeFixture, IsInBranch)
{
    EXPECT_TRUE(CTreeCtrlEx::IsInBranch(c, c));
    EXPECT_TRUE(CTreeCtrlEx::IsInBranch(c, root));
    EXPECT_FALSE(CTreeCtrlEx::IsInBranch(d, a));
    EXPECT_FALSE(CTreeCtrlEx::IsInBranch(a, c));
}

TEST(TreeBar, ModeChoosesTheTreeAndTheDockedSizeStaysPositive)
{
    // Written before the bar is built so the template tree takes this colour; removed at the end
    // so other tests see no saved colour.
    settings::writeText(keys::kColors, "TemplateTreeColor", "128,128,255");
    QMainWindow frame;
    frame.resize(900, 600);
    auto* bar = new CTreeBar(&frame);
    frame.addDockWidget(Qt::LeftDockWidgetArea, bar);
    // Shown so that isVisible reflects the chosen mode.
    frame.show();
    EXPECT_EQ(bar->objectName(), "32781");
    EXPECT_EQ(bar->TemplateTree()->objectName(), "176");
    EXPECT_EQ(bar->ElementTree()->objectName(), "175");
    EXPECT_EQ(bar->TemplateTree()->palette().color(QPalette::Base), QColor(128, 128, 255));
    EXPECT_EQ(bar->ElementTree()->palette().color(QPalette::Base), QColor(191, 255, 255));

    // At first the template tree is the visible one; mode 1 shows the element tree and hides the
    // template tree.
    EXPECT_EQ(bar->VisibleTree(), bar->TemplateTree());
    bar->SetMode(1);
    EXPECT_TRUE(bar->ElementTree()->isVisible());
    EXPECT_FALSE(bar->TemplateTree()->isVisible());
    // Mode 5 is not taken and the mode stays 1.
    bar->SetMode(5);
    EXPECT_EQ(bar->Mode(), 1);

    const QSize before = bar->DockedSize();
    // The deltas are added to the docked size, and a huge negative change stops at 1 by 1, so
    // neither side falls below one pixel.
    bar->AdjustDockedSize(40, 0);
    EXPECT_EQ(bar->DockedSize().width(), before.width() + 40);
    bar->AdjustDockedSize(-100000, -100000);
    EXPECT_EQ(bar->DockedSize(), QSize(1, 1));
    settings::remove(keys::kColors, "TemplateTreeColor");
}
