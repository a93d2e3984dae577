// The object list dialogs of the Table tab (Calculated Fields, Address
// Blocks) over a profile written by the program's own profile writer and read
// back through Open Profile, with the build engine on its worker: Delete then
// Cancel puts the table, the blocks and the filters back as they were, and
// nothing afterwards reads a field of a table that is gone; a formula left
// naming a deleted field works again once New brings a field of that name,
// whether the profile is saved and read back in between or after.

#include "AppTestSupport.h"
#include "EngineOf.h"
#include "FrameOverTableFixture.h"
#include "tests/outputui/TableViewFixture.h"

#include "app/CommandIds.h"
#include "app/DialogPrompts.h"
#include "app/MainFrame.h"
#include "app/MainView.h"
#include "app/ProfileDocument.h"
#include "app/ProgramStore.h"
#include "core/ShellServices.h"
#include "core/Win1252.h"
#include "dialogbase/DialogIds.h"
#include "dialogbase/ListBoxEx.h"
#include "engine/AddressBlock.h"
#include "engine/AddressBlockList.h"
#include "engine/AddressBlockServices.h"
#include "engine/ApplyAddressBlock.h"
#include "engine/FieldReferences.h"
#include "engine/FormulaTokens.h"
#include "engine/LookupField.h"
#include "engine/ParseContext.h"
#include "engine/TemplateFieldLists.h"
#include "outputui/FieldGeneralPage.h"
#include "outputui/FieldPropertiesSheet.h"
#include "outputui/FieldStyleDialogs.h"
#include "outputui/FormulaPage.h"
#include "outputui/InsertRichEditCtrl.h"
#include "outputui/SelectObDialog.h"
#include "outputui/SelectVfDialog.h"
#include "outputui/TableView.h"
#include "schema/ElementTree.h"
#include "support/MakeAddressBlock.h"
#include "support/SelectListEntry.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

#include <functional>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace tarnwick;

constexpr int kIdNewButton = 8200;
constexpr int kIdDeleteButton = 8202;

// Runs `act` on the modal widget of type T once it runs; any other modal
// widget is closed, so that nothing waits on a window the test did not expect.
template <typename T>
void WhenModal(std::function<void(T&)> act, bool* seen)
{
    QTimer::singleShot(0, [act = std::move(act), seen] {
        auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
        *seen = modal != nullptr;
        if (modal) {
            act(*modal);
            if (modal->isVisible())
                modal->close();
        } else if (QWidget* other = QApplication::activeModalWidget()) {
            other->close();
        }
    });
}

void Click(QWidget& parent, int id)
{
    auto* button = parent.findChild<QPushButton*>(QString::number(id));
    ASSERT_NE(button, nullptr) << id;
    button->click();
    QApplication::processEvents();
}

void CollectReferences(const parsenode& node, std::vector<const CTableField*>& out)
{
    if (node.token.code == formula::kTokField)
        out.push_back(node.token.field);
    for (const auto& child : node.children)
        CollectReferences(*child, out);
}

class FrameObjectListProfileTest : public TableViewFixture {
protected:
    void SetUp() override
    {
        TableViewFixture::SetUp();
        savedProfileFolder = GetFolderSetting(kFolderProfile);
        table.SetMainTable(true);
        GetAddressBlockList().DeleteAll();
        previousBlocks = SetAddressBlocks(std::make_shared<CAddressBlockServices>());
        SetFieldTableInUseProvider([this] { return &table; });
        SetActiveDocument(&doc);
        doc.SetHooks(apptest::TableWindowHooks(window, table, elements));
        engineHost = std::make_unique<apptest::EngineOf>(*engine);
        CMainFrame::Services services;
        services.doc = &doc;
        services.engine = engineHost.get();
        services.fields = &table;
        services.elements = &elements;
        services.elementPrompts = &elementPrompts;
        services.outputPrompts = &outputPrompts;
        services.prompts = &dialogPrompts;
        window = std::make_unique<CMainFrame>(services);
        dialogPrompts.SetParent(window.get());
        window->resize(900, 700);
        window->show();
        engine->SetMainFrame(window.get());
    }
    void TearDown() override
    {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
        if (engine->GetCurrentJob()) {
            engine->GetCurrentJob()->Cancel();
            engine->CompleteJob(false);
        }
        engine->SetMainFrame(nullptr);
        window.reset();
        SetActiveDocument(nullptr);
        SetFieldTableInUseProvider({});
        SetAddressBlocks(previousBlocks);
        GetAddressBlockList().DeleteAll();
        SetFolderSetting(kFolderProfile, savedProfileFolder);
        TableViewFixture::TearDown();
    }

    std::string OrdersReport()
    {
        return UseReport({{
            "Sales listing",
            Place({{0, "ORDER"}, {8, "12"}, {16, "7"}, {24, "12 Main Street"}, {46, "Springfield, IL 62704"}}),
            Place({{0, "ORDER"}, {8, "3"}, {16, "40"}, {24, "400 Bay Street"}, {46, "Toronto, ON  M5H 2Y4"}}),
        }});
    }

    // Formulas, a lookup, a filter and an address block that name each other:
    // F2 names F1, the filter names F1, the lookup's input is F2, the block's
    // input is the formula Town, and the formula Label names one of its
    // outputs (address fields).
    void MakeProfile()
    {
        OrdersReport();
        Define(1, "ORDER", 1);
        GetLevelArray()[1].SetName("Orders");
        AddField("eg_40", kFieldNumeric, 1, 0, 8, 6);
        AddField("eg_199_99", kFieldNumeric, 1, 0, 16, 6);
        AddField("Street", kFieldCharacter, 1, 0, 24, 20);
        AddField("CityLine", kFieldCharacter, 1, 0, 46, 24);
        AddFormula("F1", kFieldNumeric, "eg_40 * 2");
        AddFormula("F2", kFieldNumeric, "F1 + 1");
        AddFormula("F3", kFieldNumeric, "eg_199_99 + 1");
        AddFormula("Town", kFieldCharacter, "CityLine");
        auto lookup = std::make_unique<CLookupField>("Band", kFieldCharacter, 10, 0, true);
        lookup->SetLevel(1);
        lookup->SetInputFieldName("F2");
        lookup->SetTable({"25", "7"}, {"high", "low"});
        CLookupField* band = lookup.get();
        std::unique_ptr<CTableField> owned = std::move(lookup);
        ASSERT_TRUE(table.AddField(owned));
        CParseContext parse(&table);
        ASSERT_TRUE(band->Compile({}, &parse));
        SetFilter(1, "Big", "F1 > 10");
        const CAddressBlock block = testsupport::MakeAddressBlock(
            "Ship", {"Street", "Town"}, {{kAddressCity, "ShipCity"}, {kAddressRegion, "ShipRegion"}});
        ASSERT_TRUE(ApplyAddressBlock(nullptr, &block, &table));
        AddFormula("Label", kFieldCharacter, "ShipCity + Street");
        ASSERT_EQ(Invalid(), std::vector<std::string>{});
    }

    // Written by the program's store, the mapping closed with Close All and the
    // file read back with Open Profile, then the report loaded again and the
    // template's table shown.
    void SaveCloseAndOpen(const char* kept = "F1")
    {
        const std::string path = dir.file("orders profile é & 50%.pz").string();
        ASSERT_TRUE(store->Save(path, ProfileOutputOptions{}));
        window->UpdateCommands();
        ASSERT_TRUE(window->Action(cmd::kCloseAll)->isEnabled());
        window->Action(cmd::kCloseAll)->trigger();
        QApplication::processEvents();
        ASSERT_EQ(table.FindField(kept), nullptr);

        ASSERT_NO_FATAL_FAILURE(apptest::OpenProfile(*window, path));
        QApplication::processEvents();
        std::string shown;
        for (const MessageRequest& box : messages->boxes())
            shown += ShownText(box).toStdString() + "\n";
        ASSERT_EQ(doc.PathName(), path) << shown;
        ASSERT_NE(table.FindField(kept), nullptr);

        files.CloseAll();
        OrdersReport();
        ASSERT_TRUE(BuildTables());
        apptest::ShowTemplateOne(*window, apptest::kTableTab);
        ASSERT_EQ(window->TableView()->ShownTemplate(), 1);
    }

    // The table command opens its dialog; the entry is selected, deleted with
    // the dialog's Delete and the dialog left with Cancel.
    void DeleteThenCancel(int command, const std::string& entry)
    {
        window->UpdateCommands();
        ASSERT_TRUE(window->Action(command)->isEnabled());
        bool seen = false;
        bool deleted = false;
        // Runs inside the dialog's own event loop, before the command returns.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CSelectObDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                if (QWidget* other = QApplication::activeModalWidget())
                    other->close();
                return;
            }
            seen = true;
            for (int i = 0; i < dialog->List()->GetCount(); ++i) {
                const std::string text = cp1252::fromQString(dialog->List()->GetText(i));
                if (text.substr(0, text.find('\t')) == entry)
                    dialog->List()->setCurrentRow(i);
            }
            const int before = dialog->List()->GetCount();
            dialog->findChild<QPushButton*>(QString::number(kIdDeleteButton))->click();
            QApplication::processEvents();
            deleted = dialog->List()->GetCount() == before - 1;
            dialog->findChild<QPushButton*>(QString::number(kIdCancel))->click();
            if (dialog->isVisible())
                dialog->close();
        });
        window->Action(command)->trigger();
        QApplication::processEvents();
        EXPECT_TRUE(seen);
        EXPECT_TRUE(deleted) << entry;
    }

    // Calculated Fields from the Table tab: `act` works the dialog, then OK.
    void InCalculatedFields(const std::function<void(CSelectVfDialog&)>& act)
    {
        window->UpdateCommands();
        ASSERT_TRUE(window->Action(tablecmd::kCalculatedFields)->isEnabled());
        bool seen = false;
        WhenModal<CSelectVfDialog>(
            [&](CSelectVfDialog& dialog) {
                act(dialog);
                Click(dialog, kIdOk);
            },
            &seen);
        window->Action(tablecmd::kCalculatedFields)->trigger();
        QApplication::processEvents();
        EXPECT_TRUE(seen);
    }
    static void Select(CSelectVfDialog& dialog, const std::string& name)
    {
        testsupport::SelectListEntry(*dialog.List(), name);
    }
    // New > Formula, the name and the formula typed as a user would (the
    // type left as the sheet makes it), OK.
    static void NewFormula(CSelectVfDialog& dialog, const QString& name, const QString& expression)
    {
        bool styleSeen = false;
        bool sheetSeen = false;
        bool closed = false;
        WhenModal<CCalcFieldStyleDlg>(
            [&](CCalcFieldStyleDlg& style) {
                style.findChild<QRadioButton*>(QString::number(kIdStyleFormula))->setChecked(true);
                WhenModal<CFieldPropertiesSheet>(
                    [&](CFieldPropertiesSheet& sheet) {
                        sheet.TabControl()->setCurrentIndex(0);
                        QApplication::processEvents();
                        sheet.findChild<QLineEdit*>(QString::number(kIdFieldName))->setText(name);
                        sheet.TabControl()->setCurrentIndex(1);
                        QApplication::processEvents();
                        ASSERT_NE(sheet.FormulaPage(), nullptr);
                        sheet.FormulaPage()->Editor().Expression()->SetText(expression);
                        Click(sheet, kIdOk);
                        closed = !sheet.isVisible();
                    },
                    &sheetSeen);
                style.findChild<QPushButton*>(QString::number(kIdOk))->click();
            },
            &styleSeen);
        Click(dialog, kIdNewButton);
        EXPECT_TRUE(styleSeen);
        EXPECT_TRUE(sheetSeen);
        EXPECT_TRUE(closed) << name.toStdString();
    }
    // The column of the named field in the Table tab, row by row.
    std::vector<std::string> Cells(const std::string& name)
    {
        std::vector<std::string> cells;
        CTableView& view = *window->TableView();
        for (int c = 0; c < view.Model().columnCount(); ++c) {
            const CDisplayField* display = view.GetColumnField(c + 1);
            if (!display || !display->GetField() || display->GetField()->GetName() != name)
                continue;
            for (int r = 0; r < view.Model().rowCount(); ++r)
                cells.push_back(view.Model().data(view.Model().index(r, c), Qt::DisplayRole).toString().toStdString());
        }
        return cells;
    }

    std::vector<std::string> Invalid() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < table.GetFieldCount(); ++i)
            if (table.GetField(i)->IsCalculated() && !table.GetField(i)->IsValid())
                names.push_back(table.GetField(i)->GetName());
        return names;
    }
    // What Cancel must put back: each field with its definition and validity,
    // the blocks and the templates' filters.
    std::vector<std::string> Mapping() const
    {
        std::vector<std::string> rows;
        for (int i = 0; i < table.GetFieldCount(); ++i) {
            const CTableField* field = table.GetField(i);
            std::string row = (field->IsFilter() ? std::string("filter") : field->GetName()) + "|" +
                              std::to_string(field->GetType()) + "|" + std::to_string(field->IsValid());
            if (field->IsCalculated() && !field->IsFilter())
                row += "|" + static_cast<const CCalcField*>(field)->GetDescription();
            rows.push_back(row);
        }
        const CAddressBlockList& blocks = GetAddressBlockList();
        for (int i = 0; i < blocks.GetCount(); ++i)
            rows.push_back("block " + blocks.GetAt(i)->GetName() + "|" + std::to_string(blocks.GetAt(i)->GetState()) +
                           "|" + blocks.GetAt(i)->GetDescription());
        const CCriteriaObject& filter = GetLevelArray()[1].GetCriteria();
        rows.push_back("filter " + filter.GetExpression() + "|" + std::to_string(GetLevelArray()[1].IsFilterOn()) +
                       "|" + std::to_string(table.IsFilterUsable(filter.GetFilterFieldName())));
        return rows;
    }
    // Every field reference of every formula is a field of the table.
    void ExpectFormulasBoundToTheTable() const
    {
        std::set<const CTableField*> own;
        for (int i = 0; i < table.GetFieldCount(); ++i)
            own.insert(table.GetField(i));
        for (int i = 0; i < table.GetFieldCount(); ++i) {
            const auto* formula = dynamic_cast<const CFormulaField*>(table.GetField(i));
            if (!formula || !formula->GetTree())
                continue;
            std::vector<const CTableField*> references;
            CollectReferences(*formula->GetTree(), references);
            for (const CTableField* reference : references)
                EXPECT_TRUE(own.count(reference)) << formula->GetName() << " names a field of another table";
        }
    }

    std::string savedProfileFolder;
    std::shared_ptr<IAddressBlocks> previousBlocks;
    CElementTree elements;
    std::unique_ptr<IProfileStore> store = MakeProgramProfileStore(table, elements);
    apptest::ScriptedPrompts prompts;
    CKestraDoc doc{*store, prompts};
    CDialogPrompts dialogPrompts;
    apptest::ScriptedElementPrompts elementPrompts;
    apptest::ScriptedOutputPrompts outputPrompts;
    std::unique_ptr<apptest::EngineOf> engineHost;
    std::unique_ptr<CMainFrame> window;
};

} // namespace

// Each kind of object deleted in the dialog that lists it, then Cancel: the
// profile read back puts back everything as it was, valid as it was, with
// every formula naming the table's own fields, and the table shows the
// filtered rows again.
TEST_F(FrameObjectListProfileTest, DeleteThenCancelAfterOpenProfilePutsEverythingBack)
{
    struct Case {
        const char* name;
        int command;
        const char* entry;
    };
    const Case cases[] = {
        {"a formula no other object names", tablecmd::kCalculatedFields, "F3"},
        {"a formula that a formula, the filter and a lookup name", tablecmd::kCalculatedFields, "F1"},
        {"a formula that a lookup names", tablecmd::kCalculatedFields, "F2"},
        {"a lookup", tablecmd::kCalculatedFields, "Band"},
        {"a formula that is a block's input", tablecmd::kCalculatedFields, "Town"},
        {"an address block's output", tablecmd::kCalculatedFields, "ShipCity"},
        {"a formula that names an address block's output", tablecmd::kCalculatedFields, "Label"},
        {"an address block whose input is a formula and whose output a formula names", tablecmd::kAddressBlocks,
         "Ship"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        files.CloseAll();
        GetLevelArray().ClearAll();
        table.RemoveAllFields();
        GetAddressBlockList().DeleteAll();
        ASSERT_NO_FATAL_FAILURE(MakeProfile());
        doc.SetModifiedFlag(false);
        ASSERT_NO_FATAL_FAILURE(SaveCloseAndOpen());
        const std::vector<std::string> before = Mapping();
        ASSERT_EQ(Invalid(), std::vector<std::string>{});
        const int rows = window->TableView()->Model().rowCount();

        ASSERT_NO_FATAL_FAILURE(DeleteThenCancel(c.command, c.entry));

        EXPECT_EQ(Mapping(), before);
        ExpectFormulasBoundToTheTable();
        // The formulas compile again against the table, each checking the
        // formulas it names for rings, and the filter's table is built again.
        ReparseAllFormulas(table);
        EXPECT_EQ(Mapping(), before);
        ASSERT_TRUE(BuildTables());
        window->UpdateAllViews();
        QApplication::processEvents();
        EXPECT_EQ(window->TableView()->Model().rowCount(), rows);
    }
}

// F2 names F1; F1 deleted in Calculated Fields turns F2 invalid; a formula
// named F1 made again with New turns F2 valid and computed again, in the
// Table tab and in the rows built again, within the session and in the
// profile saved and read back (whether it is saved before or after F1 comes
// back).
TEST_F(FrameObjectListProfileTest, AFormulaNamingADeletedFieldWorksAgainWhenTheFieldIsMadeAgain)
{
    enum Reopen { kNever, kBetween, kAfter };
    const std::pair<Reopen, const char*> cases[] = {
        {kNever, "within one session"},
        {kBetween, "the profile saved and read back without F1"},
        {kAfter, "the profile saved and read back with F1 listed after F2"},
    };
    for (const auto& [reopen, name] : cases) {
        SCOPED_TRACE(name);
        files.CloseAll();
        GetLevelArray().ClearAll();
        table.RemoveAllFields();
        GetAddressBlockList().DeleteAll();
        ASSERT_NO_FATAL_FAILURE(MakeProfile());
        // Every order shows: a filter that names F1 is switched off when F1 goes.
        GetLevelArray()[1].SetFilterOn(false);
        doc.SetModifiedFlag(false);
        ASSERT_NO_FATAL_FAILURE(SaveCloseAndOpen());
        ASSERT_EQ(Cells("F2"), (std::vector<std::string>{"25", "7"}));

        ASSERT_NO_FATAL_FAILURE(InCalculatedFields([&](CSelectVfDialog& dialog) {
            Select(dialog, "F1");
            Click(dialog, kIdDeleteButton);
        }));
        ASSERT_EQ(table.FindField("F1"), nullptr);
        ASSERT_NE(table.FindField("F2"), nullptr);
        EXPECT_FALSE(table.FindField("F2")->IsValid());
        if (reopen == kBetween) {
            doc.SetModifiedFlag(false);
            ASSERT_NO_FATAL_FAILURE(SaveCloseAndOpen("F2"));
        }

        ASSERT_NO_FATAL_FAILURE(InCalculatedFields(
            [&](CSelectVfDialog& dialog) { NewFormula(dialog, QStringLiteral("F1"), QStringLiteral("eg_40 * 2")); }));
        ASSERT_NE(table.FindField("F1"), nullptr);
        EXPECT_TRUE(table.FindField("F1")->IsValid());
        EXPECT_EQ(Invalid(), std::vector<std::string>{});
        if (reopen == kAfter) {
            doc.SetModifiedFlag(false);
            ASSERT_NO_FATAL_FAILURE(SaveCloseAndOpen());
            EXPECT_EQ(Invalid(), std::vector<std::string>{});
        }
        ASSERT_TRUE(BuildTables());
        window->UpdateAllViews();
        QApplication::processEvents();
        EXPECT_EQ(Cells("F1"), (std::vector<std::string>{"24", "6"}));
        EXPECT_EQ(Cells("F2"), (std::vector<std::string>{"25", "7"}));
        EXPECT_EQ(Cells("Band"), (std::vector<std::string>{"high", "low"}));
    }
}
