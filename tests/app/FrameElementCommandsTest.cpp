// The main window's element commands over its element tree: each enabled by
// its rule, New, Edit, Delete, Rename, Clone, Promote, Demote, Insert and
// Remove root with their questions, nesting refused one level past the limit
// with a message, Cut, Copy and Paste with the focus in the tree, and a page's
// element link.

#include "AppTestSupport.h"

#include "app/CommandIds.h"
#include "app/ElementPrompts.h"
#include "app/MainView.h"
#include "app/StatusBarEx.h"
#include "app/TreeBar.h"
#include "browsercontrol/BtBrowserWnd.h"
#include "core/Messages.h"
#include "core/ShellServices.h"
#include "dialogbase/DialogIds.h"
#include "engine/TableField.h"
#include "buildengine/MappingAnalysis.h"
#include "outputui/ElementClipboard.h"
#include "outputui/ElementPropertiesSheet.h"
#include "outputui/ElementPropertyView.h"
#include "outputui/ElementTreeCtrl.h"
#include "outputui/ElementTreeModel.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

using namespace tarnwick;

namespace {

class BuildUntilCancelled final : public CThreadJob {
public:
    ~BuildUntilCancelled() override { CancelAndJoin(); }
    int Run() override
    {
        while (!IsCancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 1;
    }
};

CElementNode TextNode(const char* name)
{
    CElementNode node(name);
    node.AddDatum(CDatum(name, kDatumText));
    return node;
}

// orders -> [order -> [id(text), line -> [qty(text)]], note(text)]
class FrameElementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        f.frame->resize(900, 700);
        f.frame->show();
        f.frame->SwitchMode(1, 0);
        orders = f.elements.InsertElement(CElementNode("orders"), nullptr);
        order = f.elements.InsertElement(CElementNode("order"), orders);
        id = f.elements.InsertElement(TextNode("id"), order);
        line = f.elements.InsertElement(CElementNode("line"), order);
        qty = f.elements.InsertElement(TextNode("qty"), line);
        note = f.elements.InsertElement(TextNode("note"), orders);
        tree().ExpandAll(-1);
        QApplication::processEvents();
    }
    void TearDown() override
    {
        if (f.engine.Job()) {
            f.engine.Job()->Cancel();
            f.engine.CompleteJob(false);
        }
    }

    CElementTreeCtrl& tree() { return *f.frame->ElementTree(); }
    // The tree's in-place label editor while it shows; null otherwise.
    QLineEdit* openLabelEditor()
    {
        for (QLineEdit* candidate : tree().findChildren<QLineEdit*>(QStringLiteral("LabelEdit")))
            if (candidate->isVisible())
                return candidate;
        return nullptr;
    }
    void select(const CElementTreeItem* item)
    {
        tree().SelectItem(item);
        tree().setFocus();
        QApplication::processEvents();
        f.frame->UpdateCommands();
    }
    bool enabled(int id)
    {
        f.frame->UpdateCommands();
        return f.frame->Action(id)->isEnabled();
    }
    bool run(int id)
    {
        f.frame->UpdateCommands();
        QAction* action = f.frame->Action(id);
        if (!action->isEnabled())
            return false;
        action->trigger();
        QApplication::processEvents();
        return true;
    }
    static std::vector<std::string> names(const CElementTreeItem* parent)
    {
        std::vector<std::string> out;
        if (parent)
            for (const auto& child : parent->GetChildren())
                out.push_back(child->GetNode().GetName());
        return out;
    }
    int countItems()
    {
        int count = 0;
        f.elements.ForEachItem([&](CElementTreeItem&) { ++count; });
        return count;
    }
    // Acts on the element sheet once it shows (OK pressed by the action),
    // then closes it if it is still open, so a refusal never hangs the test.
    void answerSheet(std::function<void(CElementPropertiesSheet&)> act)
    {
        auto* timer = new QTimer(f.frame.get());
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
            auto* sheet = qobject_cast<CElementPropertiesSheet*>(QApplication::activeModalWidget());
            if (!sheet || !sheet->isVisible())
                return;
            timer->stop();
            timer->deleteLater();
            act(*sheet);
            if (sheet->isVisible())
                sheet->OnCancel();
        });
        timer->start();
    }
    static void pressOk(CElementPropertiesSheet& sheet)
    {
        if (auto* ok = sheet.findChild<QPushButton*>(ControlName(kIdOk)))
            ok->click();
    }
    std::vector<unsigned> shownIds() const
    {
        std::vector<unsigned> ids;
        for (const MessageRequest& box : f.reset.messages->boxes())
            ids.push_back(box.stringId);
        return ids;
    }

public:
    apptest::FrameFixture f;
    CElementTreeItem *orders, *order, *id, *line, *qty, *note;
};

} // namespace

TEST_F(FrameElementTest, EveryElementCommandIsEnabledByItsRule)
{
    using namespace cmd;
    const int ids[] = {kNewElement,     kEditElement,   kDeleteElement, kRenameElement, kCloneElement,
                       kPromoteElement, kDemoteElement, kInsertRoot,    kRemoveRoot,    kImportElements};
    struct Case {
        const char* what;
        CElementTreeItem* FrameElementTest::*selection; // null member: no selection
        std::vector<int> on;
    };
    GetLevelArray()[1].SetDefinition(1, "Order", "Order", 1, {"Order"}, 0, false, 0, 0);
    const Case cases[] = {
        {"the root, two children", &FrameElementTest::orders,
         {kNewElement, kEditElement, kDeleteElement, kRenameElement, kInsertRoot, kImportElements}},
        {"a child of the root, first of its siblings", &FrameElementTest::order,
         {kNewElement, kEditElement, kDeleteElement, kRenameElement, kCloneElement, kImportElements}},
        {"behind a sibling with text", &FrameElementTest::line,
         {kNewElement, kEditElement, kDeleteElement, kRenameElement, kCloneElement, kPromoteElement,
          kImportElements}},
        {"an element with text, behind one without", &FrameElementTest::note,
         {kEditElement, kDeleteElement, kRenameElement, kCloneElement, kDemoteElement}},
        {"nothing in a tree that has a root", nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.selection)
            select(this->*c.selection);
        else
            tree().SelectItem(nullptr);
        for (int command : ids) {
            const bool expected = std::find(c.on.begin(), c.on.end(), command) != c.on.end();
            EXPECT_EQ(enabled(command), expected) << command;
        }
    }

    // Remove root: the root with one child; and none of them while a build runs.
    f.elements.DeleteItem(note);
    select(orders);
    EXPECT_TRUE(enabled(kRemoveRoot));
    ASSERT_TRUE(f.engine.StartJob(std::make_unique<BuildUntilCancelled>(), kJobBuildingTables, nullptr, 0));
    for (int command : ids)
        EXPECT_FALSE(enabled(command)) << command;
    f.engine.Job()->Cancel();
    f.engine.CompleteJob(false);

    // An empty tree: New and Import (while a template is in use).
    f.elements.Clear();
    f.frame->UpdateCommands();
    EXPECT_TRUE(enabled(kNewElement));
    EXPECT_TRUE(enabled(kImportElements));
    EXPECT_FALSE(enabled(kEditElement));
    GetLevelArray().ClearAll();
    EXPECT_FALSE(enabled(kImportElements));
    // Without the sheet the window cannot create or edit an element.
    f.elementPrompts.canEdit = false;
    EXPECT_FALSE(enabled(kNewElement));
}

TEST_F(FrameElementTest, NewElementGoesUnderTheSelectionOrBecomesTheRoot)
{
    select(line);
    f.elementPrompts.edits.push_back(TextNode("sku"));
    ASSERT_TRUE(run(cmd::kNewElement));
    EXPECT_EQ(names(line), (std::vector<std::string>{"qty", "sku"}));
    EXPECT_EQ(tree().SelectedItem()->GetNode().GetName(), "sku");
    EXPECT_EQ(tree().CommandItem(), line); // the sheet proposes its template for the parent
    EXPECT_TRUE(f.doc.IsModified());

    // Cancel inserts nothing.
    select(line);
    ASSERT_TRUE(run(cmd::kNewElement));
    EXPECT_EQ(line->GetChildCount(), 2);

    f.elements.Clear();
    f.elementPrompts.edits.push_back(CElementNode("catalog"));
    ASSERT_TRUE(run(cmd::kNewElement));
    ASSERT_NE(f.elements.GetRootItem(), nullptr);
    EXPECT_EQ(f.elements.GetRootItem()->GetNode().GetName(), "catalog");
    EXPECT_EQ(f.elementPrompts.editedNames, (std::vector<std::string>{"(new)", "(new)", "(new)"}));
}

TEST_F(FrameElementTest, EditElementAppliesTheSheetsNode)
{
    select(line);
    // Text content now: the subelements go, the image follows.
    f.elementPrompts.edits.push_back(TextNode("item"));
    ASSERT_TRUE(run(cmd::kEditElement));
    EXPECT_EQ(f.elementPrompts.editedNames, std::vector<std::string>{"line"});
    EXPECT_EQ(f.elementPrompts.editedItems.back(), line);
    EXPECT_EQ(line->GetNode().GetName(), "item");
    EXPECT_EQ(line->GetChildCount(), 0);
    EXPECT_EQ(line->GetNode().GetTreeItem(), line);
    EXPECT_EQ(tree().IndexOf(line).data().toString(), "item");
    EXPECT_EQ(tree().IndexOf(line).data(CElementTreeModel::kImageRole).toInt(), 2);
    EXPECT_TRUE(f.engine.IsPreviewOutOfDate());
}

// The real sheet over the window's command: OK with nothing changed is a
// Cancel (the profile and the preview stay as they were); a change counts.
TEST_F(FrameElementTest, OkOnAnUnchangedSheetChangesNothing)
{
    CElementDialogPrompts dialogs(f.frame.get());
    f.elementPrompts.real = &dialogs;
    struct Case {
        const char* what;
        CElementTreeItem* FrameElementTest::*element;
        std::function<void(CElementPropertiesSheet&)> edit; // before OK
        bool changes;
    };
    const Case cases[] = {
        {"an element with subelements, OK", &FrameElementTest::order, {}, false},
        {"an element with text, OK", &FrameElementTest::id, {}, false},
        {"the root, OK", &FrameElementTest::orders, {}, false},
        {"an element with text, renamed",
         &FrameElementTest::id,
         [](CElementPropertiesSheet& sheet) {
             auto* name = sheet.findChild<QLineEdit*>(ControlName(1039));
             ASSERT_NE(name, nullptr);
             name->setText("ident");
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.doc.SetModifiedFlag(false);
        f.engine.SetPreviewOutOfDate(false);
        bool shown = false;
        select(this->*c.element);
        answerSheet([&](CElementPropertiesSheet& sheet) {
            shown = true;
            if (c.edit)
                c.edit(sheet);
            pressOk(sheet);
        });
        ASSERT_TRUE(run(cmd::kEditElement));
        EXPECT_TRUE(shown);
        EXPECT_TRUE(f.reset.messages->boxes().empty());
        EXPECT_EQ(f.doc.IsModified(), c.changes);
        EXPECT_EQ(f.engine.IsPreviewOutOfDate(), c.changes);
    }
    EXPECT_EQ(id->GetNode().GetName(), "ident");
    EXPECT_EQ(names(order), (std::vector<std::string>{"ident", "line"}));
}

// Released over the empty space below the items, a drag drops behind the
// last element it passed over, as the window's element change.
TEST_F(FrameElementTest, ADragReleasedOverEmptySpaceDropsBehindTheLastElementPassed)
{
    CElementTreeCtrl& ctrl = tree();
    QWidget* viewport = ctrl.viewport();
    auto at = [&](const CElementTreeItem* item) { return ctrl.visualRect(ctrl.IndexOf(item)).center(); };
    const QPoint start = at(id);
    const QPoint over = at(note);
    const QPoint empty(over.x(), ctrl.visualRect(ctrl.IndexOf(note)).bottom() + 40);
    ASSERT_LT(empty.y(), viewport->height());
    ASSERT_FALSE(ctrl.indexAt(empty).isValid());
    f.doc.SetModifiedFlag(false);
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(viewport, start + (over - start) * step / 4);
    QTest::mouseMove(viewport, empty);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, empty);
    QApplication::processEvents();
    EXPECT_EQ(names(orders), (std::vector<std::string>{"order", "note", "id"}));
    EXPECT_EQ(names(order), std::vector<std::string>{"line"});
    EXPECT_TRUE(f.doc.IsModified());
    EXPECT_TRUE(f.engine.IsPreviewOutOfDate());

    // A drag that passed over no other item and ends in empty space moves nothing.
    f.doc.SetModifiedFlag(false);
    const QPoint from = at(line);
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    QTest::mouseMove(viewport, from + QPoint(0, 2));
    QTest::mouseMove(viewport, from + QPoint(0, 4));
    QTest::mouseMove(viewport, QPoint(from.x(), ctrl.visualRect(ctrl.IndexOf(id)).bottom() + 40));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(from.x(), ctrl.visualRect(ctrl.IndexOf(id)).bottom() + 40));
    QApplication::processEvents();
    EXPECT_EQ(names(order), std::vector<std::string>{"line"});
    EXPECT_FALSE(f.doc.IsModified());
}

// An element whose text is mapped to a field that is gone: the sheet chooses
// the field by its exact name, so none is chosen; OK asks for one (1403) and
// leaves the element and the profile as they were. A field chosen then is taken.
TEST_F(FrameElementTest, OkOnAnUntouchedSheetWhoseFieldIsGoneAsksForAFieldAndChangesNothing)
{
    CElementDialogPrompts dialogs(f.frame.get());
    f.elementPrompts.real = &dialogs;
    GetLevelArray()[1].SetName("Order");
    GetLevelArray()[1].SetNoOfLines(1);
    GetLevelArray()[1].AddSampleLine("ORDER 1");
    for (const char* name : {"Beta", "Alpha"}) {
        std::unique_ptr<CTableField> field = std::make_unique<CRealField>(name, kFieldCharacter, 10, 0, true, 1, 0, 0,
                                                                         10, nullptr, false, nullptr, false);
        ASSERT_TRUE(f.fields.AddField(field));
    }
    CElementNode mapped("id");
    CDatum text("id", kDatumText);
    text.SetLevel(1);
    text.SetFieldName("Gone");
    mapped.AddDatum(text);
    f.elements.AssignNode(id, mapped);
    f.doc.SetModifiedFlag(false);
    f.engine.SetPreviewOutOfDate(false);

    std::string chosen = "(no sheet)";
    bool stayed = false;
    select(id);
    answerSheet([&](CElementPropertiesSheet& sheet) {
        auto* fieldList = sheet.findChild<QComboBox*>(ControlName(1011));
        chosen = fieldList ? fieldList->currentText().toStdString() : "(no list)";
        pressOk(sheet);
        stayed = sheet.isVisible();
    });
    ASSERT_TRUE(run(cmd::kEditElement));
    EXPECT_EQ(chosen, "");
    EXPECT_EQ(shownIds(), std::vector<unsigned>{1403});
    EXPECT_TRUE(stayed);
    ASSERT_NE(id->GetNode().FindTextDatum(), nullptr);
    EXPECT_EQ(id->GetNode().FindTextDatum()->GetFieldName(), "Gone");
    EXPECT_EQ(id->GetNode().FindTextDatum()->GetLevel(), 1);
    EXPECT_FALSE(f.doc.IsModified());
    EXPECT_FALSE(f.engine.IsPreviewOutOfDate());

    // A field the user chooses is taken.
    select(id);
    answerSheet([&](CElementPropertiesSheet& sheet) {
        auto* fieldList = sheet.findChild<QComboBox*>(ControlName(1011));
        ASSERT_NE(fieldList, nullptr);
        fieldList->setCurrentIndex(fieldList->findText(QStringLiteral("Beta")));
        pressOk(sheet);
    });
    ASSERT_TRUE(run(cmd::kEditElement));
    EXPECT_EQ(shownIds(), std::vector<unsigned>{1403});
    EXPECT_EQ(id->GetNode().FindTextDatum()->GetFieldName(), "Beta");
    EXPECT_TRUE(f.doc.IsModified());
}

// Collapsing a branch by its expander: the selection stays when it shows,
// and moves to the collapsed element when the branch hid it, as a native
// tree does; the Properties pane, its Change... and the Delete key then act
// on the element that shows.
TEST_F(FrameElementTest, CollapsingTheBranchOfTheSelectionSelectsTheCollapsedElement)
{
    CElementTreeCtrl& ctrl = tree();
    CElementPropertyView& pane = *f.frame->ElementPropertyView();
    auto collapse = [&](const CElementTreeItem* item) {
        const QRect row = ctrl.visualRect(ctrl.IndexOf(item));
        QTest::mouseClick(ctrl.viewport(), Qt::LeftButton, {},
                          QPoint(row.left() - ctrl.indentation() / 2, row.center().y()));
        QApplication::processEvents();
        ASSERT_FALSE(ctrl.isExpanded(ctrl.IndexOf(item)));
    };

    select(note);
    collapse(line);
    EXPECT_EQ(ctrl.SelectedItem(), note);
    EXPECT_EQ(pane.Element(), note);

    tree().ExpandAll(-1);
    select(qty);
    ASSERT_EQ(pane.Element(), qty);
    collapse(order);
    EXPECT_EQ(ctrl.SelectedItem(), order);
    EXPECT_EQ(pane.Element(), order);
    EXPECT_TRUE(ctrl.selectionModel()->isSelected(ctrl.IndexOf(order)));

    auto* change = pane.findChild<QPushButton*>(ControlName(CElementPropertyView::kIdChange));
    ASSERT_NE(change, nullptr);
    ASSERT_TRUE(change->isEnabled());
    f.elementPrompts.editedItems.clear();
    QTest::mouseClick(change, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_FALSE(f.elementPrompts.editedItems.empty());
    EXPECT_EQ(f.elementPrompts.editedItems.back(), order);

    f.reset.messages->queueReply(IDCANCEL);
    ctrl.setFocus();
    QTest::keyClick(&ctrl, Qt::Key_Delete);
    QApplication::processEvents();
    ASSERT_FALSE(f.reset.messages->boxes().empty());
    EXPECT_EQ(f.reset.messages->boxes().back().text, "Okay to delete element \"order\" and all its subelements?");
    EXPECT_EQ(names(orders), (std::vector<std::string>{"order", "note"}));
}

// Generate Schema over a large tree from the window: its progress window
// shows with Cancel while the main window is disabled; Cancel writes nothing
// and leaves the window as it was; a run left alone writes the whole schema.
TEST_F(FrameElementTest, GenerateSchemaShowsItsProgressAndCancelWritesNothing)
{
    CElementDialogPrompts dialogs(f.frame.get());
    dialogs.SetProgressWindowDelay(std::chrono::milliseconds(0));
    f.elementPrompts.real = &dialogs;
    for (int i = 0; i < 2000; ++i) {
        CElementNode item("item");
        CDatum attribute("a" + std::to_string(i), kDatumAttribute);
        attribute.SetStaticValue("x");
        item.AddDatum(attribute);
        f.elements.InsertElement(item, orders);
    }
    testsupport::TempDir dir;
    const std::string xsd = dir.file("big.xsd").string();
    f.elementPrompts.generatePath = xsd;

    struct Seen {
        bool window = false;
        bool frameDisabled = false;
    };
    // Watches for the progress window on every pass of the event loop; with
    // cancel, clicks its Cancel button the first time it shows.
    auto watch = [this](Seen& seen, bool cancel) {
        auto* timer = new QTimer(f.frame.get());
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, timer, [this, &seen, cancel] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top->objectName() != QStringLiteral("CDCALCPROGRESS") || !top->isVisible() || seen.window)
                    continue;
                seen.window = true;
                seen.frameDisabled = !f.frame->isEnabled();
                if (cancel)
                    if (auto* button = top->findChild<QPushButton*>(QStringLiteral("2")))
                        button->click();
            }
        });
        timer->start();
        return timer;
    };

    Seen cancelled;
    QTimer* timer = watch(cancelled, true);
    select(orders);
    ASSERT_TRUE(run(cmd::kGenerateSchema));
    delete timer;
    EXPECT_TRUE(cancelled.window);
    EXPECT_TRUE(cancelled.frameDisabled);
    EXPECT_FALSE(std::filesystem::exists(xsd));
    EXPECT_TRUE(f.frame->isEnabled());
    EXPECT_FALSE(f.frame->StatusBarEx()->IsInProgress());
    EXPECT_TRUE(shownIds().empty());

    Seen whole;
    timer = watch(whole, false);
    ASSERT_TRUE(run(cmd::kGenerateSchema));
    delete timer;
    EXPECT_TRUE(whole.window);
    const std::string schema = testsupport::readFile(xsd);
    EXPECT_NE(schema.find("name=\"itemType2000\""), std::string::npos);
    EXPECT_TRUE(f.frame->isEnabled());
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->objectName() == QStringLiteral("CDCALCPROGRESS") && top->isVisible());
}

// While Generate Schema runs under its progress window the main window is
// disabled, and its close box does nothing: no save question opens under a
// window that takes no input, and the window stays until the work is done.
TEST_F(FrameElementTest, TheCloseBoxDoesNothingWhileGenerateSchemaRuns)
{
    CElementDialogPrompts dialogs(f.frame.get());
    dialogs.SetProgressWindowDelay(std::chrono::milliseconds(0));
    f.elementPrompts.real = &dialogs;
    for (int i = 0; i < 500; ++i)
        f.elements.InsertElement(TextNode(("item" + std::to_string(i)).c_str()), orders);
    testsupport::TempDir dir;
    const std::string xsd = dir.file("closed.xsd").string();
    f.elementPrompts.generatePath = xsd;
    f.doc.SetModifiedFlag(true);
    bool tried = false, visibleAfter = false;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (tried || f.frame->isEnabled())
            return;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() != QStringLiteral("CDCALCPROGRESS") || !top->isVisible())
                continue;
            tried = true;
            QCloseEvent closeBox;
            QSpontaneKeyEvent::setSpontaneous(&closeBox);
            QCoreApplication::instance()->notify(f.frame->windowHandle(), &closeBox);
            visibleAfter = f.frame->isVisible();
        }
    });
    timer.start();
    select(orders);
    ASSERT_TRUE(run(cmd::kGenerateSchema));
    timer.stop();
    ASSERT_TRUE(tried);
    EXPECT_TRUE(visibleAfter);
    EXPECT_TRUE(f.prompts.askedTitles.empty());
    EXPECT_TRUE(std::filesystem::exists(xsd));
    EXPECT_TRUE(f.frame->isVisible());
    EXPECT_TRUE(f.frame->isEnabled());
}

// The status bar names the schema written by its path as it stands (UTF-8),
// letters beyond Windows-1252 included.
TEST_F(FrameElementTest, TheStatusBarNamesTheSchemaWrittenAsItsPathStands)
{
    CElementDialogPrompts dialogs(f.frame.get());
    f.elementPrompts.real = &dialogs;
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.file("B\u00fccher \u03a9"));
    const std::string xsd = dir.file("B\u00fccher \u03a9/out.xsd").string();
    f.elementPrompts.generatePath = xsd;
    select(orders);
    ASSERT_TRUE(run(cmd::kGenerateSchema));
    ASSERT_TRUE(std::filesystem::exists(xsd));
    EXPECT_EQ(f.frame->StatusBarEx()->PaneText(1), QString::fromUtf8("Schema written: " + xsd));
}

// A schema that cannot be written is told with the file and the reason, and
// nothing is left behind: the folder went away after the dialog, a file
// stands where the folder should be, or the name is a folder's.
TEST_F(FrameElementTest, GenerateSchemaTellsAWriteThatFailsWithTheFileAndItsReason)
{
    CElementDialogPrompts dialogs(f.frame.get());
    f.elementPrompts.real = &dialogs;
    testsupport::TempDir dir;
    std::ofstream(dir.file("plain").string()) << "a file, not a folder";
    std::filesystem::create_directories(dir.file("taken"));
    struct Case {
        const char* what;
        std::string path;
        std::string reason; // empty: any reason
    };
    const Case cases[] = {
        {"the folder is gone", dir.file("gone/schema.xsd").string(), std::strerror(ENOENT)},
        {"a file where the folder should be", dir.file("plain/schema.xsd").string(), std::strerror(ENOTDIR)},
        {"the name of a folder", dir.file("taken").string(), ""},
    };
    select(orders);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.frame->StatusBarEx()->SetPaneText(1, QStringLiteral("before"));
        const std::size_t before = f.reset.messages->boxes().size();
        f.elementPrompts.generatePath = c.path;
        ASSERT_TRUE(run(cmd::kGenerateSchema));
        EXPECT_EQ(f.reset.messages->boxes().size(), before + 1) << "no message";
        if (f.reset.messages->boxes().size() != before + 1)
            continue;
        const MessageRequest box = f.reset.messages->boxes().back();
        EXPECT_EQ(box.stringId, 1560u);
        EXPECT_NE(box.style & MB_ICONSTOP, 0u);
        const std::string shown = ShownText(box).toStdString();
        const std::string head = "Cannot write the schema file \"" + c.path + "\".\n\n";
        ASSERT_EQ(shown.substr(0, head.size()), head) << shown;
        const std::string reason = shown.substr(head.size());
        EXPECT_FALSE(reason.empty()) << shown;
        if (!c.reason.empty()) {
            EXPECT_EQ(reason, c.reason);
        }
        EXPECT_NE(f.frame->StatusBarEx()->PaneText(1).left(15), QStringLiteral("Schema written:"));
        EXPECT_FALSE(f.frame->StatusBarEx()->IsInProgress());
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("gone")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("taken")));
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("taken")));
    // Nothing of the attempts stays beside the files that are there.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"plain", "taken"}));
}

// The save dialog of Generate Schema takes no file in a folder that does not
// exist: Enter on such a name says the folder is missing and the dialog stays
// open; a name in a folder that exists is then written and named in the status bar.
TEST_F(FrameElementTest, GenerateSchemasSaveDialogRefusesAFileInAFolderThatDoesNotExist)
{
    CElementDialogPrompts dialogs(f.frame.get());
    f.elementPrompts.real = &dialogs;
    f.elementPrompts.askRealPath = true;
    testsupport::TempDir dir;
    const std::string previousFolder = GetFolderSetting(kFolderDtd);
    SetFolderSetting(kFolderDtd, dir.path().string() + "/");
    const std::string missing = dir.file("no-such-folder/schema.xsd").string();
    const std::string written = dir.file("schema.xsd").string();

    // Types each name into the dialog and presses Enter, as the user does;
    // notes whether the dialog is still open after each.
    std::vector<bool> openAfter;
    const std::vector<std::string> names{missing, written};
    QTimer typist;
    typist.setInterval(5);
    int ticks = 0;
    QObject::connect(&typist, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != QStringLiteral("GenerateSchemaDialog") || !dialog->isVisible())
            return;
        if (openAfter.size() == names.size() || ++ticks > 200) {
            dialog->reject(); // never hangs the test
            return;
        }
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setText(QString::fromStdString(names[openAfter.size()]));
        QTest::keyClick(edit, Qt::Key_Return);
        QApplication::processEvents();
        openAfter.push_back(dialog->isVisible());
    });
    typist.start();
    select(orders);
    ASSERT_TRUE(run(cmd::kGenerateSchema));
    typist.stop();
    SetFolderSetting(kFolderDtd, previousFolder);

    ASSERT_FALSE(openAfter.empty()) << "the dialog never showed";
    EXPECT_TRUE(openAfter.front()) << "the dialog closed on a file in a folder that does not exist";
    ASSERT_FALSE(f.reset.messages->boxes().empty()) << "nothing said the folder is missing";
    const MessageRequest box = f.reset.messages->boxes().front();
    EXPECT_EQ(box.stringId, 1295u);
    EXPECT_EQ(ShownText(box).toStdString(), "Directory " + dir.file("no-such-folder").string() + " does not exist.");
    EXPECT_EQ(f.reset.messages->boxes().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir.file("no-such-folder")));
    EXPECT_EQ(openAfter, (std::vector<bool>{true, false}));
    EXPECT_TRUE(std::filesystem::exists(written));
    EXPECT_EQ(f.frame->StatusBarEx()->PaneText(1), QString::fromStdString("Schema written: " + written));
}

TEST_F(FrameElementTest, DeleteAsksByWhetherTheElementHasSubelements)
{
    select(order);
    f.reset.messages->queueReply(IDCANCEL);
    ASSERT_TRUE(run(cmd::kDeleteElement));
    EXPECT_EQ(names(orders), (std::vector<std::string>{"order", "note"}));
    ASSERT_FALSE(f.reset.messages->boxes().empty());
    EXPECT_EQ(f.reset.messages->boxes().back().stringId, 222u);
    EXPECT_EQ(f.reset.messages->boxes().back().text, "Okay to delete element \"order\" and all its subelements?");

    select(note);
    f.reset.messages->queueReply(IDOK);
    ASSERT_TRUE(run(cmd::kDeleteElement));
    EXPECT_EQ(f.reset.messages->boxes().back().stringId, 221u);
    EXPECT_EQ(names(orders), std::vector<std::string>{"order"});
    EXPECT_TRUE(f.doc.IsModified());
}

TEST_F(FrameElementTest, CloneTheBranchAsTheLastChildOfItsParent)
{
    select(line);
    ASSERT_TRUE(run(cmd::kCloneElement));
    EXPECT_EQ(names(order), (std::vector<std::string>{"id", "line", "line"}));
    const CElementTreeItem* copy = order->GetChild(2);
    EXPECT_EQ(tree().SelectedItem(), copy);
    EXPECT_EQ(names(copy), std::vector<std::string>{"qty"});
    EXPECT_NE(&copy->GetChild(0)->GetNode(), &qty->GetNode());
    EXPECT_TRUE(tree().isExpanded(tree().IndexOf(copy)));
}

TEST_F(FrameElementTest, PromoteAndDemoteMoveTheBranchALevel)
{
    select(qty);
    ASSERT_TRUE(run(cmd::kPromoteElement)); // behind its parent
    EXPECT_EQ(names(order), (std::vector<std::string>{"id", "line", "qty"}));
    EXPECT_EQ(tree().SelectedItem(), qty);

    select(qty);
    ASSERT_TRUE(run(cmd::kDemoteElement)); // under line, its previous sibling
    EXPECT_EQ(names(order), (std::vector<std::string>{"id", "line"}));
    EXPECT_EQ(names(line), std::vector<std::string>{"qty"});
    EXPECT_EQ(tree().SelectedItem()->GetNode().GetName(), "qty");
    EXPECT_TRUE(tree().isExpanded(tree().IndexOf(line)));
}

TEST_F(FrameElementTest, NestingOfTheLimitIsRefusedOneDeeperWithAMessage)
{
    // A chain down to the deepest level the tree holds, under order.
    CElementTreeItem* deepest = line;
    while (deepest->GetDepth() < kMaxElementDepth - 1)
        deepest = f.elements.InsertElement(CElementNode("e"), deepest);
    CElementTreeItem* beside = f.elements.InsertElement(CElementNode("leaf"), deepest->GetParent());
    CElementTreeItem* below = f.elements.InsertElement(CElementNode("x"), beside->GetParent());
    ASSERT_NE(below, nullptr);
    const int items = countItems();

    // Demote under deepest's sibling: refused, the tree as it was.
    ASSERT_TRUE(f.elements.MoveItemAfter(beside, deepest));
    select(below);
    EXPECT_TRUE(enabled(cmd::kDemoteElement));
    ASSERT_TRUE(run(cmd::kDemoteElement));
    EXPECT_EQ(countItems(), items);
    EXPECT_EQ(below->GetParent(), beside->GetParent());
    EXPECT_EQ(shownIds(), std::vector<unsigned>{1470});

    // A new element under the deepest: refused.
    select(deepest);
    f.elementPrompts.edits.push_back(CElementNode("deeper"));
    ASSERT_TRUE(run(cmd::kNewElement));
    EXPECT_EQ(deepest->GetChildCount(), 0);
    EXPECT_EQ(shownIds(), (std::vector<unsigned>{1470, 1470}));

    // Insert new root: the whole tree one level down would be too deep.
    select(orders);
    ASSERT_TRUE(run(cmd::kInsertRoot));
    EXPECT_EQ(f.elements.GetRootItem(), orders);
    EXPECT_EQ(f.elements.GetRootItems().size(), 1u);
    EXPECT_EQ(countItems(), items);
    EXPECT_EQ(shownIds(), (std::vector<unsigned>{1470, 1470, 1470}));

    // A paste under the deepest: offered (it has no text), and refused with the message.
    CElementTree small;
    small.InsertElement(CElementNode("b"), small.InsertElement(CElementNode("a"), nullptr));
    ASSERT_TRUE(CopyDataToClipboard(MakeElementMimeData(*small.GetRootItem())));
    select(deepest);
    ASSERT_TRUE(run(cmd::kPaste));
    EXPECT_EQ(countItems(), items);
    EXPECT_EQ(shownIds().back(), 1470u);
}

TEST_F(FrameElementTest, InsertRootKeepsTheTreeOneLevelDownAndRenamesTheNewRoot)
{
    select(orders);
    ASSERT_TRUE(run(cmd::kInsertRoot));
    CElementTreeItem* root = f.elements.GetRootItem();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(f.elements.GetRootItems().size(), 1u);
    EXPECT_EQ(root->GetNode().GetName(), "NewElement");
    EXPECT_EQ(names(root), std::vector<std::string>{"orders"});
    EXPECT_EQ(names(root->GetChild(0)), (std::vector<std::string>{"order", "note"}));
    EXPECT_EQ(tree().SelectedItem(), root);
    // The user types its name at once.
    QLineEdit* editor = openLabelEditor();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("shipment"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(root->GetNode().GetName(), "shipment");
}

TEST_F(FrameElementTest, RemoveRootLeavesItsOnlyChildOrNothing)
{
    select(orders);
    EXPECT_FALSE(enabled(cmd::kRemoveRoot)); // two children
    f.elements.DeleteItem(note);
    select(orders);
    f.reset.messages->queueReply(IDCANCEL);
    ASSERT_TRUE(run(cmd::kRemoveRoot));
    EXPECT_EQ(f.elements.GetRootItem(), orders);
    EXPECT_EQ(f.reset.messages->boxes().back().text, "Okay to remove root element \"orders\"?");

    select(orders);
    ASSERT_TRUE(run(cmd::kRemoveRoot));
    CElementTreeItem* root = f.elements.GetRootItem();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetNode().GetName(), "order");
    EXPECT_EQ(f.elements.GetRootItems().size(), 1u);
    EXPECT_EQ(names(root), (std::vector<std::string>{"id", "line"}));
    EXPECT_EQ(tree().SelectedItem(), root);

    f.elements.DeleteChildren(root);
    select(root);
    ASSERT_TRUE(run(cmd::kRemoveRoot));
    EXPECT_TRUE(f.elements.IsEmpty());
}

TEST_F(FrameElementTest, RenameStartsEditingAndTheDocumentTakesTheTrimmedName)
{
    f.engine.SetPreviewOutOfDate(false);
    select(note);
    ASSERT_TRUE(run(cmd::kRenameElement));
    QLineEdit* editor = openLabelEditor();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("  remark "));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(note->GetNode().GetName(), "remark");
    // The text data item is named like its element.
    EXPECT_EQ(note->GetNode().FindTextDatum()->GetName(), "remark");
    EXPECT_TRUE(f.doc.IsModified());
    EXPECT_TRUE(f.engine.IsPreviewOutOfDate());
}

// Output > Rename that ends with the name the element had, by Return or by
// Output > Delete answered with Cancel while the label is being edited,
// leaves the profile and the preview as they were. Another case is a new name.
TEST_F(FrameElementTest, ARenameThatKeepsTheNameOrACancelledDeleteChangesNothing)
{
    struct Case {
        const char* what;
        QString typed; // null: the editor's text as it opened
        bool deleteCancelled;
        bool modified;
        std::string stored;
    };
    const Case cases[] = {
        {"Return at once", QString(), false, false, "note"},
        {"the name again between blanks", QStringLiteral(" note  "), false, false, "note"},
        {"Delete cancelled", QString(), true, false, "note"},
        {"another case", QStringLiteral("Note"), false, true, "Note"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.elements.SetItemName(note, "note");
        SetProfileModified(false);
        f.engine.SetPreviewOutOfDate(false);
        select(note);
        ASSERT_TRUE(run(cmd::kRenameElement));
        QLineEdit* editor = openLabelEditor();
        ASSERT_NE(editor, nullptr);
        if (!c.typed.isNull())
            editor->setText(c.typed);
        if (c.deleteCancelled) {
            f.reset.messages->queueReply(IDCANCEL);
            ASSERT_TRUE(run(cmd::kDeleteElement));
            EXPECT_EQ(shownIds().back(), 221u);
            EXPECT_EQ(names(orders), (std::vector<std::string>{"order", "note"}));
        } else {
            QTest::keyClick(editor, Qt::Key_Return);
        }
        QApplication::processEvents();
        EXPECT_EQ(openLabelEditor(), nullptr) << "the label edit has ended";
        EXPECT_EQ(note->GetNode().GetName(), c.stored);
        EXPECT_EQ(note->GetNode().FindTextDatum()->GetName(), c.stored);
        EXPECT_EQ(f.doc.IsModified(), c.modified);
        EXPECT_EQ(f.frame->isWindowModified(), c.modified);
        EXPECT_EQ(f.engine.IsPreviewOutOfDate(), c.modified);
    }
}

TEST_F(FrameElementTest, CutCopyAndPasteGoToTheTreeWithTheFocus)
{
    // The older clipboard keys work too.
    EXPECT_TRUE(f.frame->Action(cmd::kCopy)->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Insert)));
    EXPECT_TRUE(f.frame->Action(cmd::kCut)->shortcuts().contains(QKeySequence(Qt::SHIFT | Qt::Key_Delete)));
    EXPECT_TRUE(f.frame->Action(cmd::kPaste)->shortcuts().contains(QKeySequence(Qt::SHIFT | Qt::Key_Insert)));

    // The focus in the tree: Copy copies the element, not report text.
    select(line);
    ASSERT_TRUE(run(cmd::kCopy));
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data->hasFormat(QString::fromLatin1(kElementMimeType)));
    EXPECT_TRUE(data->text().startsWith(QStringLiteral("<element_node>\n <name>line</name>\n")));

    // Paste only where CanPaste says: not into an element with text.
    select(id);
    EXPECT_FALSE(enabled(cmd::kPaste));
    select(orders);
    ASSERT_TRUE(run(cmd::kPaste));
    EXPECT_EQ(names(orders), (std::vector<std::string>{"order", "note", "line"}));
    EXPECT_TRUE(tree().isExpanded(tree().IndexOf(orders)));

    select(note);
    ASSERT_TRUE(run(cmd::kCut));
    EXPECT_EQ(names(orders), (std::vector<std::string>{"order", "line"}));
    select(order);
    ASSERT_TRUE(run(cmd::kPaste));
    EXPECT_EQ(names(order), (std::vector<std::string>{"id", "line", "note"}));

    // Without the focus in the tree Cut and Paste are off; the build engine's work keeps them off too.
    f.frame->View()->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(enabled(cmd::kCut));
    EXPECT_FALSE(enabled(cmd::kPaste));
    select(order);
    ASSERT_TRUE(f.engine.StartJob(std::make_unique<BuildUntilCancelled>(), kJobExport, nullptr, 0));
    EXPECT_FALSE(enabled(cmd::kPaste));
    EXPECT_FALSE(enabled(cmd::kCut));
    EXPECT_TRUE(enabled(cmd::kCopy));
}

// Paste of elements it cannot take: refused with a message that says why,
// nothing inserted. Paste stays offered while the private type is there.
TEST_F(FrameElementTest, PasteRefusesADamagedOversizedOrTooDeepFragmentWithItsReason)
{
    std::string deep;
    for (int i = 0; i <= kMaxElementDepth; ++i)
        deep += "<element_node>\n<name>e</name>\n";
    for (int i = 0; i <= kMaxElementDepth; ++i)
        deep += "</element_node>\n";
    struct Case {
        const char* what;
        QByteArray bytes;
        unsigned message;
        const char* reason; // a part of the message's text
    };
    const Case cases[] = {
        {"cut short", QByteArray("<element_node>\n <name>a</name>\n <datum>\n"), 1485u, "cannot be pasted"},
        {"another fragment", QByteArray("<field><name>x</name></field>\n"), 1485u, "not one whole element branch"},
        {"a bad element name", QByteArray("<element_node>\n <name>1a</name>\n</element_node>\n"), 1485u,
         "cannot be pasted"},
        {"oversized", QByteArray(kMaxElementClipboardBytes + 1, ' '), 1484u, "more than 16777216 bytes"},
        {"too deep", QByteArray::fromStdString(deep), 1486u, "more than 256 levels deep"},
    };
    const int items = countItems();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto data = std::make_unique<QMimeData>();
        data->setData(QString::fromLatin1(kElementMimeType), c.bytes);
        ASSERT_TRUE(CopyDataToClipboard(std::move(data)));
        f.doc.SetModifiedFlag(false);
        select(order);
        ASSERT_TRUE(run(cmd::kPaste));
        ASSERT_FALSE(f.reset.messages->boxes().empty());
        const MessageRequest box = f.reset.messages->boxes().back();
        EXPECT_EQ(box.stringId, c.message);
        EXPECT_NE(box.text.find(c.reason), std::string::npos) << box.text;
        EXPECT_EQ(countItems(), items);
        EXPECT_FALSE(f.doc.IsModified());
    }
    EXPECT_EQ(f.reset.messages->boxes().size(), std::size(cases));
}

TEST_F(FrameElementTest, APageLinkSelectsTheNumberedSibling)
{
    f.elements.InsertElement(CElementNode("line"), order);
    CElementTreeItem* second = order->GetChild(2);
    f.frame->SwitchMode(0, 0);
    f.frame->OnBrowserHyperlink(brightel::kHyperlinkElement, "orders/order/line(2)");
    EXPECT_EQ(f.frame->Mode(), 1);
    EXPECT_EQ(tree().SelectedItem(), second);
    f.frame->OnBrowserHyperlink(brightel::kHyperlinkElement, "orders/order/line");
    EXPECT_EQ(tree().SelectedItem(), line);
}

TEST_F(FrameElementTest, TheAnalysisPagesLinksReachEveryRepeatedSibling)
{
    // Three unmapped line elements under order: the analysis names them as
    // its links do, and each link selects its own element.
    CElementNode unmapped("line");
    unmapped.SetTrigger(kTriggerUnmapped, -1);
    line->GetNode().SetTrigger(kTriggerUnmapped, -1);
    f.elements.InsertElement(unmapped, order);
    f.elements.InsertElement(unmapped, order);
    CAnalysisLists lists;
    CollectAnalysis(*orders, "orders", &f.fields, lists);
    const std::vector<const CElementTreeItem*> lines = {line, order->GetChild(2), order->GetChild(3)};
    std::vector<std::string> linePaths;
    for (const std::string& path : lists.unmapped)
        if (path.rfind("orders/order/line", 0) == 0)
            linePaths.push_back(path);
    ASSERT_EQ(linePaths, (std::vector<std::string>{"orders/order/line", "orders/order/line(2)", "orders/order/line(3)"}));
    f.frame->SwitchMode(0, 0);
    for (size_t i = 0; i < linePaths.size(); ++i) {
        SCOPED_TRACE(linePaths[i]);
        tree().SelectItem(nullptr);
        f.frame->OnBrowserHyperlink(brightel::kHyperlinkElement, linePaths[i]);
        EXPECT_EQ(f.frame->Mode(), 1);
        EXPECT_EQ(tree().SelectedItem(), lines[i]);
    }
}

TEST(FrameElementStrings, EveryTextTheElementSideLoadsExists)
{
    // A missing confirmation would let a delete go ahead unasked.
    // The window's questions and captions, the tree's messages and hint, the schema log's headings.
    for (unsigned id : {207u, 219u, 220u, 221u, 222u, 248u, 445u, 470u, 910u, 911u, 912u, 913u, 914u, 915u, 1217u,
                        1410u, 1470u, 32889u})
        EXPECT_FALSE(LoadResString(id).empty()) << id;
}

TEST_F(FrameElementTest, ImportAddsTheTemplatesElementsUnderTheSelection)
{
    GetLevelArray()[1].SetDefinition(1, "Invoice", "Invoice", 1, {"Invoice"}, 0, false, 0, 0);
    select(line);
    f.elementPrompts.importTemplate = -1; // the whole template hierarchy
    ASSERT_TRUE(run(cmd::kImportElements));
    EXPECT_EQ(f.elementPrompts.importQuestions, 1);
    ASSERT_EQ(line->GetChildCount(), 2);
    const CElementNode& imported = line->GetChild(1)->GetNode();
    EXPECT_EQ(imported.GetName(), "Invoice");
    EXPECT_EQ(imported.GetTriggerMode(), kTriggerPerTemplate);
    EXPECT_EQ(tree().SelectedItem(), line);
    EXPECT_TRUE(f.doc.IsModified());

    // A second import of the same template: it repeats on an element already.
    select(note->GetParent());
    ASSERT_TRUE(run(cmd::kImportElements));
    EXPECT_EQ(orders->GetChild(2)->GetNode().GetTriggerMode(), kTriggerOnce);

    // Cancel adds nothing.
    f.elementPrompts.importTemplate.reset();
    select(orders);
    ASSERT_TRUE(run(cmd::kImportElements));
    EXPECT_EQ(orders->GetChildCount(), 3);
}

TEST_F(FrameElementTest, AProfileLoadExpandsToFitAndAFreshProfileEmptiesTheTree)
{
    // 1 root, 10 children, 60 grandchildren: root and children show.
    f.elements.Clear();
    CElementTreeItem* root = f.elements.InsertElement(CElementNode("root"), nullptr);
    for (int i = 0; i < 10; ++i) {
        CElementTreeItem* child = f.elements.InsertElement(CElementNode("child"), root);
        for (int j = 0; j < 6; ++j)
            f.elements.InsertElement(CElementNode("grandchild"), child);
    }
    f.frame->AfterProfileLoaded();
    EXPECT_TRUE(tree().isExpanded(tree().IndexOf(root)));
    EXPECT_FALSE(tree().isExpanded(tree().IndexOf(root->GetChild(0))));

    f.doc.OnNewDocument();
    EXPECT_TRUE(f.elements.IsEmpty());
    EXPECT_EQ(tree().Model()->rowCount(), 0);
}
