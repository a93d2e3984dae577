/*
 * Runs each address block test over a customer report, the field table, the process-wide block
 * list and an output tree, and gives helpers to apply a block, open the list dialog and drive its
 * wizard by widget id. A test calls UseCustomerReport, often ApplyShip, then OpenDialog; because
 * the wizard runs modally, OnSheet must be queued before the click that opens it, and its action
 * then runs inside the wizard's event loop. The dump helpers turn the table, the blocks, the
 * filters and the output tree into strings so tests compare states before and after an action. The
 * postal code format setting and any modal window left open are cleared around each test.
 */
#pragma once
// The address block dialogs over a real report read through the page-source
// library, the application's field table, the process-wide block list and
// templates, an output tree that follows field renames, and the build engine
// writing the work file, so that tests read the parsed addresses back from
// the template's table. Helpers drive the wizard while the dialog runs it.

#include "FieldTableInUse.h"
#include "MappingDumps.h"
#include "buildengine/ExtractionFixture.h"
#include "core/SettingsKeys.h"
#include "core/Win1252.h"
#include "dialogbase/DialogIds.h"
#include "dialogbase/ListBoxEx.h"
#include "dialogbase/ListCtrlEx.h"
#include "engine/AddressBlock.h"
#include "engine/AddressBlockList.h"
#include "engine/ApplyAddressBlock.h"
#include "engine/DisplayField.h"
#include "engine/TemplateFieldLists.h"
#include "outputui/AddressBlockGeneralPage.h"
#include "outputui/AddressBlockIds.h"
#include "outputui/AddressBlockInputPage.h"
#include "outputui/AddressBlockOutputPage.h"
#include "outputui/AddressBlockPropertiesSheet.h"
#include "outputui/SelectAddressBlockDialog.h"
#include "schema/ElementTree.h"
#include "support/MakeAddressBlock.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace addressblocktest {

using namespace tarnwick;
using namespace tarnwick::addressui;

using Outputs = std::map<int, std::string>;
using testsupport::MakeAddressBlock;

// Adds a report, an output tree, a dialog context, wizard drivers and state dumps to the
// extraction fixture.
class AddressBlockFixture : public ExtractionFixture {
protected:
    void SetUp() override
    {
        ExtractionFixture::SetUp();
        // Registered after the base setup so the table exists, and together with the output tree
        // so field renames can reach the tree.
        tableInUse.emplace(table, elements);
        // Cleared so a new block starts from the default formats, not from a value left by an
        // earlier test.
        settings::remove(keys::kSettings, keys::kPostalCodeFormatFlags);
    }
    void TearDown() override
    {
        // A failing test can leave a wizard or dialog open; closing it keeps the next test from
        // finding it as the active modal window.
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
        settings::remove(keys::kSettings, keys::kPostalCodeFormatFlags);
        // Released before the base teardown, the reverse of SetUp's order.
        tableInUse.reset();
        ExtractionFixture::TearDown();
    }

    // Three customers, each a record of three lines: the name line with the
    // trap, the street and the city line, all starting in column 10.
    void UseCustomerReport()
    {
        // Each Place line takes (column, text) pairs; an empty line separates the records.
        reportPath = UseReport({{
            Place({{0, "CUSTOMER"}, {10, "Acme Corporation"}}),
            Place({{10, "12 Main Street"}}),
            Place({{10, "Springfield, IL 62704"}}),
            "",
            Place({{0, "CUSTOMER"}, {10, "Maple Leaf Trading"}}),
            Place({{10, "400 Bay Street"}}),
            Place({{10, "Toronto, ON  M5H 2Y4"}}),
            "",
            Place({{0, "CUSTOMER"}, {10, "Harbour Supplies"}}),
            Place({{10, "1 Quay Road"}}),
            Place({{10, "Boston, MA 02110-1234"}}),
        }});
        // Template 1 is found by "CUSTOMER" and spans three lines, matching each record.
        Define(1, "CUSTOMER", 3);
        GetLevelArray()[1].SetName("Customers");
        AddField("Company", kFieldCharacter, 1, 0, 10, 30);
        AddField("Street", kFieldCharacter, 1, 1, 10, 30);
        AddField("CityLine", kFieldCharacter, 1, 2, 10, 30);
    }

    // The standard block over the customer report, applied as the dialog would.
    CAddressBlock* ApplyShip()
    {
        // Rows 6, 7 and 8 are city, region and postal code as the tests read them back; the null
        // first argument makes it a new block.
        const CAddressBlock block = MakeAddressBlock("Ship", {"Street", "CityLine"},
                                                     {{6, "ShipCity"}, {7, "ShipRegion"}, {8, "ShipPostalCode"}});
        EXPECT_TRUE(ApplyAddressBlock(nullptr, &block, &table));
        // Returns the block held by the process-wide list, not the local one, so tests edit and
        // compare the stored block.
        return GetAddressBlockList().FindByName("Ship");
    }

    // Each dialog gets the table, the output tree and a template level; the two callbacks only
    // count calls for tests to check.
    CObjectListContext Context(int level = 1)
    {
        CObjectListContext context;
        context.fields = &table;
        context.elements = &elements;
        context.level = level;
        context.rebuildColumns = [this] { ++columnRebuilds; };
        context.profileModified = [this] { ++profileChanges; };
        return context;
    }

    // Shown modelessly and events processed so the dialog has filled its list before the test
    // reads it.
    std::unique_ptr<CSelectAddressBlockDialog> OpenDialog(int level = 1)
    {
        auto dialog = std::make_unique<CSelectAddressBlockDialog>(Context(level));
        dialog->show();
        QApplication::processEvents();
        return dialog;
    }

    // The next modal wizard is handed to act once it runs; a test that finds
    // another modal window closes it, so that nothing waits forever.
    void OnSheet(std::function<void(CAddressBlockPropertiesSheet&)> act)
    {
        // A zero-delay timer runs at the next event loop pass, which is the wizard's modal loop
        // once Click has opened it.
        QTimer::singleShot(0, [this, act = std::move(act)] {
            auto* sheet = qobject_cast<CAddressBlockPropertiesSheet*>(QApplication::activeModalWidget());
            // Overwritten by each queued action, so a test reads it only after its own click.
            sheetSeen = sheet != nullptr;
            if (sheet) {
                act(*sheet);
                // Cancelling a sheet still open lets the blocked Click return, even when an
                // expectation inside act failed.
                if (sheet->isVisible())
                    sheet->OnCancel();   // never leave the dialog waiting on the wizard
            } else if (QWidget* other = QApplication::activeModalWidget()) {
                // Any other modal window is closed so the click that opened it returns and the
                // test fails on sheetSeen instead of waiting forever.
                other->close();
            }
        });
    }

    template <typename T>
    static T* Control(QWidget& parent, int id)
    {
        // Controls are found by object name, the decimal text of their id; a missing one is
        // reported and null returned.
        auto* control = parent.findChild<T*>(QString::number(id));
        EXPECT_NE(control, nullptr) << id;
        return control;
    }
    static void Click(QWidget& parent, int id)
    {
        QPushButton* button = Control<QPushButton>(parent, id);
        // A missing button is skipped after its failure is recorded; events are then processed so
        // queued handlers run before the test reads state.
        if (button)
            button->click();
        QApplication::processEvents();
    }

    // ---- Driving the wizard ----
    static void SetBlockName(CAddressBlockPropertiesSheet& sheet, const QString& name)
    {
        // Sets the general page's name box directly; the page reads it when Next is pressed.
        sheet.GeneralPage()->NameBox()->setText(name);
    }
    static void Next(CAddressBlockPropertiesSheet& sheet) { Click(sheet, kIdWizNext); }
    static void Finish(CAddressBlockPropertiesSheet& sheet) { Click(sheet, kIdWizFinish); }
    // Chooses the available fields in that order.
    static void ChooseInputs(CAddressBlockPropertiesSheet& sheet, const std::vector<std::string>& names)
    {
        // The available list is read again for each name because every Add takes the chosen name
        // out and shifts the indices; a name not offered stops the helper with a failure.
        CAddressBlockInputPage* page = sheet.InputPage();
        for (const std::string& name : names) {
            const std::vector<std::string> available = page->AvailableNames();
            const auto at = std::find(available.begin(), available.end(), name);
            ASSERT_NE(at, available.end()) << name;
            page->AvailableList()->SelectItem(static_cast<int>(at - available.begin()));
            Click(*page, kIdAdd);
        }
    }
    // Sets each row's check and name as given; rows not named are unchecked.
    static void SetOutputs(CAddressBlockPropertiesSheet& sheet, const Outputs& outputs)
    {
        CAddressBlockOutputPage* page = sheet.OutputPage();
        // setChecked, unlike click(), leaves out the page's default-name proposal, so each row's
        // enabled state and text are set here directly; unlisted rows get empty text.
        for (int row = 0; row < CAddressBlockOutputPage::kRows; ++row) {
            const auto found = outputs.find(row);
            page->RowBox(row)->setChecked(found != outputs.end());
            page->RowName(row)->setEnabled(found != outputs.end());
            page->RowName(row)->setText(found != outputs.end() ? QString::fromStdString(found->second) : QString());
        }
    }

    // Ids of every box recorded so far, in order; tests compare the tail after counting the boxes
    // before an action.
    std::vector<unsigned> MessageIds() const
    {
        std::vector<unsigned> ids;
        for (const auto& box : messages->boxes())
            ids.push_back(box.stringId);
        return ids;
    }

    // List texts are converted to Windows-1252 strings so they compare with the tests' std::string
    // names.
    static std::vector<std::string> Entries(const CSelectAddressBlockDialog& dialog)
    {
        std::vector<std::string> names;
        for (int i = 0; i < dialog.List()->GetCount(); ++i)
            names.push_back(cp1252::fromQString(dialog.List()->GetText(i)));
        return names;
    }
    static void SelectEntry(CSelectAddressBlockDialog& dialog, const std::string& name)
    {
        // Every matching row is made current, so with two equal names the last wins, and no match
        // leaves the selection as it was; events are then processed so the dialog's selection
        // handlers run.
        for (int i = 0; i < dialog.List()->GetCount(); ++i) {
            if (cp1252::fromQString(dialog.List()->GetText(i)) == name)
                dialog.List()->setCurrentRow(i);
        }
        QApplication::processEvents();
    }

    // Every field of the table in table order: name, kind, type, length,
    // formula, display column and width.
    std::vector<std::string> TableDump() const
    {
        // In table order, so a field put back in another position changes the dump.
        std::vector<std::string> rows;
        for (int i = 0; i < table.GetFieldCount(); ++i) {
            const CTableField* field = table.GetField(i);
            const CDisplayField* display = table.FindDisplayFieldFor(field);
            std::string row = field->GetName() + "|" + std::to_string(field->IsCalculated()) + "|" +
                              std::to_string(field->GetType()) + "|" + std::to_string(field->GetLength()) + "|" +
                              std::to_string(field->IsValid());
            // The cast rests on IsCalculated; the expression is included so a formula not
            // rewritten back shows up.
            if (field->IsCalculated())
                row += "|" + static_cast<const CCalcField*>(field)->GetExpression();
            if (display)
                row += "|" + std::to_string(display->GetColumn()) + "|" + std::to_string(display->GetDisplayWidth());
            // Address fields add their block id and output index, so a restore must relink each
            // field to the same block and output.
            if (field->IsCalculated() && static_cast<const CCalcField*>(field)->GetCalcKind() == kCalcAddress) {
                const auto* address = static_cast<const CAddressField*>(field);
                row += "|block " + std::to_string(address->GetBlockId()) + "/" +
                       std::to_string(address->GetOutputIndex());
            }
            rows.push_back(row);
        }
        return rows;
    }
    // Every block: id, name, level, flags, state, inputs and outputs.
    static std::vector<std::string> BlockDump()
    {
        std::vector<std::string> rows;
        const CAddressBlockList& blocks = GetAddressBlockList();
        for (int i = 0; i < blocks.GetCount(); ++i) {
            const CAddressBlock* block = blocks.GetAt(i);
            std::string row = std::to_string(block->GetId()) + "|" + block->GetName() + "|" +
                              std::to_string(block->GetLevel()) + "|" + std::to_string(block->GetFormatFlags()) + "|" +
                              std::to_string(block->GetState());
            for (const std::string& name : block->GetInputFieldNames())
                row += "|in " + name;
            for (int o = 0; o < kAddressOutputCount; ++o)
                row += "|" + block->GetOutputFieldName(o);
            rows.push_back(row);
        }
        // The next id is part of the dump, so putting blocks back after a deletion must also
        // restore the id counter.
        rows.push_back("next " + std::to_string(blocks.GetNextId()));
        return rows;
    }
    std::vector<std::string> ElementDump() const { return outputtest::DumpElements(elements); }
    static std::vector<std::string> FilterDump() { return outputtest::DumpFilters(); }

    std::string reportPath;
    CElementTree elements;
    // Optional so it can be built after the base SetUp and destroyed before the base TearDown.
    std::optional<FieldTableInUse> tableInUse;
    // Written by each OnSheet action.
    bool sheetSeen = false;
    // Counted by the context callbacks set in Context.
    int columnRebuilds = 0;
    int profileChanges = 0;
};

} // namespace addressblocktest
