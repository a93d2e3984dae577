// The template tree in the main window: built from the template records,
// edited with real mouse and key events and through the frame's commands
// (drag and drop, promote, demote, delete, rename in place), refused while a
// build runs, and a page's template link.

#include "AppTestSupport.h"

#include "app/CommandIds.h"
#include "app/MainView.h"
#include "app/TemplateTreeCtrl.h"
#include "app/TreeBar.h"
#include "browsercontrol/BtBrowserWnd.h"
#include "core/Win1252.h"
#include "dialogbase/TreeDrag.h"
#include "tests/support/DialogOverEditor.h"
#include "tests/support/OutsideCharacterSet.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

using namespace tarnwick;

namespace {

// A build that runs until it is cancelled.
class RunningJob final : public CThreadJob {
public:
    // Cancels the job and waits for its thread, so a job left running by a failed test never
    // outlives its object.
    ~RunningJob() override { CancelAndJoin(); }
    // Sleeps in 1 ms steps until cancelled and posts nothing. Only the engine's busy state matters
    // to these tests.
    int Run() override
    {
        while (!IsCancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 1;
    }
};

// Each test starts from nine templates in three levels, a shown frame and a fully expanded tree.
// Refused drops are counted instead of sounded.
class TemplateTreeTest : public ::testing::Test {
protected:
    // Root -> Alpha(1) [A1(4) [A1a(9)], A2(5)], Beta(2) [B1(6), B2(7), B3(8)], Gamma(3)
    void SetUp() override
    {
        Define(1, "Alpha", -1, 1);
        Define(2, "Beta", -1, 2);
        Define(3, "Gamma", -1, 3);
        Define(4, "A1", 1, 1);
        Define(5, "A2", 1, 2);
        // Order numbers, not template numbers, give the siblings' order.
        Define(6, "B1", 2, 1);
        // Order numbers 1, 5 and 7 leave gaps, which the drag test uses to check how the siblings
        // are renumbered.
        Define(7, "B2", 2, 5);
        Define(8, "B3", 2, 7);
        Define(9, "A1a", 4, 1);
        f.frame->resize(900, 700);
        f.frame->show();
        // The tree is built from the template records, so it is rebuilt only after every record is
        // defined.
        f.frame->RebuildTemplateTree();
        // ExpandAll(-1) opens every branch, so each item has a visible rectangle for at() to aim
        // at.
        tree().ExpandAll(-1);
        // Replaces the drag helper's beep with a counter.
        tree().Drag().SetBeep([this] { ++beeps; });
        // Lets the shown window lay itself out before the tests read item rectangles.
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // Releases the left button in case a test ended with a press still held.
        QTest::mouseRelease(tree().viewport(), Qt::LeftButton, {}, QPoint(1, 1));
        // A build still running is cancelled and completed, so the next test starts with an idle
        // engine.
        if (f.engine.Job()) {
            f.engine.Job()->Cancel();
            f.engine.CompleteJob(false);
        }
    }

    // Writes one template record, using its name as its trap too, with its parent level (-1 for
    // the root) and its order number. The test fails if the record refuses the definition or the
    // parent.
    static void Define(int level, const std::string& name, int parent, int sequence)
    {
        PlLevel& record = GetLevelArray()[level];
        ASSERT_TRUE(record.SetDefinition(level, name, name, 1, {name}, 0, false, 0, 0));
        ASSERT_TRUE(record.SetParent(parent));
        record.SetSequence(sequence);
    }
    CTemplateTreeCtrl& tree() { return *f.frame->TemplateTree(); }
    // ItemOf(-1) gives the root, whose item data is -1, so drag(-1, ...) and drag(..., -1) aim at
    // the root.
    QTreeWidgetItem* item(int level) { return tree().ItemOf(level); }
    QStringList childrenOf(QTreeWidgetItem* parent)
    {
        QStringList names;
        // A null parent yields an empty list.
        for (int i = 0; parent && i < parent->childCount(); ++i)
            names << parent->child(i)->text(0);
        return names;
    }
    QStringList childrenOf(int level) { return childrenOf(item(level)); }
    // The centre of the item's visual rectangle, in viewport coordinates.
    QPoint at(int level) { return tree().visualItemRect(item(level)).center(); }
    void drag(int from, int onto)
    {
        QWidget* viewport = tree().viewport();
        const QPoint start = at(from);
        const QPoint end = at(onto);
        QTest::mousePress(viewport, Qt::LeftButton, {}, start);
        // Each step covers a further quarter of the way. For a start at y 10 and an end at y 50,
        // the moves land at y 20, 30, 40 and 50 before the release.
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(viewport, start + (end - start) * step / 4);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, end);
    }
    void startBuild()
    {
        // Passing no frame and message 0 gives the job nowhere to post. UpdateCommands then
        // refreshes which actions are enabled.
        ASSERT_TRUE(f.engine.StartJob(std::make_unique<RunningJob>(), kJobBuildingTables, nullptr, 0));
        f.frame->UpdateCommands();
    }
    void endBuild()
    {
        f.engine.Job()->Cancel();
        // Ends the job by hand, without relying on the job's own notifications, so the engine is
        // idle again.
        f.engine.CompleteJob(false);
        f.frame->UpdateCommands();
    }
    QLineEdit* labelEditor()
    {
        // Only a visible editor named LabelEdit counts; hidden editors read as no edit running.
        for (QLineEdit* editor : tree().findChildren<QLineEdit*>(QStringLiteral("LabelEdit")))
            if (editor->isVisible())
                return editor;
        return nullptr;
    }
    // Typed key by key, characters beyond ASCII included.
    static void typeText(QWidget* editor, const QString& text)
    {
        for (const QChar ch : text) {
            // ASCII characters are sent as key clicks. Other characters go as text with
            // Key_unknown, since keyClick takes a Latin-1 character.
            if (ch.unicode() < 0x80)
                QTest::keyClick(editor, ch.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
    }
    // The editor commits, and a refusal restarts it, through the event loop.
    static void settle()
    {
        // Five passes give the commit, any message box and a restarted editor each a turn of the
        // event loop.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    std::vector<unsigned> messageIds()
    {
        std::vector<unsigned> ids;
        // The ids of every message box shown so far, in the order they were shown.
        for (const MessageRequest& box : f.reset.messages->boxes())
            ids.push_back(box.stringId);
        return ids;
    }

    apptest::FrameFixture f;
    int beeps = 0;
};

} // namespace

TEST_F(TemplateTreeTest, RebuildShowsTheDefinedTemplatesUnderTheirParentsByOrderNumber)
{
    QTreeWidgetItem* root = tree().RootItem();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(tree().topLevelItemCount(), 1);
    EXPECT_EQ(root->text(0), "(Root)");
    // The root item carries -1, the same value a top-level record stores as its parent.
    EXPECT_EQ(CTreeCtrlEx::ItemData(root), -1);
    EXPECT_EQ(childrenOf(root), QStringList({"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(childrenOf(1), QStringList({"A1", "A2"}));
    EXPECT_EQ(childrenOf(2), QStringList({"B1", "B2", "B3"}));
    EXPECT_EQ(childrenOf(4), QStringList({"A1a"}));
    EXPECT_EQ(tree().currentItem(), root) << "nothing was selected: the root is";
    EXPECT_TRUE(item(9)->parent()->isExpanded());
    std::vector<int> children;
    // Fills children with Beta's child levels in tree order.
    tree().GetChildTemplates(2, children);
    EXPECT_EQ(children, (std::vector<int>{6, 7, 8}));
    // Called again with the same vector for Gamma, it comes back empty, so the call replaces the
    // contents rather than appending.
    tree().GetChildTemplates(3, children);
    EXPECT_TRUE(children.empty());
}

TEST_F(TemplateTreeTest, DraggingATemplateBehindASiblingUnderAnotherParentMovesItsBranchThere)
{
    drag(4, 6); // A1 (with A1a) behind B1
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(GetLevelArray()[4].GetParent(), 2) << "its parent is the target's parent";
    EXPECT_EQ(childrenOf(2), QStringList({"B1", "A1", "B2", "B3"}));
    // Pairs of level and order number: after the move, Beta's four children are numbered 1, 2, 3
    // and 5 in their new order.
    const int expected[][2] = {{6, 1}, {4, 2}, {7, 3}, {8, 5}};
    for (const auto& [level, sequence] : expected)
        EXPECT_EQ(GetLevelArray()[level].GetSequence(), sequence) << level;
    EXPECT_EQ(childrenOf(4), QStringList({"A1a"})) << "the branch moves along";
    EXPECT_EQ(childrenOf(1), QStringList({"A2"}));
    // The move selects the moved template and marks the profile modified, the tables out of date
    // and a knit needed.
    EXPECT_EQ(f.frame->GetSelectedTemplate(), 4);
    EXPECT_TRUE(f.doc.IsModified());
    EXPECT_TRUE(f.fields.AreTablesOutOfDate());
    EXPECT_TRUE(f.engine.IsKnitNeeded());
}

TEST_F(TemplateTreeTest, DropsOntoTheOwnBranchOrTheRootBeepAndChangeNothing)
{
    // A1a lies in Alpha's own branch, so the drop is refused with one beep.
    drag(1, 9); // Alpha onto its grandchild
    EXPECT_EQ(beeps, 1);
    // Beta already sits directly under the root, and a drop onto the root is refused as well.
    drag(2, -1); // Beta onto the root
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(childrenOf(tree().RootItem()), QStringList({"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(childrenOf(4), QStringList({"A1a"}));
    EXPECT_EQ(GetLevelArray()[1].GetParent(), -1);
    EXPECT_EQ(GetLevelArray()[2].GetParent(), -1);
    // The two refusals leave the profile unmodified.
    EXPECT_FALSE(f.doc.IsModified());
    // The root itself is never picked up.
    drag(-1, 3);
    // No beep is added, since nothing was picked up to be refused.
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(childrenOf(tree().RootItem()), QStringList({"Alpha", "Beta", "Gamma"}));
}

TEST_F(TemplateTreeTest, PromoteMakesATemplateTheNextSiblingOfItsParent)
{
    QAction* promote = f.frame->Action(cmd::kPromoteTemplate);
    tree().setCurrentItem(item(1));
    f.frame->UpdateCommands();
    EXPECT_FALSE(promote->isEnabled()) << "a template directly under the root stays there";
    tree().setCurrentItem(item(4));
    f.frame->UpdateCommands();
    ASSERT_TRUE(promote->isEnabled());
    promote->trigger();
    // A1 lands directly after its former parent, Alpha, among the root's children.
    EXPECT_EQ(childrenOf(tree().RootItem()), QStringList({"Alpha", "A1", "Beta", "Gamma"}));
    EXPECT_EQ(GetLevelArray()[4].GetParent(), -1);
    EXPECT_EQ(childrenOf(4), QStringList({"A1a"}));
    EXPECT_EQ(f.frame->GetSelectedTemplate(), 4);
    EXPECT_TRUE(f.doc.IsModified());
}

TEST_F(TemplateTreeTest, DemoteFromThePlainEntryPutsTheTemplateUnderItsOnlySibling)
{
    tree().setCurrentItem(item(4)); // A1: its one other sibling is A2
    const std::unique_ptr<QMenu> menu = tree().CreateContextMenu(item(4));
    EXPECT_EQ(menu->objectName(), "155");
    // With a single other sibling there is no submenu, and the plain demote entry is used.
    EXPECT_EQ(menu->findChild<QMenu*>("241"), nullptr);
    QAction* demote = nullptr;
    QStringList ids;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator())
            ids << action->objectName();
        if (action->data().toInt() == cmd::kDemoteTemplateFirst)
            demote = action;
    }
    // The menu's entries other than separators, by object name, in order.
    EXPECT_EQ(ids, QStringList({"32850", "32851", "32852", "32857", "32861", "32864"}));
    ASSERT_NE(demote, nullptr);
    EXPECT_EQ(demote->text(), "De&mote");
    ASSERT_TRUE(demote->isEnabled());
    demote->trigger();
    // A1 goes under A2, its only sibling, and keeps A1a under it.
    EXPECT_EQ(GetLevelArray()[4].GetParent(), 5);
    EXPECT_EQ(childrenOf(5), QStringList({"A1"}));
    EXPECT_EQ(childrenOf(4), QStringList({"A1a"}));
    EXPECT_EQ(f.frame->GetSelectedTemplate(), 4);
    EXPECT_TRUE(f.doc.IsModified());

    // The root's menu offers New template alone.
    const std::unique_ptr<QMenu> rootMenu = tree().CreateContextMenu(tree().RootItem());
    EXPECT_EQ(rootMenu->objectName(), "158");
    ASSERT_EQ(rootMenu->actions().size(), 1);
    EXPECT_EQ(rootMenu->actions().front()->data().toInt(), cmd::kNewTemplate);
}

TEST_F(TemplateTreeTest, DemoteSubmenuListsTheFirstSixteenOfSeventeenSiblings)
{
    // Replaces the fixture's templates with 18 templates under the root, giving T1 17 siblings.
    GetLevelArray().ClearAll();
    for (int level = 1; level <= 18; ++level)
        Define(level, "T" + std::to_string(level), -1, level);
    f.frame->RebuildTemplateTree();
    tree().setCurrentItem(item(1));
    EXPECT_EQ(CTemplateTreeCtrl::GetSiblingCount(item(1)), 17);
    const std::unique_ptr<QMenu> menu = tree().CreateContextMenu(item(1));
    QMenu* submenu = menu->findChild<QMenu*>("241");
    ASSERT_NE(submenu, nullptr);
    EXPECT_EQ(submenu->title(), "De&mote to child of");
    const QList<QAction*> entries = submenu->actions();
    ASSERT_EQ(entries.size(), 16);
    for (int n = 0; n < 16; ++n) {
        EXPECT_EQ(entries[n]->data().toInt(), cmd::kDemoteTemplateFirst + n);
        // T1, the template being demoted, is left out, so entry n names T(n+2): entry 0 is T2 and
        // entry 15 is T17. T18 gets no entry.
        EXPECT_EQ(entries[n]->text(), QString("T%1").arg(n + 2));
    }
    entries[15]->trigger(); // the 16th other sibling: T17
    EXPECT_EQ(GetLevelArray()[1].GetParent(), 17);
    EXPECT_EQ(childrenOf(17), QStringList({"T1"}));
    EXPECT_EQ(f.frame->GetSelectedTemplate(), 1);
}

TEST_F(TemplateTreeTest, DeletingATemplateMovesItsChildrenUpWithTheirBranches)
{
    Define(10, "B1a", 6, 1);
    f.frame->RebuildTemplateTree();
    tree().setCurrentItem(item(2));
    // The Cancel reply is queued before the command, so the question box answers with it.
    f.reset.messages->queueReply(IDCANCEL);
    f.frame->SendCommand(cmd::kDeleteTemplate);
    ASSERT_EQ(messageIds(), (std::vector<unsigned>{238}));
    EXPECT_EQ(f.reset.messages->boxes().back().text, "Okay to delete template \"Beta\"?");
    EXPECT_TRUE(GetLevelArray()[2].IsUsed()) << "Cancel keeps the template";
    EXPECT_EQ(childrenOf(2), QStringList({"B1", "B2", "B3"}));

    f.reset.messages->queueReply(IDOK);
    f.frame->SendCommand(cmd::kDeleteTemplate);
    EXPECT_FALSE(GetLevelArray()[2].IsUsed());
    EXPECT_EQ(item(2), nullptr);
    // Beta's children join the root after its remaining children, keeping their own order.
    EXPECT_EQ(childrenOf(tree().RootItem()), QStringList({"Alpha", "Gamma", "B1", "B2", "B3"}));
    for (int level : {6, 7, 8})
        EXPECT_EQ(GetLevelArray()[level].GetParent(), -1) << level;
    EXPECT_EQ(childrenOf(6), QStringList({"B1a"}));
    EXPECT_EQ(GetLevelArray()[10].GetParent(), 6);
    // Beta's parent was the root, so the root becomes current.
    EXPECT_EQ(tree().currentItem(), tree().RootItem()) << "the deleted template's parent is selected";
    EXPECT_TRUE(f.doc.IsModified());
}

TEST_F(TemplateTreeTest, DeletingATemplateRemovesItsElementMappingsAndMarksTheTablesOutOfDate)
{
    // The Order element is triggered per template 2 and holds a datum of level 2. Its child Other
    // is triggered per template 3, as a control.
    CElementNode order("Order");
    order.SetTrigger(kTriggerPerTemplate, 2);
    CDatum number("Number", kDatumText);
    number.SetLevel(2);
    order.AddDatum(number);
    CElementNode other("Other");
    other.SetTrigger(kTriggerPerTemplate, 3);
    CElementTreeItem* root = f.elements.InsertElement(order, nullptr);
    f.elements.InsertElement(other, root);
    // Cleared first, so the check after the delete shows that the delete itself set the flag.
    f.fields.SetTablesOutOfDate(false);

    tree().setCurrentItem(item(2));
    f.frame->SendCommand(cmd::kDeleteTemplate); // the box's default is OK
    const CElementNode& node = f.elements.GetRootItem()->GetNode();
    // The element that template 2 triggered falls back to kTriggerOnce, and its datum's level
    // drops below 0.
    EXPECT_EQ(node.GetTriggerMode(), kTriggerOnce);
    EXPECT_LT(node.GetDatum(0)->GetLevel(), 0);
    EXPECT_EQ(f.elements.GetRootItem()->GetChild(0)->GetNode().GetTriggerLevel(), 3) << "other templates keep theirs";
    EXPECT_TRUE(f.fields.AreTablesOutOfDate());
    EXPECT_TRUE(f.engine.IsPreviewOutOfDate());
}

TEST_F(TemplateTreeTest, TheDeleteKeyAsksForTheSelectedTemplateButNeverForTheRoot)
{
    // Focus is given first so the key events reach the tree.
    tree().setFocus();
    tree().setCurrentItem(tree().RootItem());
    QTest::keyClick(&tree(), Qt::Key_Delete);
    EXPECT_TRUE(messageIds().empty());
    tree().setCurrentItem(item(3));
    QTest::keyClick(&tree(), Qt::Key_Delete);
    // With no reply queued, the question box answers with its default, and Gamma is deleted.
    EXPECT_EQ(messageIds(), (std::vector<unsigned>{238}));
    EXPECT_FALSE(GetLevelArray()[3].IsUsed());
    EXPECT_EQ(childrenOf(tree().RootItem()), QStringList({"Alpha", "Beta"}));
}

TEST_F(TemplateTreeTest, LabelEditsAreCheckedBeforeTheNameIsStored)
{
    // Each case holds the text typed, the message id expected (0 when the text is accepted) and
    // the name stored afterwards.
    struct Case {
        QString typed;
        unsigned message; // 0: accepted
        std::string stored;
    };
    // The cases run in order on one template, and the stored name carries over. A refused case
    // keeps whatever the last accepted case stored, such as "Price \x80" through the sigma case.
    const Case cases[] = {
        {"", 1217, "Alpha"},
        {"   ", 1217, "Alpha"},
        {"Bad.Name", 1292, "Alpha"},
        {"[x]", 1292, "Alpha"},
        {"bETA", 1284, "Alpha"},                          // another template's name in other case
        {QString::fromUtf8("Price \u20AC"), 0, "Price \x80"}, // the euro sign has a Windows-1252 byte
        {QString::fromUtf8("Sum \u03A3"), 1294, "Price \x80"}, // sigma has none: never stored as "?"
        {"ALPHA", 0, "ALPHA"},                             // its own name in other case
        {"  Spaced  ", 0, "Spaced"},
        {QString(32, 'X'), 0, std::string(31, 'X')},       // the editor takes 31 characters
    };
    for (const Case& c : cases) {
        // The boxes are counted before each case, so only a box from this case is checked.
        const std::size_t boxesBefore = messageIds().size();
        tree().setCurrentItem(item(1));
        tree().BeginRename(item(1));
        QLineEdit* editor = labelEditor();
        ASSERT_NE(editor, nullptr) << c.typed.toStdString();
        // Length 31 is why the case with 32 X characters stores 31 of them.
        EXPECT_EQ(editor->maxLength(), 31);
        // Cleared so that the typed text replaces the current name rather than adding to it.
        editor->clear();
        typeText(editor, c.typed);
        QTest::keyClick(editor, Qt::Key_Return);
        settle();
        const std::vector<unsigned> ids = messageIds();
        if (c.message == 0) {
            EXPECT_EQ(ids.size(), boxesBefore) << c.typed.toStdString();
            // The expected bytes are converted with the Windows-1252 helper before being compared
            // with the item's text.
            EXPECT_EQ(item(1)->text(0), cp1252::toQString(c.stored));
        } else {
            ASSERT_EQ(ids.size(), boxesBefore + 1) << c.typed.toStdString();
            EXPECT_EQ(ids.back(), c.message) << c.typed.toStdString();
            if (c.message == 1294) { // said as what it is, naming the letter
                EXPECT_TRUE(testsupport::NamesCharactersOutsideTheSet(f.reset.messages->boxes().back(),
                                                                      QString::fromUtf8("\u03A3")));
            }
            // Editing starts again with the rejected text, all of it selected.
            QLineEdit* again = labelEditor();
            ASSERT_NE(again, nullptr) << c.typed.toStdString();
            EXPECT_EQ(again->text(), c.typed);
            // The whole refused text is selected, so typing anew replaces it.
            EXPECT_EQ(again->selectedText(), c.typed);
            // Escape ends the reopened edit, keeping the stored name, so the next case starts with
            // no editor open.
            QTest::keyClick(again, Qt::Key_Escape);
            settle();
        }
        EXPECT_EQ(GetLevelArray()[1].GetName(), c.stored) << c.typed.toStdString();
    }
    // The root's label cannot be edited at all.
    tree().BeginRename(tree().RootItem());
    // BeginRename on the root opens no editor.
    EXPECT_EQ(labelEditor(), nullptr);
}

// A refusal is said once: the editor that reopens with the refused name and
// loses the keyboard to a dialog ends quietly, the old name stays, and what
// is typed lands in the dialog. A new edit refused again is said again.
TEST_F(TemplateTreeTest, ARefusedRenameIsSaidOnceNotAgainOverTheNextDialog)
{
    f.frame->show();
    f.frame->activateWindow();
    // Waits until the frame is the active window before the edits begin.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.frame.get()));
    const std::size_t before = messageIds().size();
    // The same refusal is made twice, and each round must add exactly one box, so the count grows
    // by edit.
    for (std::size_t edit = 1; edit <= 2; ++edit) {
        SCOPED_TRACE(edit);
        tree().setCurrentItem(item(1));
        tree().BeginRename(item(1));
        QLineEdit* editor = labelEditor();
        ASSERT_NE(editor, nullptr);
        editor->clear();
        typeText(editor, "Bad.Name");
        QTest::keyClick(editor, Qt::Key_Return);
        settle();
        ASSERT_EQ(messageIds().size(), before + edit);
        ASSERT_NE(labelEditor(), nullptr); // editing again, with the refused name

        // The lambda runs while the helper's dialog holds the keyboard. By then the reopened
        // editor must have shown no second box and stored nothing.
        ASSERT_NO_FATAL_FAILURE(testsupport::TypeIntoADialogOver(*f.frame, [&] {
            ASSERT_EQ(messageIds().size(), before + edit) << "said again";
            EXPECT_EQ(GetLevelArray()[1].GetName(), "Alpha");
        }));
        EXPECT_EQ(labelEditor(), nullptr);
    }
}

// Input > Rename that ends with the name the template had, whether by
// Return or by Input > Delete answered with Cancel while the label is being
// edited, leaves the profile unchanged: no "*" in the title, nothing to save.
// Another letter case is a new name.
TEST_F(TemplateTreeTest, ARenameThatKeepsTheNameOrACancelledDeleteLeavesTheProfileUnchanged)
{
    struct Case {
        const char* what;
        // isNull tells this case apart from an empty string: a null value leaves the editor's text
        // untouched.
        QString typed;         // null: the editor's text as it opened
        bool deleteCancelled;  // Input > Delete, Cancel, while the label is edited
        bool modified;
        std::string stored;
    };
    const Case cases[] = {
        {"Return at once", QString(), false, false, "Alpha"},
        {"the name again between blanks", QStringLiteral("  Alpha "), false, false, "Alpha"},
        {"Delete cancelled", QString(), true, false, "Alpha"},
        {"another case", QStringLiteral("ALPHA"), false, true, "ALPHA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GetLevelArray()[1].SetName("Alpha");
        item(1)->setText(0, QStringLiteral("Alpha"));
        // Each case resets the record, the item's text and the modified flag, so a case inherits
        // nothing from the one before.
        SetProfileModified(false);
        tree().setFocus();
        tree().setCurrentItem(item(1));
        f.frame->UpdateCommands();
        ASSERT_TRUE(f.frame->Action(cmd::kRenameTemplate)->isEnabled());
        f.frame->Action(cmd::kRenameTemplate)->trigger();
        QLineEdit* editor = labelEditor();
        ASSERT_NE(editor, nullptr);
        if (!c.typed.isNull()) {
            editor->clear();
            typeText(editor, c.typed);
        }
        if (c.deleteCancelled) {
            // Cancel is queued for the delete question, which is asked while the label editor is
            // still open.
            f.reset.messages->queueReply(IDCANCEL);
            ASSERT_TRUE(f.frame->Action(cmd::kDeleteTemplate)->isEnabled());
            f.frame->Action(cmd::kDeleteTemplate)->trigger();
            EXPECT_EQ(messageIds().back(), 238u);
            EXPECT_TRUE(GetLevelArray()[1].IsUsed());
        } else {
            QTest::keyClick(editor, Qt::Key_Return);
        }
        settle();
        EXPECT_EQ(labelEditor(), nullptr);
        EXPECT_EQ(GetLevelArray()[1].GetName(), c.stored);
        EXPECT_EQ(f.doc.IsModified(), c.modified);
        // The document's flag and the window's modified mark must agree with the expected value.
        EXPECT_EQ(f.frame->isWindowModified(), c.modified);
    }
}

TEST_F(TemplateTreeTest, EveryTreeEditIsRefusedWhileABuildRuns)
{
    startBuild();
    // Drag and drop: nothing is picked up.
    drag(4, 6);
    // A1 is still under Alpha.
    EXPECT_EQ(GetLevelArray()[4].GetParent(), 1);
    EXPECT_EQ(childrenOf(2), QStringList({"B1", "B2", "B3"}));
    // Label editing does not start.
    tree().setCurrentItem(item(4));
    tree().BeginRename(item(4));
    EXPECT_EQ(labelEditor(), nullptr);
    // The Delete key asks nothing and deletes nothing.
    tree().setFocus();
    QTest::keyClick(&tree(), Qt::Key_Delete);
    EXPECT_TRUE(messageIds().empty());
    EXPECT_TRUE(GetLevelArray()[4].IsUsed());
    // The menu's entries are disabled, and the commands do nothing when sent.
    const std::unique_ptr<QMenu> menu = tree().CreateContextMenu(item(4));
    // Every menu entry other than a separator is disabled.
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
        }
    }
    // Commands sent directly, and OnDemoteTemplate(0) called directly, must also do nothing, not
    // only the disabled actions.
    for (int id : {cmd::kDemoteTemplateFirst, cmd::kPromoteTemplate, cmd::kDeleteTemplate, cmd::kRenameTemplate})
        f.frame->SendCommand(id);
    f.frame->OnDemoteTemplate(0);
    EXPECT_EQ(GetLevelArray()[4].GetParent(), 1);
    EXPECT_EQ(childrenOf(1), QStringList({"A1", "A2"}));
    EXPECT_FALSE(f.doc.IsModified());

    endBuild();
    // With A1 still current and A2 as its sibling, demote becomes enabled once the build has
    // ended.
    EXPECT_TRUE(f.frame->Action(cmd::kDemoteTemplateFirst)->isEnabled());
    drag(4, 6);
    EXPECT_EQ(GetLevelArray()[4].GetParent(), 2);
}

TEST_F(TemplateTreeTest, ATemplateLinkShowsItsPropertiesInInputModeWhateverItsCase)
{
    f.frame->SwitchMode(1, 1);
    f.frame->TreeBar()->hide();
    tree().setCurrentItem(item(3));
    // The link names Beta in another letter case, while Gamma is the current item.
    brightel::CBrowserHyperlinkEvent beta(brightel::kHyperlinkTemplate, "bEtA");
    QApplication::sendEvent(f.frame.get(), &beta);
    EXPECT_EQ(f.frame->Mode(), 0);
    EXPECT_EQ(f.frame->View()->CurrentTab(), 2);
    EXPECT_EQ(f.frame->View()->CurrentChild(), CKestraView::kTemplateProperties);
    EXPECT_TRUE(f.frame->TreeBar()->isVisible());
    // The tree bar is shown again, and Beta, not Gamma, becomes the selected template.
    EXPECT_EQ(f.frame->GetSelectedTemplate(), 2);

    // A name no template has any more: input mode, the selection stays.
    f.frame->SwitchMode(1, 0);
    brightel::CBrowserHyperlinkEvent gone(brightel::kHyperlinkTemplate, "Gone");
    QApplication::sendEvent(f.frame.get(), &gone);
    EXPECT_EQ(f.frame->Mode(), 0);
    EXPECT_EQ(f.frame->View()->CurrentTab(), 2);
    EXPECT_EQ(f.frame->GetSelectedTemplate(), 2);
}

// Each id is loaded by number; the failure output names any id whose text is empty.
TEST(TemplateTreeStrings, EveryTextOfTheTreeTheTemplateCommandsAndLoadReportExists)
{
    // A missing question would let a delete go ahead unasked; a missing
    // filter would leave reports out of the dialog.
    for (unsigned id : {218u, 238u, 240u, 241u, 234u, 247u, 236u, 32775u, 1217u, 1284u, 1292u, 1408u, 4430u})
        EXPECT_FALSE(LoadResString(id).empty()) << id;
}
