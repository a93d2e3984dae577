// Dragging an item of a tree view with real mouse events: the indicator
// behind the item under the cursor, the move on release, refusals with a beep,
// Escape, and items that cannot be picked up.

#include "dialogbase/TreeDrag.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include <optional>
#include <utility>

using namespace tarnwick;

namespace {

// R -> A, B (-> B1), C: everything but R may move, nothing lands after R or
// inside its own branch.
class TreeDragTest : public ::testing::Test {
protected:
    TreeDragTest()
    {
        root = new QStandardItem("R");
        model.appendRow(root);
        for (const char* name : {"A", "B", "C"})
            root->appendRow(new QStandardItem(name));
        root->child(1)->appendRow(new QStandardItem("B1"));
        view.setModel(&model);
        view.setHeaderHidden(true);
        view.expandAll();
        view.resize(300, 300);
        view.show();
        TreeDragRules rules;
        rules.canDrag = [](const QModelIndex& item) { return item.parent().isValid(); };
        rules.canDropAfter = [](const QModelIndex& dragged, const QModelIndex& target) {
            for (QModelIndex up = target; up.isValid(); up = up.parent())
                if (up == dragged)
                    return false;
            return target.parent().isValid();
        };
        rules.moveAfter = [this](const QModelIndex& dragged, const QModelIndex& target) {
            moved = std::make_pair(dragged.data().toString(), target.data().toString());
            // The owner's move: the row goes behind the target under the target's parent.
            QStandardItem* from = model.itemFromIndex(dragged.parent());
            QStandardItem* to = model.itemFromIndex(target.parent());
            const int targetRow = target.row();
            const QList<QStandardItem*> row = from->takeRow(dragged.row());
            to->insertRow(from == to && dragged.row() < targetRow ? targetRow : targetRow + 1, row);
        };
        drag = new CTreeDrag(&view, rules);
        drag->SetBeep([this] { ++beeps; });
    }
    ~TreeDragTest() override
    {
        // QTest keeps the buttons it pressed: none stays down for the next test.
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, QPoint(1, 1));
    }

    QModelIndex Find(const char* name) const
    {
        const auto found = model.findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? QModelIndex() : found.front()->index();
    }
    QPoint At(const char* name) const { return view.visualRect(Find(name)).center(); }
    // Presses on from, moves in steps to to (the button held) and stays there.
    void DragTo(const char* from, const char* to)
    {
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, At(from));
        const QPoint start = At(from);
        const QPoint end = At(to);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(view.viewport(), start + (end - start) * step / 4 + QPoint(0, step == 4 ? 0 : 1));
        QTest::mouseMove(view.viewport(), end);
    }
    QStringList ChildrenOf(const QModelIndex& parent) const
    {
        QStringList names;
        for (int row = 0; row < model.rowCount(parent); ++row)
            names << model.index(row, 0, parent).data().toString();
        return names;
    }

    QStandardItemModel model;
    QStandardItem* root = nullptr;
    QTreeView view;
    CTreeDrag* drag = nullptr; // owned by the view
    std::optional<std::pair<QString, QString>> moved;
    int beeps = 0;
};

} // namespace

TEST_F(TreeDragTest, TheIndicatorFollowsTheCursorAndTheReleaseMovesTheItemBehindTheTarget)
{
    DragTo("A", "C");
    ASSERT_TRUE(drag->IsDragging());
    EXPECT_EQ(drag->DraggedIndex(), Find("A"));
    EXPECT_EQ(drag->DropTarget(), Find("C"));
    EXPECT_EQ(view.currentIndex(), Find("A")) << "the dragged item is the selected one";
    const QRect line = drag->IndicatorRect();
    EXPECT_EQ(line.top(), view.visualRect(Find("C")).bottom()) << "the indicator stands under the target";
    EXPECT_EQ(line.height(), 0);
    QTest::mouseMove(view.viewport(), At("B1"));
    EXPECT_EQ(drag->DropTarget(), Find("B1"));
    EXPECT_EQ(drag->IndicatorRect().top(), view.visualRect(Find("B1")).bottom());
    QTest::mouseMove(view.viewport(), At("C"));

    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, At("C"));
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(*moved, std::make_pair(QString("A"), QString("C")));
    EXPECT_EQ(ChildrenOf(root->index()), QStringList({"B", "C", "A"}));
    EXPECT_EQ(beeps, 0);
    EXPECT_FALSE(drag->IsDragging());
    EXPECT_TRUE(drag->IndicatorRect().isNull()) << "the indicator goes with the drag";
}

TEST_F(TreeDragTest, RefusedPlacesBeepAndMoveNothing)
{
    struct Case {
        const char* dragged;
        const char* target;
        int beeps;
    };
    const Case cases[] = {
        {"B", "B1", 1}, // into its own branch
        {"A", "R", 1},  // after the root
        {"C", "C", 0},  // back onto itself: no move, no sound
    };
    for (const Case& c : cases) {
        beeps = 0;
        moved.reset();
        if (std::string(c.dragged) == c.target) {
            QTest::mousePress(view.viewport(), Qt::LeftButton, {}, At(c.dragged));
            QTest::mouseMove(view.viewport(), At("A"));
            QTest::mouseMove(view.viewport(), At(c.target));
        } else {
            DragTo(c.dragged, c.target);
        }
        ASSERT_TRUE(drag->IsDragging()) << c.dragged;
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, At(c.target));
        EXPECT_EQ(beeps, c.beeps) << c.dragged << " onto " << c.target;
        EXPECT_FALSE(moved.has_value()) << c.dragged;
        EXPECT_EQ(ChildrenOf(root->index()), QStringList({"A", "B", "C"}));
        EXPECT_FALSE(drag->IsDragging());
    }
}

TEST_F(TreeDragTest, EscapeDropsTheDragAndSelectsTheDraggedItemAgain)
{
    view.setFocus();
    DragTo("A", "C");
    ASSERT_TRUE(drag->IsDragging());
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_FALSE(drag->IsDragging());
    EXPECT_TRUE(drag->IndicatorRect().isNull());
    EXPECT_EQ(view.currentIndex(), Find("A"));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, At("C"));
    EXPECT_FALSE(moved.has_value());
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(ChildrenOf(root->index()), QStringList({"A", "B", "C"}));
}

TEST_F(TreeDragTest, ItemsThatCannotMoveAndShortMovesStayPlainClicks)
{
    DragTo("R", "C");
    EXPECT_FALSE(drag->IsDragging()) << "the root is never picked up";
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, At("C"));
    EXPECT_FALSE(moved.has_value());

    // A move shorter than the start distance is still a click on the item.
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, At("B"));
    QTest::mouseMove(view.viewport(), At("B") + QPoint(1, 0));
    EXPECT_FALSE(drag->IsDragging());
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, At("B") + QPoint(1, 0));
    EXPECT_EQ(view.currentIndex(), Find("B"));
    EXPECT_FALSE(moved.has_value());
    EXPECT_EQ(beeps, 0);
}
