// The element tree control over the engine's output tree: the model follows
// every change of the tree, elements move by dragging with real mouse events,
// are renamed in place as XML names, send the window's commands, open their
// context menus, and nothing changes while the build engine is busy.

#include "ElementTreeTestSupport.h"

#include "core/Messages.h"
#include "core/Win1252.h"
#include "tests/support/DialogOverEditor.h"
#include "tests/support/OutsideCharacterSet.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QMenu>
#include <QTimer>

using namespace tarnwick;
using namespace elementtreetest;

namespace {

// orders -> [order -> [id, line, line -> [qty]], note(text)], deep
class ElementTreeCtrlTest : public ::testing::Test, public ShownTree {
protected:
    void SetUp() override
    {
        root = add(nullptr, "orders");
        order = add(root, "order");
        id = add(order, "id", true);
        line1 = add(order, "line");
        line2 = add(order, "line");
        qty = add(line2, "qty", true);
        note = add(root, "note", true);
        ctrl.ExpandAll(-1);
        QApplication::processEvents();
    }
    CElementTreeItem *root, *order, *id, *line1, *line2, *qty, *note;
};

} // namespace

TEST_F(ElementTreeCtrlTest, TheModelFollowsEveryChangeOfTheTree)
{
    QAbstractItemModelTester tester(ctrl.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    CElementTreeModel& model = *ctrl.Model();
    EXPECT_EQ(model.rowCount(), 1);
    const QModelIndex orderIndex = ctrl.IndexOf(order);
    EXPECT_EQ(orderIndex.data().toString(), "order");
    EXPECT_EQ(model.rowCount(orderIndex), 3);
    EXPECT_EQ(ctrl.IndexOf(id).data(CElementTreeModel::kImageRole).toInt(), 2);
    EXPECT_EQ(orderIndex.data(CElementTreeModel::kImageRole).toInt(), 0);
    EXPECT_EQ(model.parent(ctrl.IndexOf(qty)), ctrl.IndexOf(line2));

    // Selection and expansion survive the others' changes.
    ctrl.SelectItem(line2);
    const QPersistentModelIndex selected = ctrl.IndexOf(line2);
    add(order, "extra");
    tree.DeleteItem(line1);
    EXPECT_EQ(ctrl.SelectedItem(), line2);
    EXPECT_EQ(selected.row(), 1);
    tree.MoveItemAfter(line2, note);
    EXPECT_EQ(ctrl.SelectedItem(), line2);
    EXPECT_EQ(ctrl.IndexOf(line2).parent(), ctrl.IndexOf(root));
    EXPECT_EQ(ctrl.IndexOf(line2).row(), 2);
    tree.MoveItemAfter(line2, order); // onto its own place... behind order in the same parent
    EXPECT_EQ(ctrl.IndexOf(line2).row(), 1);
    tree.MoveItemAfter(line2, line2->GetParent()->GetChild(0)); // already there: no move
    tree.SetItemName(note, "remark");
    EXPECT_EQ(ctrl.IndexOf(note).data().toString(), "remark");
    {
        const CElementTree::BulkChange change(tree);
        tree.Clear();
        add(nullptr, "fresh");
    }
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.index(0, 0).data().toString(), "fresh");
    tree.Clear();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(ElementTreeCtrlTest, DraggingMovesTheBranchBehindTheTarget)
{
    // Onto a descendant, itself, the root: nothing moves (beeps for the first and last).
    drag(order, qty);
    drag(order, order);
    drag(line1, root);
    EXPECT_EQ(names(order), (std::vector<std::string>{"id", "line", "line"}));
    EXPECT_EQ(names(root), (std::vector<std::string>{"order", "note"}));
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(frame.changes, 0);

    // Onto the last sibling: to the end of the list.
    drag(id, line2);
    EXPECT_EQ(names(order), (std::vector<std::string>{"line", "line", "id"}));
    EXPECT_EQ(frame.changes, 1);
    EXPECT_EQ(ctrl.SelectedItem(), id);

    // Onto an element under another parent: the whole branch directly after it.
    drag(line2, order);
    EXPECT_EQ(names(root), (std::vector<std::string>{"order", "line", "note"}));
    EXPECT_EQ(line2->GetParent(), root);
    EXPECT_EQ(names(line2), std::vector<std::string>{"qty"});
    EXPECT_EQ(qty->GetNode().GetDatumCount(), 1);
    EXPECT_EQ(frame.changes, 2);
    EXPECT_EQ(beeps, 2);
}

TEST_F(ElementTreeCtrlTest, EscapeDropsTheDragAndABusyEngineRefusesIt)
{
    QWidget* viewport = ctrl.viewport();
    const QPoint start = at(id);
    const QPoint end = at(note);
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(viewport, start + (end - start) * step / 4);
    ASSERT_TRUE(ctrl.IsDragging());
    QTest::keyClick(&ctrl, Qt::Key_Escape);
    EXPECT_FALSE(ctrl.IsDragging());
    EXPECT_EQ(ctrl.SelectedItem(), id); // the dragged item is selected again
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, end);
    EXPECT_EQ(id->GetParent(), order);
    EXPECT_EQ(frame.changes, 0);

    // While a build reads the tree nothing is picked up, nor renamed.
    frame.engineIdle = false;
    drag(id, note);
    EXPECT_EQ(id->GetParent(), order);
    EXPECT_FALSE(ctrl.BeginRename(id));
    ctrl.SelectItem(id);
    QTest::keyClick(&ctrl, Qt::Key_F2);
    EXPECT_EQ(labelEditor(), nullptr);
    EXPECT_EQ(frame.changes, 0);
}

TEST_F(ElementTreeCtrlTest, ADropStartedBeforeABuildIsRefusedOnceTheBuildRuns)
{
    QWidget* viewport = ctrl.viewport();
    const QPoint start = at(id);
    const QPoint end = at(note);
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(viewport, start + (end - start) * step / 4);
    frame.engineIdle = false;
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, end);
    EXPECT_EQ(id->GetParent(), order);
    EXPECT_EQ(beeps, 1);
}

TEST_F(ElementTreeCtrlTest, RenamingInPlaceTakesTrimmedXmlNamesOnly)
{
    struct Case {
        QString typed;
        unsigned message; // 0: taken
        unsigned icon; // asked without one, a box shows the exclamation mark
        QString restartedWith;
        QString named; // the characters a refusal for the character set names
    };
    const Case cases[] = {
        {QStringLiteral("  item  "), 0, 0, {}, {}},
        {QStringLiteral("ns:item"), 0, 0, {}, {}},
        {QStringLiteral(" 9lives "), 1410, MB_ICONEXCLAMATION, QStringLiteral("9lives"), {}},
        {QStringLiteral("   "), 1217, MB_ICONSTOP, QStringLiteral(""), {}},
        {QStringLiteral("a:b:c"), 1410, MB_ICONEXCLAMATION, QStringLiteral("a:b:c"), {}},
        // No Windows-1252 byte for it: no name the program can write, and
        // the message says so, naming the characters.
        {QString::fromUtf8("na\xe2\x82\xacme\xe2\x98\x83"), 1294, MB_ICONSTOP,
         QString::fromUtf8("na\xe2\x82\xacme\xe2\x98\x83"), QString::fromUtf8("\xe2\x98\x83")},
        {QString::fromUtf8("\xd0\xb7\xd0\xb0\xd0\xba\xd0\xb0\xd0\xb7"), 1294, MB_ICONSTOP,
         QString::fromUtf8("\xd0\xb7\xd0\xb0\xd0\xba\xd0\xb0\xd0\xb7"),
         QString::fromUtf8("\xd0\xb7\xd0\xb0\xd0\xba")},
        // Greek letters make a valid XML name; only the character set stops them.
        {QString::fromUtf8(" \xce\xb1\xce\xb2\xce\xb3 "), 1294, MB_ICONSTOP,
         QString::fromUtf8("\xce\xb1\xce\xb2\xce\xb3"), QString::fromUtf8("\xce\xb1\xce\xb2\xce\xb3")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        tree.SetItemName(note, "note");
        const std::size_t shown = messages->boxes().size();
        ASSERT_TRUE(ctrl.BeginRename(note));
        QLineEdit* editor = labelEditor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), "note");
        editor->setText(c.typed);
        QTest::keyClick(editor, Qt::Key_Return);
        settle();
        if (c.message == 0) {
            EXPECT_EQ(messages->boxes().size(), shown);
            EXPECT_EQ(cp1252::toQString(note->GetNode().GetName()), c.typed.trimmed());
            EXPECT_EQ(ctrl.IndexOf(note).data().toString(), c.typed.trimmed());
            EXPECT_EQ(labelEditor(), nullptr);
            continue;
        }
        ASSERT_EQ(messages->boxes().size(), shown + 1);
        EXPECT_EQ(messages->boxes().back().stringId, c.message);
        EXPECT_EQ(messages->boxes().back().style & MB_ICONMASK, c.icon);
        if (!c.named.isEmpty()) {
            EXPECT_TRUE(testsupport::NamesCharactersOutsideTheSet(messages->boxes().back(), c.named));
        }
        EXPECT_EQ(note->GetNode().GetName(), "note");
        // Editing starts again with the rejected text, all of it selected.
        QLineEdit* again = labelEditor();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->text(), c.restartedWith);
        EXPECT_EQ(again->selectedText(), c.restartedWith);
        QTest::keyClick(again, Qt::Key_Escape);
        settle();
    }
    EXPECT_EQ(frame.renames, (std::vector<std::string>{"item", "ns:item"}));
}

// A refusal is said once: the editor that reopens with the refused name and
// loses the keyboard to a dialog ends quietly, the old name stays, and what
// is typed lands in the dialog. A new edit refused again is said again.
TEST_F(ElementTreeCtrlTest, ARefusedRenameIsSaidOnceNotAgainOverTheNextDialog)
{
    ctrl.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ctrl));
    const std::size_t shown = messages->boxes().size();
    for (int edit = 1; edit <= 2; ++edit) {
        SCOPED_TRACE(edit);
        ASSERT_TRUE(ctrl.BeginRename(note));
        QLineEdit* editor = labelEditor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), "note");
        QTest::keyClicks(editor, "9lives");
        QTest::keyClick(editor, Qt::Key_Return);
        settle();
        ASSERT_EQ(messages->boxes().size(), shown + edit);
        ASSERT_NE(labelEditor(), nullptr); // editing again, with the refused name

        ASSERT_NO_FATAL_FAILURE(testsupport::TypeIntoADialogOver(ctrl, [&] {
            ASSERT_EQ(messages->boxes().size(), shown + edit) << "said again";
            EXPECT_EQ(note->GetNode().GetName(), "note");
        }));
        EXPECT_EQ(labelEditor(), nullptr);
    }
}

TEST_F(ElementTreeCtrlTest, DoubleClickAndDeleteKeySendTheWindowsCommands)
{
    ctrl.SelectItem(line1);
    QTest::mouseDClick(ctrl.viewport(), Qt::LeftButton, {}, at(line1));
    EXPECT_EQ(ctrl.CommandItem(), line1);
    EXPECT_TRUE(ctrl.isExpanded(ctrl.IndexOf(order))); // a double click does not collapse
    ctrl.SelectItem(note);
    ctrl.setFocus();
    QTest::keyClick(&ctrl, Qt::Key_Delete);
    EXPECT_EQ(ctrl.CommandItem(), note);
    EXPECT_EQ(frame.commands, (std::vector<int>{elementcmd::kEdit, elementcmd::kDelete}));
    // Deleted, the command item is none (never a dangling element).
    tree.DeleteItem(note);
    EXPECT_EQ(ctrl.CommandItem(), nullptr);
}

TEST_F(ElementTreeCtrlTest, ContextMenusByWhatWasClicked)
{
    const auto entries = [](const QMenu& menu) {
        std::vector<int> ids;
        for (const QAction* action : menu.actions())
            if (!action->isSeparator())
                ids.push_back(action->objectName().toInt());
        return ids;
    };
    const std::unique_ptr<QMenu> forElement = ctrl.CreateContextMenu(line1);
    EXPECT_EQ(forElement->objectName(), "56");
    EXPECT_EQ(entries(*forElement),
              (std::vector<int>{32786, 32787, 32788, 32858, 32789, 32842, 32843, 32890, 32853}));
    const std::unique_ptr<QMenu> forRoot = ctrl.CreateContextMenu(root);
    EXPECT_EQ(forRoot->objectName(), "156");
    EXPECT_EQ(entries(*forRoot), (std::vector<int>{32786, 32787, 32788, 32858, 32860, 32859, 32890, 32853}));
    const std::unique_ptr<QMenu> forNothing = ctrl.CreateContextMenu(nullptr);
    EXPECT_EQ(forNothing->objectName(), "157");
    EXPECT_EQ(entries(*forNothing), (std::vector<int>{32786, 32853}));
    EXPECT_GE(frame.updates, 3); // the rules ran before each menu

    // A right click selects the element under it, which the commands then read.
    QTimer::singleShot(0, [] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    QContextMenuEvent click(QContextMenuEvent::Mouse, at(line2), ctrl.viewport()->mapToGlobal(at(line2)));
    QApplication::sendEvent(ctrl.viewport(), &click);
    EXPECT_EQ(ctrl.SelectedItem(), line2);
    EXPECT_EQ(ctrl.CommandItem(), line2);

    tree.Clear();
    EXPECT_EQ(ctrl.CreateContextMenu(nullptr)->objectName(), "157");
    EXPECT_EQ(CElementTreeCtrl::EmptyTreeHint(),
              QStringLiteral("Right-click here to see options for building an element tree."));
}

TEST(ElementTreeFit, ExpandsAsDeepAsFiftyItemsShow)
{
    struct Case {
        const char* what;
        int children;      // under the root
        int grandchildren; // under each child
        int depth;         // FitDepth: -1 all
    };
    const Case cases[] = {
        {"1 root, 10 children, 60 grandchildren", 10, 6, 1},
        {"1 root and 49 children", 49, 0, -1},
        {"1 root and 50 children", 50, 0, 0},
        {"1 root, 7 children, 42 grandchildren", 7, 6, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CElementTree tree;
        CElementTreeItem* root = tree.InsertElement(CElementNode("root"), nullptr);
        for (int i = 0; i < c.children; ++i) {
            CElementTreeItem* child = tree.InsertElement(CElementNode("child"), root);
            for (int j = 0; j < c.grandchildren; ++j)
                tree.InsertElement(CElementNode("grandchild"), child);
        }
        EXPECT_EQ(CElementTreeCtrl::FitDepth(tree), c.depth);

        CElementTreeCtrl ctrl;
        ctrl.SetTree(&tree);
        ctrl.ExpandToFit();
        EXPECT_EQ(ctrl.isExpanded(ctrl.IndexOf(root)), c.depth != 0);
        if (c.grandchildren > 0) {
            EXPECT_EQ(ctrl.isExpanded(ctrl.IndexOf(root->GetChild(0))), c.depth < 0);
        }
    }
    CElementTree empty;
    EXPECT_EQ(CElementTreeCtrl::FitDepth(empty), -1);
}

TEST(ElementTreeDrop, ABranchDroppedTooDeepStaysWithAMessage)
{
    ShownTree shown;
    // A chain down to the deepest level; B (with B1) beside the chain's last
    // element but one, T under it at the deepest level.
    CElementTreeItem* above = shown.add(nullptr, "root");
    while (above->GetDepth() < kMaxElementDepth - 4)
        above = shown.add(above, "e");
    CElementTreeItem* last = shown.add(above, "last");
    CElementTreeItem* target = shown.add(shown.add(last, "t0"), "t");
    ASSERT_EQ(target->GetDepth(), kMaxElementDepth - 1);
    CElementTreeItem* branch = shown.add(above, "b");
    shown.add(branch, "b1");
    shown.ctrl.setIndentation(0); // every row within the view's width
    shown.ctrl.ExpandAll(-1);
    shown.ctrl.scrollTo(shown.ctrl.IndexOf(last), QAbstractItemView::PositionAtTop);
    QApplication::processEvents();

    shown.drag(branch, target);
    EXPECT_EQ(branch->GetParent(), above);
    EXPECT_EQ(target->GetChildCount(), 0);
    ASSERT_EQ(shown.messages->boxes().size(), 1u);
    EXPECT_EQ(shown.messages->boxes().front().stringId, 1470u);
    EXPECT_EQ(shown.frame.changes, 0);

    // A single element fits there.
    CElementTreeItem* single = shown.add(above, "s");
    shown.ctrl.scrollTo(shown.ctrl.IndexOf(last), QAbstractItemView::PositionAtTop);
    QApplication::processEvents();
    shown.drag(single, target);
    EXPECT_EQ(single->GetParent(), target->GetParent());
    EXPECT_EQ(shown.frame.changes, 1);
}
