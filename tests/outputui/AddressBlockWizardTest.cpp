// The address block wizard: its three pages' checks and buttons, Add Nearby,
// default output names, the final check and the field limits.

#include "AddressBlockFixture.h"

#include "core/Messages.h"
#include "engine/FormulaField.h"
#include "engine/ParseContext.h"
#include "resources/StringTable.h"

#include "tests/support/OutsideCharacterSet.h"

#include <QMenu>

#include <gtest/gtest.h>

namespace addressblocktest {
namespace {

class AddressBlockWizard : public AddressBlockFixture {
protected:
    std::unique_ptr<CAddressBlockPropertiesSheet> OpenSheet(CAddressBlock& block, const CAddressBlock* old = nullptr,
                                                            int page = CAddressBlockPropertiesSheet::kGeneralPage)
    {
        // A null old block makes this a new block; with old given, the name and limit checks treat
        // that block's own names as free. The block passed is edited in place, so tests read it
        // after Next or Finish.
        auto sheet = std::make_unique<CAddressBlockPropertiesSheet>(old, block, table, nullptr, page);
        // Shown modelessly, unlike the dialog's modal run, so tests can click and read it between
        // steps.
        sheet->show();
        QApplication::processEvents();
        return sheet;
    }

    // No validity check here: some tests need formulas such as one reading a block's output.
    CFormulaField* AddFormula(const std::string& name, const std::string& expression, int level = 1)
    {
        auto owned = std::make_unique<CFormulaField>(name, kFieldCharacter, 20, 0, true);
        owned->SetLevel(level);
        CFormulaField* field = owned.get();
        std::unique_ptr<CTableField> base = std::move(owned);
        EXPECT_TRUE(table.AddField(base)) << name;
        CParseContext context(&table);
        field->Compile(expression, &context);
        return field;
    }

    // A template of eight lines whose fields start in column 5 on the lines given,
    // with a field in another column and one of another template in column 5.
    void AddColumnFields(const std::vector<int>& lines)
    {
        // Template 2 has eight lines; field L<n> sits on line n at column 5, width 20.
        Define(2, "ADDR", 8);
        for (const int line : lines)
            AddField("L" + std::to_string(line), kFieldCharacter, 2, line, 5, 20);
        AddField("Beside", kFieldCharacter, 2, 3, 30, 10);
        Define(3, "OTHER", 8);
        // Column 5 but template 3, so it is not offered for a block on template 2.
        AddField("Elsewhere", kFieldCharacter, 3, 5, 5, 20);
    }

    static bool Stays(CAddressBlockPropertiesSheet& sheet, int page)
    {
        QApplication::processEvents();
        // Processes events first, then requires the sheet still open on the given page and not
        // finished.
        return sheet.isVisible() && sheet.GetActiveIndex() == page && sheet.result() != kIdWizFinish;
    }
};

TEST_F(AddressBlockWizard, EveryStringItLoadsIsInTheTable)
{
    // kLoadedStringIds lists the string ids the wizard loads; each must give text.
    for (const unsigned id : kLoadedStringIds)
        EXPECT_FALSE(LoadResString(id).empty()) << id;
    EXPECT_TRUE(resources::stringTableIsSorted()) << "sorted, and no id in two parts";
    EXPECT_EQ(LoadResString(kMsgNoFormats),
              "No postal code formats have been chosen. Please select at least one expected format.");
    // Loaded strings break lines with CR LF; the dialog's description, read as plain text, shows
    // them as newlines.
    EXPECT_EQ(LoadResString(kTextInvalidObject), "*** INVALID OBJECT ***\r\nPress 'Edit' to examine the object and "
                                                 "make changes to fix the problem.\r\n\r\n");
}

TEST_F(AddressBlockWizard, NewBlockOpensWithTheFormatsOfTheSetting)
{
    UseCustomerReport();
    struct Case {
        int setting;   // -1: none stored
        int expected;
    };
    // With nothing stored the boxes show 31, the five lowest formats; a stored 96, boxes 5 and 6,
    // is shown as it is.
    for (const Case& c : {Case{-1, 31}, Case{96, 96}}) {
        // Only the second case writes the setting; SetUp cleared it, so the first case sees none.
        if (c.setting >= 0)
            settings::writeInt(keys::kSettings, keys::kPostalCodeFormatFlags, c.setting);
        auto dialog = OpenDialog();
        int shown = -1;
        OnSheet([&](CAddressBlockPropertiesSheet& sheet) {
            shown = 0;
            // Twelve format boxes, box n standing for bit n.
            for (int bit = 0; bit < 12; ++bit)
                shown |= sheet.GeneralPage()->FormatBox(bit)->isChecked() ? 1 << bit : 0;
            // On the first page Next is shown, Back is disabled and Finish is hidden.
            EXPECT_TRUE(Control<QPushButton>(sheet, kIdWizNext)->isVisible());
            EXPECT_FALSE(Control<QPushButton>(sheet, kIdWizBack)->isEnabled());
            EXPECT_FALSE(Control<QPushButton>(sheet, kIdWizFinish)->isVisible());
        });
        Click(*dialog, kIdNew);
        EXPECT_TRUE(sheetSeen);
        EXPECT_EQ(shown, c.expected) << c.setting;
        EXPECT_TRUE(dialog->isVisible()) << "shown again after the wizard";
        // The action did not finish, so OnSheet cancelled the wizard and no block was added.
        EXPECT_EQ(GetAddressBlockList().GetCount(), 0);
    }
}

TEST_F(AddressBlockWizard, GeneralPageChecksTheNameAndFormats)
{
    UseCustomerReport();
    ApplyShip();
    struct Case {
        QString name;
        int flags;
        unsigned message;   // 0: accepted
    };
    const Case cases[] = {
        {QStringLiteral("   "), 1, kMsgNameRequired},
        {QStringLiteral("Bill.To"), 1, kMsgIllegalCharacter},
        {QStringLiteral("Bill[1]"), 1, kMsgIllegalCharacter},
        {QStringLiteral("SHIP"), 1, kMsgDuplicateNames},
        // A character Windows-1252 has no byte for is refused, not stored as "?",
        // and the message names it.
        {QStringLiteral("Bill") + QChar(0x4E00), 1, 1294},
        {QStringLiteral("Bill") + QChar(0x20AC), 1, 0},   // the euro sign is a Windows-1252 byte
        {QStringLiteral("  Bill To  "), 0, kMsgNoFormats},
        {QStringLiteral("  Bill To  "), (1 << 5) | (1 << 11), 0},
    };
    for (const Case& c : cases) {
        // Bits 12 and 13 are set as well; they have no box, so both a refused and an accepted page
        // must keep them.
        CAddressBlock block = MakeAddressBlock("", {}, {}, 1, 0x3000 | 1);
        auto sheet = OpenSheet(block);
        SetBlockName(*sheet, c.name);
        for (int bit = 0; bit < 12; ++bit)
            sheet->GeneralPage()->FormatBox(bit)->setChecked((c.flags & (1 << bit)) != 0);
        const size_t before = messages->boxes().size();
        // Next runs the page's check; a refusal shows one stop box and stays on page 0.
        Next(*sheet);
        const std::vector<unsigned> shown = MessageIds();
        if (c.message != 0) {
            ASSERT_EQ(shown.size(), before + 1) << c.name.toStdString();
            EXPECT_EQ(shown.back(), c.message) << c.name.toStdString();
            EXPECT_EQ(messages->boxes().back().style & MB_ICONMASK, MB_ICONSTOP);
            if (c.message == 1294) {
                // The box must name the character that has no byte.
                EXPECT_TRUE(testsupport::NamesCharactersOutsideTheSet(messages->boxes().back(), QString(QChar(0x4E00))));
            }
            EXPECT_EQ(sheet->GetActiveIndex(), 0);
            // A refused page stores neither the name nor the flags.
            EXPECT_EQ(block.GetName(), "");
            EXPECT_EQ(block.GetFormatFlags(), 0x3000 | 1);
        } else {
            EXPECT_EQ(shown.size(), before) << c.name.toStdString();
            EXPECT_EQ(sheet->GetActiveIndex(), 1);
            // Surrounding spaces are trimmed before the name is stored.
            EXPECT_EQ(block.GetName(), cp1252::fromQString(c.name.trimmed()));
            // Bits 12 and above are the block's own.
            EXPECT_EQ(block.GetFormatFlags(), 0x3000 | c.flags);
        }
    }
}

TEST_F(AddressBlockWizard, EnterMovesOnAndEscapeCancels)
{
    UseCustomerReport();
    CAddressBlock block = MakeAddressBlock("", {}, {}, 1);
    auto sheet = OpenSheet(block);
    SetBlockName(*sheet, QStringLiteral("Ship"));
    // Return acts as Next: the name is stored and the title gains it.
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    EXPECT_EQ(sheet->GetActiveIndex(), 1);
    EXPECT_EQ(block.GetName(), "Ship");
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Address Block Properties - Ship"));
    // Escape closes the wizard without finishing.
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_NE(sheet->result(), kIdWizFinish);
}

TEST_F(AddressBlockWizard, KeepingItsOwnNameOrChangingItsCaseIsNoDuplicate)
{
    UseCustomerReport();
    CAddressBlock* ship = ApplyShip();
    for (const QString& name : {QStringLiteral("Ship"), QStringLiteral("SHIP")}) {
        CAddressBlock copy(*ship);
        // The stored block is passed as old, so its own name, in either case, is not a duplicate.
        auto sheet = OpenSheet(copy, ship);
        SetBlockName(*sheet, name);
        Next(*sheet);
        EXPECT_TRUE(messages->boxes().empty()) << name.toStdString();
        EXPECT_EQ(sheet->GetActiveIndex(), 1);
        // Back stores nothing of the page it leaves.
        sheet->InputPage()->SelectedList()->SelectItem(0);
        Click(*sheet->InputPage(), kIdRemove);
        Click(*sheet, kIdWizBack);
        EXPECT_EQ(sheet->GetActiveIndex(), 0);
        EXPECT_EQ(copy.GetInputFieldNames(), (std::vector<std::string>{"Street", "CityLine"}));
    }
}

TEST_F(AddressBlockWizard, AddNearbyTakesTheRunOfLinesInTheColumn)
{
    struct Case {
        std::vector<int> lines;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{1, 2, 3, 4, 7}, {"L1", "L2", "L3", "L4", "L7"}},
        {{1, 3, 4, 7}, {"L3", "L4", "L7"}},
    };
    for (const Case& c : cases) {
        // The table and templates are emptied so each case starts from its own layout.
        table.RemoveAllFields();
        GetLevelArray().ClearAll();
        AddColumnFields(c.lines);
        // The lookup of "l3" ignores case and needs no page open.
        EXPECT_EQ(GetNearbyFields("l3", table), c.expected);

        CAddressBlock block = MakeAddressBlock("Ship", {}, {}, 2);
        auto sheet = OpenSheet(block, nullptr, CAddressBlockPropertiesSheet::kInputPage);
        CAddressBlockInputPage* page = sheet->InputPage();
        // Only the block's template's fields are offered, sorted by name.
        std::vector<std::string> offered;
        for (const int line : c.lines)
            offered.push_back("L" + std::to_string(line));
        // "Beside" sorts before the L fields; "Elsewhere" on template 3 is not offered.
        offered.insert(offered.begin(), "Beside");
        EXPECT_EQ(page->AvailableNames(), offered);
        // Add Nearby needs a selected available field.
        EXPECT_FALSE(Control<QPushButton>(*page, kIdAddNearby)->isEnabled());

        const auto at = std::find(offered.begin(), offered.end(), "L3") - offered.begin();
        page->AvailableList()->SelectItem(static_cast<int>(at));
        EXPECT_TRUE(Control<QPushButton>(*page, kIdAdd)->isEnabled());
        EXPECT_TRUE(Control<QPushButton>(*page, kIdAddNearby)->isEnabled());
        // Moves the run around L3 into Selected Fields in line order and takes each one out of
        // Available.
        Click(*page, kIdAddNearby);
        EXPECT_EQ(page->SelectedNames(), c.expected);
        const std::vector<std::string> left = page->AvailableNames();
        for (const std::string& name : c.expected)
            EXPECT_EQ(std::count(left.begin(), left.end(), name), 0) << name;
        // Nothing is left selected in Available, so Add and Add Nearby are disabled; Clear is
        // enabled since fields are chosen.
        EXPECT_FALSE(Control<QPushButton>(*page, kIdAdd)->isEnabled());
        EXPECT_FALSE(Control<QPushButton>(*page, kIdAddNearby)->isEnabled());
        EXPECT_TRUE(Control<QPushButton>(*page, kIdClear)->isEnabled());

        // Add Nearby is offered only while nothing is chosen yet.
        page->AvailableList()->SelectItem(0);
        EXPECT_TRUE(Control<QPushButton>(*page, kIdAdd)->isEnabled());
        // With fields already chosen, Add Nearby stays disabled even with an item selected.
        EXPECT_FALSE(Control<QPushButton>(*page, kIdAddNearby)->isEnabled());

        Next(*sheet);
        // Next stores the chosen run as the block's inputs.
        EXPECT_EQ(block.GetInputFieldNames(), c.expected);
    }
}

TEST_F(AddressBlockWizard, NearbyOfACalculatedOrUnknownField)
{
    UseCustomerReport();
    AddFormula("Upper", "UPPER(Company)");
    // A calculated field's run is only itself, under the table's casing of its name.
    EXPECT_EQ(GetNearbyFields("upper", table), std::vector<std::string>{"Upper"});
    EXPECT_TRUE(GetNearbyFields("Nothing", table).empty());
    // Street's run is the three customer fields in line order.
    EXPECT_EQ(GetNearbyFields("Street", table), (std::vector<std::string>{"Company", "Street", "CityLine"}));
}

TEST_F(AddressBlockWizard, InputPageButtonsAndContextMenu)
{
    UseCustomerReport();
    CAddressBlock block = MakeAddressBlock("Ship", {}, {}, 1);
    auto sheet = OpenSheet(block, nullptr, CAddressBlockPropertiesSheet::kInputPage);
    CAddressBlockInputPage* page = sheet->InputPage();
    EXPECT_FALSE(Control<QPushButton>(*page, kIdClear)->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(*page, kIdRemove)->isEnabled());
    ChooseInputs(*sheet, {"Street", "CityLine", "Company"});
    EXPECT_EQ(page->SelectedNames(), (std::vector<std::string>{"Street", "CityLine", "Company"}));
    // Choosing all three leaves Available empty.
    EXPECT_TRUE(page->AvailableNames().empty());

    page->SelectedList()->SelectItem(0);
    EXPECT_TRUE(Control<QPushButton>(*page, kIdRemove)->isEnabled());
    std::unique_ptr<QMenu> menu(page->MakeContextMenu(page));
    ASSERT_NE(menu, nullptr);
    // Three actions: Move Up, disabled on the first item, Move Down and the removal.
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_FALSE(menu->actions()[0]->isEnabled()) << "Move Up on the first item";
    EXPECT_TRUE(menu->actions()[1]->isEnabled());
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Move Up"));

    // Street at 0 moves down twice, giving CityLine, Company, Street with the selection following
    // it to 2.
    page->OnContextCommand(kCmdMoveDown);
    page->OnContextCommand(kCmdMoveDown);
    EXPECT_EQ(page->SelectedNames(), (std::vector<std::string>{"CityLine", "Company", "Street"}));
    EXPECT_EQ(page->SelectedList()->GetSelectedItem(), 2);
    menu.reset(page->MakeContextMenu(page));
    EXPECT_FALSE(menu->actions()[1]->isEnabled()) << "Move Down on the last item";
    // Move Up gives CityLine, Street, Company; Remove then takes the selected Street back to
    // Available.
    page->OnContextCommand(kCmdMoveUp);
    EXPECT_EQ(page->SelectedNames(), (std::vector<std::string>{"CityLine", "Street", "Company"}));
    page->OnContextCommand(kCmdRemove);
    EXPECT_EQ(page->SelectedNames(), (std::vector<std::string>{"CityLine", "Company"}));
    EXPECT_EQ(page->AvailableNames(), std::vector<std::string>{"Street"});

    Click(*page, kIdClear);
    EXPECT_TRUE(page->SelectedNames().empty());
    // Clear returns every field to Available, sorted by name, and disables itself.
    EXPECT_EQ(page->AvailableNames(), (std::vector<std::string>{"CityLine", "Company", "Street"}));
    EXPECT_FALSE(Control<QPushButton>(*page, kIdClear)->isEnabled());
}

// After Add, Remove, Add Nearby or Clear, an item looks selected only while
// the button that acts on it is enabled.
TEST_F(AddressBlockWizard, InputPageButtonsAgreeWithTheSelectionAfterEachMove)
{
    UseCustomerReport();
    CAddressBlock block = MakeAddressBlock("Ship", {}, {}, 1);
    auto sheet = OpenSheet(block, nullptr, CAddressBlockPropertiesSheet::kInputPage);
    CAddressBlockInputPage* page = sheet->InputPage();
    const auto agree = [&](const char* after) {
        SCOPED_TRACE(after);
        // A button must be enabled exactly when its list has a selected item.
        const bool availableSelected = !page->AvailableList()->selectedItems().isEmpty();
        const bool selectedSelected = !page->SelectedList()->selectedItems().isEmpty();
        EXPECT_EQ(Control<QPushButton>(*page, kIdAdd)->isEnabled(), availableSelected);
        EXPECT_EQ(Control<QPushButton>(*page, kIdRemove)->isEnabled(), selectedSelected);
    };
    ASSERT_GE(page->AvailableNames().size(), 3u);
    page->AvailableList()->SelectItem(0);
    agree("a click in Available Fields");
    // Checked after each Add, Remove and Clear, since each moves items between the lists and may
    // change the selection.
    Click(*page, kIdAdd);
    agree("Add of the first of several");
    page->AvailableList()->SelectItem(0);
    Click(*page, kIdAdd);
    agree("Add again");
    page->SelectedList()->SelectItem(0);
    agree("a click in Selected Fields");
    Click(*page, kIdRemove);
    agree("Remove of the first of two");
    Click(*page, kIdClear);
    agree("Clear");
    EXPECT_TRUE(page->SelectedNames().empty());
}

TEST_F(AddressBlockWizard, InputPageRefusesWhatCannotBeParsed)
{
    UseCustomerReport();
    CAddressBlock* ship = ApplyShip();
    // FromCity reads ShipCity, an output of Ship, so it cannot be an input of Ship.
    AddFormula("FromCity", "ShipCity + \"!\"");
    // Eleven one-column fields at columns 51 to 61 bring the inputs up to the limit.
    for (int i = 1; i <= 11; ++i)
        AddField("Extra" + std::to_string(i), kFieldCharacter, 1, 0, 50 + i, 1);

    struct Case {
        const char* what;
        std::vector<std::string> preset;   // the block's inputs as the page opens
        std::vector<std::string> chosen;   // then added on the page
        unsigned message;
    };
    // Company and the eleven extras make twelve names; with Street preset that is thirteen inputs,
    // one more than the twelve the last case accepts.
    std::vector<std::string> thirteen = {"Company"};
    for (int i = 1; i <= 11; ++i)
        thirteen.push_back("Extra" + std::to_string(i));
    // "twice" differs only in case, so duplicate inputs are found ignoring case.
    const Case cases[] = {
        {"none", {}, {}, kMsgNoInputs},
        {"thirteen", {"Street"}, thirteen, kMsgTooManyInputs},
        {"twice", {"Street", "STREET"}, {}, kMsgDuplicateField},
        {"unknown", {"Street", "Gone"}, {}, kMsgFieldNotFound},
        {"circular", {"Street", "FromCity"}, {}, kMsgCircular},
        {"twelve", {"Street"}, std::vector<std::string>(thirteen.begin(), thirteen.end() - 1), 0},
    };
    for (const Case& c : cases) {
        CAddressBlock copy(*ship);
        // Inputs are preset on a copy so the page opens with them, including names it would not
        // offer.
        copy.SetInputFieldNames(c.preset);
        auto sheet = OpenSheet(copy, ship, CAddressBlockPropertiesSheet::kInputPage);
        ChooseInputs(*sheet, c.chosen);
        const size_t before = messages->boxes().size();
        Next(*sheet);
        if (c.message == 0) {
            EXPECT_EQ(messages->boxes().size(), before) << c.what;
            EXPECT_EQ(sheet->GetActiveIndex(), 2) << c.what;
            EXPECT_EQ(copy.GetInputFieldNames().size(), 12u);
            continue;
        }
        ASSERT_EQ(messages->boxes().size(), before + 1) << c.what;
        EXPECT_EQ(MessageIds().back(), c.message) << c.what;
        EXPECT_EQ(sheet->GetActiveIndex(), 1) << c.what;
        // A fresh block given the same preset shows what SetInputFieldNames stores, so after a
        // refused Next the copy's inputs must equal exactly that.
        CAddressBlock probe;
        probe.SetInputFieldNames(c.preset);
        EXPECT_EQ(copy.GetInputFieldNames(), probe.GetInputFieldNames()) << c.what;
    }
    // A field depending on the block's outputs is not offered at all.
    CAddressBlock copy(*ship);
    // Opened afresh: the page leaves out the block's outputs and anything computed from them.
    auto sheet = OpenSheet(copy, ship, CAddressBlockPropertiesSheet::kInputPage);
    const std::vector<std::string> offered = sheet->InputPage()->AvailableNames();
    EXPECT_EQ(std::count(offered.begin(), offered.end(), "FromCity"), 0);
    EXPECT_EQ(std::count(offered.begin(), offered.end(), "ShipCity"), 0);
    EXPECT_EQ(std::count(offered.begin(), offered.end(), "Company"), 1);
}

TEST_F(AddressBlockWizard, CheckingAnItemProposesAUniqueDefaultName)
{
    UseCustomerReport();
    struct Case {
        bool taken;
        std::string expected;
    };
    // A field named SHIPPOSTALCODE, added in the second case only, makes the proposal take the
    // suffix 001, so the uniqueness check ignores case.
    for (const Case& c : {Case{false, "ShipPostalCode"}, Case{true, "ShipPostalCode001"}}) {
        if (c.taken)
            AddField("SHIPPOSTALCODE", kFieldCharacter, 1, 0, 45, 5);
        CAddressBlock block = MakeAddressBlock("", {}, {}, 1);
        auto sheet = OpenSheet(block);
        SetBlockName(*sheet, QStringLiteral("Ship"));
        Next(*sheet);
        ChooseInputs(*sheet, {"Street", "CityLine"});
        Next(*sheet);
        ASSERT_EQ(sheet->GetActiveIndex(), 2);
        CAddressBlockOutputPage* page = sheet->OutputPage();
        // The prefix starts as the block name set on the first page.
        EXPECT_EQ(page->PrefixBox()->text(), QStringLiteral("Ship"));
        EXPECT_FALSE(page->RowName(kAddressPostalCode)->isEnabled());
        // A real click is used: the proposal comes from the click on the row's box.
        page->RowBox(kAddressPostalCode)->click();
        EXPECT_TRUE(page->RowName(kAddressPostalCode)->isEnabled());
        EXPECT_EQ(page->RowName(kAddressPostalCode)->text().toStdString(), c.expected);
        // A typed name stays; unchecking disables it.
        page->RowName(kAddressPostalCode)->setText(QStringLiteral("Zip"));
        page->RowBox(kAddressPostalCode)->click();
        EXPECT_FALSE(page->RowName(kAddressPostalCode)->isEnabled());
        page->RowBox(kAddressPostalCode)->click();
        EXPECT_EQ(page->RowName(kAddressPostalCode)->text(), QStringLiteral("Zip"));
        Finish(*sheet);
        EXPECT_EQ(sheet->result(), kIdWizFinish);
        // Finish stores the typed name, not the proposal.
        EXPECT_EQ(block.GetOutputFieldName(kAddressPostalCode), "Zip");
    }
}

TEST_F(AddressBlockWizard, APrefixCharacterOutsideWindows1252BecomesAnUnderscore)
{
    UseCustomerReport();
    CAddressBlock block = MakeAddressBlock("Ship", {"Street"}, {}, 1);
    auto sheet = OpenSheet(block, nullptr, CAddressBlockPropertiesSheet::kOutputPage);
    CAddressBlockOutputPage* page = sheet->OutputPage();
    // Surrounding spaces are trimmed and the one character Windows-1252 lacks becomes "_", then
    // the row's suffix City is added.
    page->PrefixBox()->setText(QStringLiteral(" Sh") + QChar(0x4E00) + QStringLiteral("p "));
    page->RowBox(kAddressCity)->click();
    EXPECT_EQ(page->RowName(kAddressCity)->text(), QStringLiteral("Sh_pCity"));
}

TEST_F(AddressBlockWizard, AnEditedBlockMayProposeItsOwnOutputNamesAgain)
{
    UseCustomerReport();
    CAddressBlock* ship = ApplyShip();
    CAddressBlock copy(*ship);
    // Opened with the stored block as old, so its outputs show checked with their names.
    auto sheet = OpenSheet(copy, ship, CAddressBlockPropertiesSheet::kOutputPage);
    CAddressBlockOutputPage* page = sheet->OutputPage();
    EXPECT_TRUE(page->RowBox(kAddressCity)->isChecked());
    EXPECT_EQ(page->RowName(kAddressCity)->text(), QStringLiteral("ShipCity"));
    EXPECT_FALSE(page->RowBox(kAddressCountry)->isChecked());
    // Clear Names unchecks every row and empties its name.
    Click(*page, kIdClearNames);
    EXPECT_FALSE(page->RowBox(kAddressCity)->isChecked());
    EXPECT_TRUE(page->RowName(kAddressCity)->text().isEmpty());
    // The proposal may be ShipPostalCode again although that field exists, since the field belongs
    // to the block being edited.
    page->RowBox(kAddressPostalCode)->click();
    EXPECT_EQ(page->RowName(kAddressPostalCode)->text(), QStringLiteral("ShipPostalCode"));
}

TEST_F(AddressBlockWizard, OutputPageChecksTheNames)
{
    UseCustomerReport();
    struct Case {
        const char* what;
        Outputs outputs;
        QString typedCity;   // typed into the City row when not empty
        unsigned message;
    };
    // Among the refusals, a 63-character name is too long, "rowid" is refused as illegal, and
    // "Town" against "TOWN" are duplicates by case alone.
    const Case cases[] = {
        {"no outputs", {}, {}, kMsgNoOutputs},
        {"only blank names", {{6, "   "}}, {}, kMsgNoOutputs},
        {"outside Windows-1252", {}, QStringLiteral("City") + QChar(0x0394), 1294},
        {"underscore", {{6, "_City"}}, {}, kMsgLeadingUnderscore},
        {"too long", {{6, std::string(63, 'c')}}, {}, kMsgNameTooLong},
        {"reserved column", {{6, "rowid"}}, {}, kMsgIllegalCharacter},
        {"another field", {{6, "company"}}, {}, kMsgDuplicateField},
        {"two rows", {{6, "Town"}, {9, "TOWN"}}, {}, kMsgDuplicateField},
        {"good", {{6, "Town"}, {8, "Zip"}}, {}, 0},
    };
    for (const Case& c : cases) {
        CAddressBlock block = MakeAddressBlock("Ship", {"Street", "CityLine"}, {}, 1);
        auto sheet = OpenSheet(block, nullptr, CAddressBlockPropertiesSheet::kOutputPage);
        SetOutputs(*sheet, c.outputs);
        if (!c.typedCity.isEmpty()) {
            sheet->OutputPage()->RowBox(kAddressCity)->setChecked(true);
            sheet->OutputPage()->RowName(kAddressCity)->setText(c.typedCity);
        }
        const size_t before = messages->boxes().size();
        Finish(*sheet);
        if (c.message == 0) {
            EXPECT_EQ(messages->boxes().size(), before) << c.what;
            EXPECT_EQ(sheet->result(), kIdWizFinish) << c.what;
            // Stored output names come back in row order, unchecked rows left out.
            EXPECT_EQ(block.GetOutputFieldNames(), (std::vector<std::string>{"Town", "Zip"}));
            continue;
        }
        ASSERT_EQ(messages->boxes().size(), before + 1) << c.what;
        EXPECT_EQ(MessageIds().back(), c.message) << c.what;
        if (c.message == 1294) {
            EXPECT_TRUE(testsupport::NamesCharactersOutsideTheSet(messages->boxes().back(), QString(QChar(0x0394))));
        }
        EXPECT_TRUE(Stays(*sheet, CAddressBlockPropertiesSheet::kOutputPage)) << c.what;
        // Whatever the refusal, no name with "?" in place of a character reaches the block.
        EXPECT_EQ(block.GetOutputFieldName(kAddressCity).find('?'), std::string::npos) << c.what;
    }
}

TEST_F(AddressBlockWizard, FinalCheckSendsToThePageAtFault)
{
    UseCustomerReport();
    struct Case {
        const char* what;
        CAddressBlock block;
        unsigned message;
        int page;
    };
    // A missing format sends back to page 0; a missing or absent input to page 1.
    const Case cases[] = {
        {"no format", MakeAddressBlock("Ship", {"Street"}, {}, 1, 0), kMsgNoFormats, 0},
        {"input gone", MakeAddressBlock("Ship", {"Street", "Gone"}, {}, 1), kMsgInputsMissing, 1},
        {"no input", MakeAddressBlock("Ship", {}, {}, 1), kMsgInputsMissing, 1},
    };
    for (const Case& c : cases) {
        CAddressBlock block = c.block;
        // Opened on the output page, so the final check at Finish has to send the wizard back.
        auto sheet = OpenSheet(block, nullptr, CAddressBlockPropertiesSheet::kOutputPage);
        SetOutputs(*sheet, {{6, "Town"}});
        const size_t before = messages->boxes().size();
        Finish(*sheet);
        ASSERT_EQ(messages->boxes().size(), before + 1) << c.what;
        EXPECT_EQ(MessageIds().back(), c.message) << c.what;
        EXPECT_TRUE(Stays(*sheet, c.page)) << c.what;
        // Back on the last page, Finish shows again.
        EXPECT_EQ(Control<QPushButton>(*sheet, kIdWizFinish)->isVisible(), c.page == 2);
    }
}

TEST_F(AddressBlockWizard, LimitsCountOnlyOutputsGainedOrLost)
{
    UseCustomerReport();
    CAddressBlock* ship = ApplyShip();
    // Recomputed so the user field count includes the Ship outputs before filling.
    table.ComputeLimits();
    // Fills the user fields up to kMaxUserFields.
    for (int i = table.GetUserFieldCount(); i < kMaxUserFields; ++i)
        AddField("F" + std::to_string(i), kFieldCharacter, 1, 0, 40, 1);
    table.ComputeLimits();
    ASSERT_EQ(table.GetUserFieldCount(), kMaxUserFields);

    // Renaming outputs, even swapping two, adds nothing: the wizard finishes.
    CAddressBlock copy(*ship);
    auto sheet = OpenSheet(copy, ship, CAddressBlockPropertiesSheet::kOutputPage);
    // Three outputs before and after, two swapped and one renamed, so the count is unchanged.
    SetOutputs(*sheet, {{6, "ShipRegion"}, {7, "ShipCity"}, {8, "Zip"}});
    Finish(*sheet);
    // No box at all: Finish showed nothing.
    EXPECT_TRUE(messages->boxes().empty());
    EXPECT_EQ(sheet->result(), kIdWizFinish);

    // One more output would be field 256.
    CAddressBlock more(*ship);
    // Adds a country output: one gained against the stored block.
    more.SetOutputFieldName(kAddressCountry, "ShipCountry");
    EXPECT_FALSE(CheckAddressBlockLimits(ship, more, table));
    // The failed check shows the limit message itself.
    EXPECT_EQ(MessageIds(), std::vector<unsigned>{kMsgFieldCountLimit});
    // Giving one up makes room for another.
    more.SetOutputFieldName(kAddressCity, "");
    // Dropping the city makes the count equal again.
    EXPECT_TRUE(CheckAddressBlockLimits(ship, more, table));
    // A new block counts every output.
    CAddressBlock fresh = MakeAddressBlock("Bill", {"Street"}, {{6, "BillCity"}});
    // A null old block counts every output, here one over a full table.
    EXPECT_FALSE(CheckAddressBlockLimits(nullptr, fresh, table));
    EXPECT_EQ(MessageIds().back(), kMsgFieldCountLimit);
}

TEST_F(AddressBlockWizard, RecordLengthLimit)
{
    UseCustomerReport();
    table.ComputeLimits();
    // Fill the record to within 20 bytes; a postal code takes 10, a city 32.
    int room = kMaxUserRecordBytes - table.GetUserRecordSize();
    // Widths are capped at 200 and stop 20 short; e.g. if each filler adds its width, room 450
    // gives widths 200, 200 and 30, leaving 20.
    for (int i = 0; room > 20; ++i) {
        const int width = std::min(200, room - 20);
        AddField("Filler" + std::to_string(i), kFieldCharacter, 1, 0, 0, width, width);
        table.ComputeLimits();
        room = kMaxUserRecordBytes - table.GetUserRecordSize();
    }
    // Exactly 20 bytes left.
    ASSERT_EQ(room, 20);
    CAddressBlock zip = MakeAddressBlock("Ship", {"Street"}, {{8, "Zip"}});
    // A postal code of 10 bytes fits in the 20.
    EXPECT_TRUE(CheckAddressBlockLimits(nullptr, zip, table));
    CAddressBlock city = MakeAddressBlock("Ship", {"Street"}, {{6, "Town"}});
    // A city of 32 bytes does not, and is refused with the record-length message only.
    EXPECT_FALSE(CheckAddressBlockLimits(nullptr, city, table));
    EXPECT_EQ(MessageIds(), std::vector<unsigned>{kMsgRecordTooLong});
}

} // namespace
} // namespace addressblocktest
