// Delete Field in the Table tab of the main window, then Address Blocks: a
// block that lost its only input or its only output is found unusable, and
// the list marks it with its description saying so; a block that keeps an
// input and an output stays usable. Over a real report, the work file and
// the build engine on its worker.

#include "FrameOverTableFixture.h"
#include "tests/outputui/FieldTableInUse.h"

#include "app/MainView.h"
#include "core/TextUtils.h"
#include "core/Win1252.h"
#include "dialogbase/DialogIds.h"
#include "dialogbase/ListBoxEx.h"
#include "engine/AddressBlock.h"
#include "engine/AddressBlockList.h"
#include "engine/ApplyAddressBlock.h"
#include "engine/ProcessObjects.h"
#include "engine/TemplateFieldLists.h"
#include "outputui/SelectAddressBlockDialog.h"
#include "outputui/TableView.h"
#include "support/MakeAddressBlock.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct DeleteCase {
    const char* deleted;  // the field Delete Field removes
    int shipState;        // the state Ship is left in
    const char* shipText; // its description after the invalid mark
};
void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.deleted; }

class FrameTableAddressBlocksTest : public FrameOverTableFixture,
                                    public ::testing::WithParamInterface<DeleteCase> {
protected:
    void BeforeTheWindow() override
    {
        tableInUse.emplace(table, elements);
    }
    void TearDown() override
    {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
        FrameOverTableFixture::TearDown();
    }
    void AfterTheWindow() override
    {
        tableInUse.reset();
    }

    static CAddressBlock Block(const std::string& name, const std::vector<std::string>& inputs,
                               const std::string& city)
    {
        return testsupport::MakeAddressBlock(name, inputs, {{kAddressCity, city}});
    }

    // The orders with the blocks Ship (over Customer alone, giving ShipCity)
    // and Bill (over Customer and OrderNo, giving BillCity and BillRegion),
    // built and shown in the Table tab.
    void ShowOrdersWithBlocks()
    {
        BuildOrders();
        CAddressBlock bill = Block("Bill", {"Customer", "OrderNo"}, "BillCity");
        bill.SetOutputFieldName(7, "BillRegion");
        for (const CAddressBlock& block : {Block("Ship", {"Customer"}, "ShipCity"), bill})
            ASSERT_TRUE(ApplyAddressBlock(nullptr, &block, &table)) << block.GetName();
        ASSERT_TRUE(BuildTables());
        ShowTemplate(apptest::kTableTab);
    }
    struct Entry {
        bool valid = false;
        std::string description;
    };
    // Address Blocks from the Table tab: each entry's mark and description, then Cancel.
    std::map<std::string, Entry> ListTheBlocks()
    {
        std::map<std::string, Entry> entries;
        bool seen = false;
        auto* poll = new QTimer(window.get());
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
            auto* dialog = qobject_cast<CSelectAddressBlockDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            poll->stop();
            poll->deleteLater();
            seen = true;
            CListBoxEx& list = *dialog->List();
            for (int i = 0; i < list.GetCount(); ++i) {
                list.setCurrentRow(i);
                QApplication::processEvents();
                entries[cp1252::fromQString(list.GetText(i))] = {
                    list.IsItemValid(i), cp1252::fromQString(dialog->Description()->toPlainText())};
            }
            auto* cancel = dialog->findChild<QPushButton*>(QString::number(kIdCancel));
            EXPECT_NE(cancel, nullptr);
            if (cancel)
                QTest::mouseClick(cancel, Qt::LeftButton);
        });
        poll->start();
        EXPECT_TRUE(enabled(tablecmd::kAddressBlocks));
        window->Action(tablecmd::kAddressBlocks)->trigger();
        QApplication::processEvents();
        EXPECT_TRUE(seen);
        return entries;
    }

    std::optional<FieldTableInUse> tableInUse;
};

const char kInvalidText[] = "*** INVALID OBJECT ***\nPress 'Edit' to examine the object and make changes to fix the "
                            "problem.\n\n";

} // namespace

TEST_P(FrameTableAddressBlocksTest, ABlockLeftWithoutInputsOrOutputsIsListedAsInvalid)
{
    const DeleteCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(ShowOrdersWithBlocks());
    ASSERT_NO_FATAL_FAILURE(DeleteField(c.deleted));

    const CAddressBlock* ship = GetAddressBlockList().FindByName("Ship");
    const CAddressBlock* bill = GetAddressBlockList().FindByName("Bill");
    ASSERT_NE(ship, nullptr);
    ASSERT_NE(bill, nullptr);
    EXPECT_EQ(ship->GetState(), c.shipState);
    EXPECT_EQ(bill->GetState(), kBlockUsable);

    const std::map<std::string, Entry> entries = ListTheBlocks();
    ASSERT_EQ(entries.size(), 2u);
    const Entry& shipEntry = entries.at("Ship");
    EXPECT_EQ(shipEntry.valid, c.shipState == kBlockUsable);
    if (c.shipState != kBlockUsable)
        EXPECT_EQ(shipEntry.description, kInvalidText + std::string(c.shipText));
    else
        EXPECT_EQ(shipEntry.description.find("INVALID"), std::string::npos) << shipEntry.description;
    // Bill keeps an input and an output whatever went.
    EXPECT_TRUE(entries.at("Bill").valid);
    EXPECT_EQ(entries.at("Bill").description.find("INVALID"), std::string::npos) << entries.at("Bill").description;
}

INSTANTIATE_TEST_SUITE_P(
    DeletedFields, FrameTableAddressBlocksTest,
    ::testing::Values(
        // Ship's only input: nothing left to parse.
        DeleteCase{"Customer", kBlockNoInput, "Input Fields:\n\nOutput Fields:\n\tShipCity\n"},
        // Ship's only output: nothing left to fill.
        DeleteCase{"ShipCity", kBlockNoOutput, "Input Fields:\n\tCustomer\n\nOutput Fields:\n"},
        // One of Bill's two inputs: every block keeps working.
        DeleteCase{"OrderNo", kBlockUsable, ""},
        // One of Bill's two outputs.
        DeleteCase{"BillRegion", kBlockUsable, ""}),
    [](const ::testing::TestParamInfo<DeleteCase>& info) { return std::string(info.param.deleted); });
