// A block that reads another block's output, through the main window's
// Table tab: whatever takes that output away from it (Address Blocks'
// Delete or Edit of the other block, Delete Field of the output) leaves the
// reading block in the state its definition now gives, listed so, and its
// parse no longer runs; a rename of the output is followed and keeps it
// working. Over a real report, the work file and the build engine on its
// worker.

#include "FrameOverTableFixture.h"
#include "tests/outputui/FieldTableInUse.h"

#include "core/Win1252.h"
#include "dialogbase/DialogIds.h"
#include "dialogbase/ListBoxEx.h"
#include "engine/AddressBlock.h"
#include "engine/AddressBlockList.h"
#include "engine/ApplyAddressBlock.h"
#include "outputui/AddressBlockGeneralPage.h"
#include "outputui/AddressBlockIds.h"
#include "outputui/AddressBlockOutputPage.h"
#include "outputui/AddressBlockPropertiesSheet.h"
#include "outputui/SelectAddressBlockDialog.h"
#include "outputui/TableView.h"
#include "support/MakeAddressBlock.h"
#include "support/SelectListEntry.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace tarnwick;

// How the test takes ALine1 away from B (or renames it).
enum class Change { kDeleteBlock, kEditWithoutOutput, kEditRenamingOutput, kDeleteField };

struct ChainCase {
    const char* name;
    Change change;
    int bState;                          // B's state afterwards
    std::vector<std::string> bInputs;    // B's inputs afterwards
};
void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

class FrameChainedAddressBlocksTest : public FrameOverTableFixture, public ::testing::WithParamInterface<ChainCase> {
protected:
    void BeforeTheWindow() override { tableInUse.emplace(table, elements); }
    void TearDown() override
    {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
        FrameOverTableFixture::TearDown();
    }
    void AfterTheWindow() override { tableInUse.reset(); }

    // A reads Customer and OrderNo and gives ALine1 and ACity; B reads ALine1
    // alone and gives BLine1 and BError (its error code).
    void ShowOrdersWithChainedBlocks()
    {
        BuildOrders();
        using testsupport::MakeAddressBlock;
        const CAddressBlock a =
            MakeAddressBlock("A", {"Customer", "OrderNo"}, {{kAddressLine1, "ALine1"}, {kAddressCity, "ACity"}});
        const CAddressBlock b =
            MakeAddressBlock("B", {"ALine1"}, {{kAddressLine1, "BLine1"}, {kAddressErrorCode, "BError"}});
        for (const CAddressBlock* block : {&a, &b})
            ASSERT_TRUE(ApplyAddressBlock(nullptr, block, &table)) << block->GetName();
        ASSERT_EQ(Block("B").GetState(), kBlockUsable);
        ASSERT_TRUE(BuildTables());
        ShowTemplate(apptest::kTableTab);
    }

    static CAddressBlock& Block(const std::string& name)
    {
        CAddressBlock* block = GetAddressBlockList().FindByName(name);
        EXPECT_NE(block, nullptr) << name;
        static CAddressBlock none;
        return block ? *block : none;
    }

    // The column of the named field in the Table tab, row by row.
    std::vector<std::string> Cells(const std::string& name)
    {
        std::vector<std::string> cells;
        for (int c = 0; c < tableView().Model().columnCount(); ++c) {
            const CDisplayField* display = tableView().GetColumnField(c + 1);
            if (!display || !display->GetField() || display->GetField()->GetName() != name)
                continue;
            for (int r = 0; r < tableView().Model().rowCount(); ++r)
                cells.push_back(
                    tableView().Model().data(tableView().Model().index(r, c), Qt::DisplayRole).toString().toStdString());
        }
        return cells;
    }

    static void Click(QWidget& parent, int id)
    {
        auto* button = parent.findChild<QPushButton*>(QString::number(id));
        ASSERT_NE(button, nullptr) << id;
        button->click();
        QApplication::processEvents();
    }
    static void Select(CSelectAddressBlockDialog& dialog, const std::string& name)
    {
        testsupport::SelectListEntry(*dialog.List(), name);
    }

    // Address Blocks from the Table tab: `act` works the dialog; then each
    // entry's mark is read and the dialog closed with OK.
    std::map<std::string, bool> InAddressBlocks(const std::function<void(CSelectAddressBlockDialog&)>& act)
    {
        std::map<std::string, bool> valid;
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CSelectAddressBlockDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                if (QWidget* other = QApplication::activeModalWidget())
                    other->close();
                return;
            }
            seen = true;
            act(*dialog);
            for (int i = 0; i < dialog->List()->GetCount(); ++i)
                valid[cp1252::fromQString(dialog->List()->GetText(i))] = dialog->List()->IsItemValid(i);
            Click(*dialog, kIdOk);
            if (dialog->isVisible())
                dialog->close();
        });
        EXPECT_TRUE(enabled(tablecmd::kAddressBlocks));
        window->Action(tablecmd::kAddressBlocks)->trigger();
        QApplication::processEvents();
        EXPECT_TRUE(seen);
        return valid;
    }

    // Edit of A in its wizard: General and Input Fields passed with Next,
    // the outputs set as given, Finish.
    void EditA(CSelectAddressBlockDialog& dialog, const std::map<int, std::string>& outputs)
    {
        Select(dialog, "A");
        bool sheetSeen = false;
        QTimer::singleShot(0, [&] {
            auto* sheet = qobject_cast<CAddressBlockPropertiesSheet*>(QApplication::activeModalWidget());
            sheetSeen = sheet != nullptr;
            if (!sheet)
                return;
            Click(*sheet, addressui::kIdWizNext);
            Click(*sheet, addressui::kIdWizNext);
            CAddressBlockOutputPage* page = sheet->OutputPage();
            for (int row = 0; row < CAddressBlockOutputPage::kRows; ++row) {
                const auto found = outputs.find(row);
                page->RowBox(row)->setChecked(found != outputs.end());
                page->RowName(row)->setText(found != outputs.end() ? QString::fromStdString(found->second)
                                                                   : QString());
            }
            Click(*sheet, addressui::kIdWizFinish);
            if (sheet->isVisible())
                sheet->OnCancel();
        });
        Click(dialog, addressui::kIdEdit);
        EXPECT_TRUE(sheetSeen);
    }

    std::optional<FieldTableInUse> tableInUse;
};

} // namespace

TEST_P(FrameChainedAddressBlocksTest, TheReadingBlockTakesTheStateItsDefinitionNowGives)
{
    const ChainCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(ShowOrdersWithChainedBlocks());
    // B parses what A gives: its error code is set on every row.
    const std::vector<std::string> errorsBefore = Cells("BError");
    ASSERT_EQ(errorsBefore.size(), std::size(kOrders));
    for (const std::string& cell : errorsBefore)
        ASSERT_FALSE(cell.empty());

    std::map<std::string, bool> listed;
    switch (c.change) {
    case Change::kDeleteBlock:
        listed = InAddressBlocks([&](CSelectAddressBlockDialog& dialog) {
            Select(dialog, "A");
            Click(dialog, addressui::kIdDelete);
        });
        EXPECT_EQ(GetAddressBlockList().FindByName("A"), nullptr);
        break;
    case Change::kEditWithoutOutput:
        listed = InAddressBlocks([&](CSelectAddressBlockDialog& dialog) { EditA(dialog, {{kAddressCity, "ACity"}}); });
        EXPECT_EQ(Block("A").GetOutputFieldNames(), std::vector<std::string>{"ACity"});
        break;
    case Change::kEditRenamingOutput:
        listed = InAddressBlocks([&](CSelectAddressBlockDialog& dialog) {
            EditA(dialog, {{kAddressLine1, "ALineOne"}, {kAddressCity, "ACity"}});
        });
        EXPECT_EQ(Block("A").GetOutputFieldNames(), (std::vector<std::string>{"ALineOne", "ACity"}));
        break;
    case Change::kDeleteField:
        ASSERT_NO_FATAL_FAILURE(DeleteField("ALine1"));
        listed = InAddressBlocks([](CSelectAddressBlockDialog&) {});
        break;
    }
    ASSERT_EQ(table.FindField("ALine1"), nullptr);

    EXPECT_EQ(Block("B").GetState(), c.bState);
    EXPECT_EQ(Block("B").GetInputFieldNames(), c.bInputs);
    // The list marks B as its state says.
    ASSERT_EQ(listed.count("B"), 1u);
    EXPECT_EQ(listed.at("B"), c.bState == kBlockUsable);
    // B parses only while it is usable: its outputs are blank otherwise.
    ASSERT_TRUE(BuildTables());
    window->UpdateAllViews();
    QApplication::processEvents();
    const std::vector<std::string> errors = Cells("BError");
    ASSERT_EQ(errors.size(), std::size(kOrders));
    for (size_t row = 0; row < errors.size(); ++row) {
        if (c.bState == kBlockUsable)
            EXPECT_EQ(errors[row], errorsBefore[row]) << row;
        else
            EXPECT_EQ(errors[row], "") << row;
    }
}

INSTANTIATE_TEST_SUITE_P(
    TakingAwayTheOutput, FrameChainedAddressBlocksTest,
    ::testing::Values(ChainCase{"DeleteOfTheBlock", Change::kDeleteBlock, kBlockNoInput, {}},
                      ChainCase{"EditWithoutTheOutput", Change::kEditWithoutOutput, kBlockNoInput, {}},
                      ChainCase{"EditRenamingTheOutput", Change::kEditRenamingOutput, kBlockUsable, {"ALineOne"}},
                      ChainCase{"DeleteFieldOfTheOutput", Change::kDeleteField, kBlockNoInput, {}}),
    [](const ::testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });
