/*
 * Tests use RecordingOutputFrame to stand in for the frame that an element tree control talks to.
 * It answers each frame call from public fields and counters that tests read or set, and it sends
 * renames through to the real tree. ShownTree builds a tree, this frame and a control, and links
 * them in its constructor. It installs its own message service there and clears it in its
 * destructor. Its helpers add elements, find where an item sits on screen, drag one item onto
 * another with the mouse, and find the label editor that is open.
 */
#pragma once
// The element tree control's tests share: a window stand-in that records the
// commands the control sends and the changes it reports, and a control shown
// over a tree of its own.

#include "core/Messages.h"
#include "core/RecordingMessageService.h"
#include "dialogbase/TreeDrag.h"
#include "engine/ReportDB.h"
#include "outputui/ElementTreeCtrl.h"
#include "outputui/ElementTreeModel.h"
#include "outputui/OutputFrame.h"
#include "schema/ElementTree.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace elementtreetest {

using namespace tarnwick;

class RecordingOutputFrame final : public IOutputFrame {
public:
    explicit RecordingOutputFrame(CElementTree& tree) : m_tree(tree)
    {
        // Each listed command gets one QAction whose text and object name are its id as a number,
        // so tests can find it by object name; CommandAction returns null for any other id.
        for (int id : {elementcmd::kNew, elementcmd::kEdit, elementcmd::kDelete, elementcmd::kClone,
                       elementcmd::kPromote, elementcmd::kDemote, elementcmd::kImport, elementcmd::kRename,
                       elementcmd::kRemoveRoot, elementcmd::kInsertRoot, elementcmd::kSearchXmlNames}) {
            auto action = std::make_unique<QAction>(QString::number(id));
            action->setObjectName(QString::number(id));
            m_actions[id] = std::move(action);
        }
    }

    bool IsEngineIdle() const override { return engineIdle; }
    void SendCommand(int id) override { commands.push_back(id); }
    void UpdateCommands() override { ++updates; }
    QAction* CommandAction(int id) const override
    {
        const auto it = m_actions.find(id);
        return it == m_actions.end() ? nullptr : it->second.get();
    }
    void OnElementsChanged() override { ++changes; }
    // The name is recorded even when the tree refuses it, and the tree's answer is returned, so
    // the control sees a refusal just as it would from a real frame.
    bool RenameElement(CElementTreeItem& item, std::string_view name) override
    {
        renames.emplace_back(name);
        return m_tree.SetItemName(&item, name);
    }
    CElementTree& ElementTree() override { return m_tree; }
    CReportDB& Fields() override { return fields; }
    CElementTreeCtrl* ElementTreeCtrl() const override { return ctrl; }
    ITemplateTree* TemplateTree() const override { return nullptr; }
    IElementTemplateSource* TemplateSource() const override { return nullptr; }
    void BeginProgress(int, const std::string&) override {}
    void SetProgressPos(int) override {}
    void EndProgress() override {}
    std::vector<std::string> RecentSchemas() const override { return {}; }

    // Tests set this to make IsEngineIdle report a busy engine.
    bool engineIdle = true;
    std::vector<int> commands;
    std::vector<std::string> renames;
    int changes = 0;
    int updates = 0;
    CReportDB fields;
    // ShownTree sets this so that ElementTreeCtrl returns the control under test; it stays null
    // otherwise.
    CElementTreeCtrl* ctrl = nullptr;

private:
    CElementTree& m_tree;
    std::map<int, std::unique_ptr<QAction>> m_actions;
};

// A control shown over its own tree, with a recording message service and
// beeps counted.
struct ShownTree {
    ShownTree()
    {
        SetMessageService(messages);
        ctrl.SetTree(&tree);
        ctrl.SetFrame(&frame);
        frame.ctrl = &ctrl;
        // Each beep from the drag helper adds one to beeps, so tests can count refused drops.
        ctrl.Drag().SetBeep([this] { ++beeps; });
        ctrl.resize(400, 600);
        ctrl.show();
    }
    ~ShownTree()
    {
        // Releases the left button at a neutral point in case a test ended with it pressed, then
        // uninstalls the message service so nothing still points at this fixture's one.
        QTest::mouseRelease(ctrl.viewport(), Qt::LeftButton, {}, QPoint(1, 1));
        SetMessageService(nullptr);
    }

    // With text set, the element gets a text datum named after it; the new item comes back from
    // InsertElement.
    CElementTreeItem* add(CElementTreeItem* parent, const char* name, bool text = false)
    {
        CElementNode node(name);
        if (text)
            node.AddDatum(CDatum(name, kDatumText));
        return tree.InsertElement(node, parent);
    }
    // The centre of the item's row; this is only a point on the item while its row is visible in
    // the view.
    QPoint at(const CElementTreeItem* item) { return ctrl.visualRect(ctrl.IndexOf(item)).center(); }
    void drag(const CElementTreeItem* from, const CElementTreeItem* onto)
    {
        QWidget* viewport = ctrl.viewport();
        const QPoint start = at(from);
        const QPoint end = at(onto);
        QTest::mousePress(viewport, Qt::LeftButton, {}, start);
        // The move goes out in four quarter steps instead of one jump: from (10,10) to (10,90) the
        // mouse passes (10,30), (10,50), (10,70) and (10,90).
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(viewport, start + (end - start) * step / 4);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, end);
    }
    // The names of the parent's direct children, in the tree's order.
    static std::vector<std::string> names(const CElementTreeItem* parent)
    {
        std::vector<std::string> out;
        for (const auto& child : parent->GetChildren())
            out.push_back(child->GetNode().GetName());
        return out;
    }
    // The editor commits, and a refusal restarts it, through the event loop.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    // Returns the visible editor named LabelEdit, or null when no label edit is open.
    QLineEdit* labelEditor()
    {
        for (QLineEdit* editor : ctrl.findChildren<QLineEdit*>(QStringLiteral("LabelEdit")))
            if (editor->isVisible())
                return editor;
        return nullptr;
    }

    std::shared_ptr<RecordingMessageService> messages = std::make_shared<RecordingMessageService>();
    CElementTree tree;
    // Members are built in the order they are declared, so tree exists before frame binds its
    // reference to it.
    RecordingOutputFrame frame{tree};
    CElementTreeCtrl ctrl;
    int beeps = 0;
};

} // namespace elementtreetest
