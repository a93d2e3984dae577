// The template tree through a saved and reopened profile: the program's
// store writes the templates in the tree's order, so the tree rebuilt after
// loading shows the siblings as they were, and a template the tree does not
// show yet is saved all the same.

#include "AppTestSupport.h"

#include "app/ProgramStore.h"
#include "app/TemplateTreeCtrl.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace tarnwick;

namespace {

QStringList childrenOf(QTreeWidgetItem* parent)
{
    QStringList names;
    for (int i = 0; parent && i < parent->childCount(); ++i)
        names << parent->child(i)->text(0);
    return names;
}

void define(int level, const std::string& name, int parent)
{
    ASSERT_TRUE(GetLevelArray()[level].SetDefinition(level, name, name, 1, {name}, 0, false, 0, 0));
    ASSERT_TRUE(GetLevelArray()[level].SetParent(parent));
    GetLevelArray()[level].SetSequence(level);
}

} // namespace

TEST(TemplateTreeProfile, ReopeningAProfileKeepsTheOrderOfTheTree)
{
    apptest::MappingReset reset;
    testsupport::TempDir dir;
    CReportDB fields;
    CElementTree elements;
    CEngineSlot engine;
    apptest::ScriptedPrompts prompts;
    std::unique_ptr<CMainFrame> frame;
    const auto store = MakeProgramProfileStore(fields, elements, [&frame]() -> ITemplateTree* {
        return frame ? frame->TemplateTree() : nullptr;
    });
    CKestraDoc doc(*store, prompts);
    SetActiveDocument(&doc);
    CMainFrame::Services services;
    services.doc = &doc;
    services.engine = &engine;
    services.fields = &fields;
    services.elements = &elements;
    frame = std::make_unique<CMainFrame>(services);
    CKestraDoc::Hooks hooks;
    hooks.clearMapping = [&] {
        GetLevelArray().ClearAll();
        fields.RemoveAllFields();
        elements.Clear();
    };
    hooks.rebuildFrame = [&] { frame->RebuildTemplateTree(); };
    hooks.afterLoad = [&] { frame->AfterProfileLoaded(); };
    doc.SetHooks(std::move(hooks));

    define(1, "One", -1);
    define(2, "Two", -1);
    define(3, "Three", -1);
    define(4, "Four", 3);
    frame->RebuildTemplateTree();
    CTemplateTreeCtrl& tree = *frame->TemplateTree();
    // Three first among the root's children, and One behind Two.
    tree.MoveTemplate(tree.ItemOf(3), nullptr);
    tree.MoveTemplate(tree.ItemOf(1), tree.ItemOf(2));
    ASSERT_EQ(childrenOf(tree.RootItem()), QStringList({"Three", "Two", "One"}));
    // A template still in the trap bar has no item yet.
    define(5, "Five", -1);

    const std::string path = (dir.path() / "order.pz").string();
    ASSERT_TRUE(doc.DoSave(path));
    GetLevelArray().ClearAll();
    frame->RebuildTemplateTree();
    ASSERT_TRUE(doc.OnOpenDocument(path));

    EXPECT_EQ(childrenOf(tree.RootItem()), QStringList({"Three", "Two", "One", "Five"}));
    EXPECT_EQ(childrenOf(tree.ItemOf(3)), QStringList({"Four"}));
    EXPECT_EQ(GetLevelArray()[4].GetParent(), 3);
    EXPECT_TRUE(GetLevelArray()[5].IsUsed());
    frame.reset();
    SetActiveDocument(nullptr);
}
