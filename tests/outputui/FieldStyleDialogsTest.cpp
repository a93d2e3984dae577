// The field style questions and the Hide/Display Fields dialog: the choices
// each question opens with and answers, and the hidden flags the hide
// dialog sets on a real report's field table, ending with IDOK only when a
// flag changed.

#include "buildengine/ExtractionFixture.h"

#include "core/Messages.h"
#include "core/Win1252.h"
#include "dialogbase/DialogIds.h"
#include "dialogbase/ListCtrlEx.h"
#include "engine/DisplayField.h"
#include "outputui/FieldStyleDialogs.h"
#include "outputui/HideColumnsDialog.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tarnwick;

// Looks up a control whose object name is its id in decimal, failing the expectation and returning
// nullptr when absent.
template <typename T>
T* StyleControl(QWidget& parent, int id)
{
    auto* control = parent.findChild<T*>(QString::number(id));
    EXPECT_NE(control, nullptr) << id;
    return control;
}

// A missing button is skipped, but the event queue is drained either way so the dialog's reaction
// to the press is finished before the checks.
void ClickStyle(QWidget& parent, int id)
{
    if (auto* button = StyleControl<QPushButton>(parent, id))
        button->click();
    QApplication::processEvents();
}

TEST(FieldStyleDialogs, CalculatedStyleOpensOnItsStyleAndAnswersTheChoice)
{
    // One row per scenario: the style the dialog opens with, a radio to check (or none), the
    // button pressed, and the expected result and final style.
    struct Case {
        int start;
        int choose;   // radio id, 0 for none
        int button;
        int result;
        int style;
    };
    // The last row shows a choice is only kept on OK: opening on formula, checking lookup and
    // pressing Cancel gives IDCANCEL with m_style still kStyleFormula.
    const Case cases[] = {
        {kStyleFormula, 0, kIdOk, IDOK, kStyleFormula},
        {kStyleFormula, kIdStyleLookup, kIdOk, IDOK, kStyleLookup},
        {kStyleLookup, 0, kIdOk, IDOK, kStyleLookup},
        {kStyleLookup, kIdStyleFormula, kIdOk, IDOK, kStyleFormula},
        {kStyleFormula, kIdStyleLookup, kIdCancel, IDCANCEL, kStyleFormula},
    };
    for (const Case& c : cases) {
        CCalcFieldStyleDlg dialog;
        dialog.m_style = c.start;
        dialog.show();
        QApplication::processEvents();
        EXPECT_EQ(dialog.windowTitle(), "Calculated Field Style");
        EXPECT_EQ(dialog.GetHelpId(), 1020u);
        // Exactly one radio starts checked: lookup only when the start style is lookup, formula
        // for every other start.
        EXPECT_EQ(StyleControl<QRadioButton>(dialog, kIdStyleLookup)->isChecked(), c.start == kStyleLookup);
        EXPECT_EQ(StyleControl<QRadioButton>(dialog, kIdStyleFormula)->isChecked(), c.start != kStyleLookup);
        if (c.choose)
            StyleControl<QRadioButton>(dialog, c.choose)->setChecked(true);
        ClickStyle(dialog, c.button);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), c.result) << c.start << " " << c.choose;
        EXPECT_EQ(dialog.m_style, c.style) << c.start << " " << c.choose;
    }
    // Escape cancels too.
    CCalcFieldStyleDlg dialog;
    dialog.show();
    QApplication::processEvents();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), IDCANCEL);
}

TEST(FieldStyleDialogs, NewFieldStyleOffersTheReportFieldOnlyWhenAllowed)
{
    {
        // With the report field allowed, the original radio starts checked and OK reports the
        // report field chosen.
        CNewFieldStyleDlg dialog;
        dialog.m_reportFieldAllowed = true;
        dialog.show();
        QApplication::processEvents();
        EXPECT_EQ(dialog.windowTitle(), "Field Style");
        EXPECT_EQ(dialog.GetHelpId(), 1330u);
        EXPECT_TRUE(StyleControl<QRadioButton>(dialog, kIdStyleOriginal)->isChecked());
        EXPECT_FALSE(StyleControl<QRadioButton>(dialog, kIdStyleFormula)->isChecked());
        EXPECT_FALSE(StyleControl<QRadioButton>(dialog, kIdStyleLookup)->isChecked());
        ClickStyle(dialog, kIdOk);
        EXPECT_EQ(dialog.result(), IDOK);
        EXPECT_TRUE(dialog.m_reportFieldChosen);
    }
    {
        // By default the original radio is disabled and unchecked, formula is preselected, and OK
        // answers kStyleFormula without the report field.
        CNewFieldStyleDlg dialog;
        dialog.show();
        QApplication::processEvents();
        auto* original = StyleControl<QRadioButton>(dialog, kIdStyleOriginal);
        EXPECT_FALSE(original->isEnabled());
        EXPECT_FALSE(original->isChecked());
        EXPECT_TRUE(StyleControl<QRadioButton>(dialog, kIdStyleFormula)->isChecked());
        ClickStyle(dialog, kIdOk);
        EXPECT_EQ(dialog.result(), IDOK);
        EXPECT_FALSE(dialog.m_reportFieldChosen);
        EXPECT_EQ(dialog.m_style, kStyleFormula);
    }
    {
        // Picking lookup when the report field was offered clears the report-field choice and
        // answers kStyleLookup.
        CNewFieldStyleDlg dialog;
        dialog.m_reportFieldAllowed = true;
        dialog.show();
        QApplication::processEvents();
        StyleControl<QRadioButton>(dialog, kIdStyleLookup)->setChecked(true);
        ClickStyle(dialog, kIdOk);
        EXPECT_FALSE(dialog.m_reportFieldChosen);
        EXPECT_EQ(dialog.m_style, kStyleLookup);
    }
    {
        CNewFieldStyleDlg dialog;
        dialog.show();
        QApplication::processEvents();
        ClickStyle(dialog, kIdCancel);
        EXPECT_EQ(dialog.result(), IDCANCEL);
    }
}

// Builds a two-template report so the hide dialog can be checked both on one template and across
// all of them.
class HideColumnsDialogTest : public ExtractionFixture {
protected:
    // Orders (template 1) and their items (template 2) on a real report.
    void SetUp() override
    {
        ExtractionFixture::SetUp();
        // Two orders, each followed by one item; every line begins with the key that Define gives
        // its template below.
        UseReport({{
            Place({{0, "ORDER"}, {10, "1001"}, {20, "Acme"}}),
            Place({{0, "ITEM"}, {10, "Bolts"}, {30, "12"}}),
            Place({{0, "ORDER"}, {10, "1002"}, {20, "Maple"}}),
            Place({{0, "ITEM"}, {10, "Nuts"}, {30, "4"}}),
        }});
        Define(1, "ORDER", 1);
        Define(2, "ITEM", 1);
        AddField("OrderNo", kFieldNumeric, 1, 0, 10, 6);
        AddField("customer", kFieldCharacter, 1, 0, 20, 10);
        AddField("Zone", kFieldCharacter, 1, 0, 40, 4);
        AddField("Bin", kFieldCharacter, 1, 0, 50, 4);
        AddField("Part", kFieldCharacter, 2, 0, 10, 10);
        AddField("Qty", kFieldNumeric, 2, 0, 30, 4);
        // Zone in template 1 and Qty in template 2 start hidden, so each template has entries in
        // both lists.
        table.FindDisplayField("Zone")->SetHidden(true);
        table.FindDisplayField("Qty")->SetHidden(true);
        // A hidden field without a column of its own is not offered.
        CDisplayField* bin = table.FindDisplayField("Bin");
        bin->SetHidden(true);
        bin->SetColumn(0);
    }

    std::unique_ptr<CHideDialog> Open(int level)
    {
        // The dialog works directly on the fixture's table, for one template, or for every
        // template when level is -1.
        auto dialog = std::make_unique<CHideDialog>(nullptr, &table, level);
        dialog->show();
        QApplication::processEvents();
        return dialog;
    }
    static void Select(CListCtrlEx* list, const std::string& name)
    {
        // Every row whose first column, converted to Windows-1252, equals the name is selected;
        // events are then processed so the selection handlers can set the buttons.
        for (int i = 0; i < list->GetItemCount(); ++i) {
            if (cp1252::fromQString(list->GetItemText(i, 0)) == name)
                list->SelectItem(i);
        }
        QApplication::processEvents();
    }
    // Reads the flag straight from the table, which the dialog changes only when it closes with
    // OK.
    bool Hidden(const std::string& name) const { return table.FindDisplayField(name)->IsHidden(); }

    using Names = std::vector<std::string>;
};

TEST_F(HideColumnsDialogTest, ListsTheTemplatesColumnsOrEveryTemplatesSortedByName)
{
    auto dialog = Open(1);
    EXPECT_EQ(dialog->windowTitle(), "Hide/Display Fields");
    EXPECT_EQ(dialog->GetHelpId(), 350u);
    // The sort ignores case: customer comes before OrderNo even though 'O' precedes 'c' in ASCII.
    // Bin is in neither list although hidden, since its column is 0.
    EXPECT_EQ(dialog->DisplayedNames(), (Names{"customer", "OrderNo"}));
    EXPECT_EQ(dialog->HiddenNames(), (Names{"Zone"}));
    EXPECT_TRUE(dialog->DisplayedList()->isHeaderHidden());
    // Nothing selected yet: neither button moves anything.
    EXPECT_FALSE(StyleControl<QPushButton>(*dialog, kIdHideButton)->isEnabled());
    EXPECT_FALSE(StyleControl<QPushButton>(*dialog, kIdDisplayButton)->isEnabled());

    // Level -1 merges both templates: Part joins the displayed list and Qty the hidden one.
    auto all = Open(-1);
    EXPECT_EQ(all->DisplayedNames(), (Names{"customer", "OrderNo", "Part"}));
    EXPECT_EQ(all->HiddenNames(), (Names{"Qty", "Zone"}));
}

TEST_F(HideColumnsDialogTest, ASelectionInOneListClearsTheOtherAndSetsTheButtons)
{
    auto dialog = Open(1);
    Select(dialog->DisplayedList(), "OrderNo");
    EXPECT_TRUE(StyleControl<QPushButton>(*dialog, kIdHideButton)->isEnabled());
    EXPECT_FALSE(StyleControl<QPushButton>(*dialog, kIdDisplayButton)->isEnabled());
    // Selecting in the hidden list empties the displayed list's selection and flips which button
    // is enabled.
    Select(dialog->HiddenList(), "Zone");
    EXPECT_TRUE(dialog->DisplayedList()->selectedItems().isEmpty());
    EXPECT_FALSE(StyleControl<QPushButton>(*dialog, kIdHideButton)->isEnabled());
    EXPECT_TRUE(StyleControl<QPushButton>(*dialog, kIdDisplayButton)->isEnabled());
}

TEST_F(HideColumnsDialogTest, HidingAndShowingSetTheFlagsAndEndWithOk)
{
    auto dialog = Open(1);
    Select(dialog->DisplayedList(), "OrderNo");
    ClickStyle(*dialog, kIdHideButton);
    EXPECT_EQ(dialog->DisplayedNames(), (Names{"customer"}));
    // The moved name is inserted in sorted place, so OrderNo heads the hidden list ahead of Zone.
    EXPECT_EQ(dialog->HiddenNames(), (Names{"OrderNo", "Zone"}));
    // The moved name is the hidden list's current item, not selected.
    EXPECT_EQ(dialog->HiddenList()->currentIndex().row(), 0);
    EXPECT_TRUE(dialog->HiddenList()->selectedItems().isEmpty());
    EXPECT_FALSE(StyleControl<QPushButton>(*dialog, kIdHideButton)->isEnabled());
    // A double click (which selects first) moves out of the list it is in.
    Select(dialog->HiddenList(), "Zone");
    // Row 1 is Zone because OrderNo now sorts ahead of it in the hidden list.
    QTreeWidgetItem* zone = dialog->HiddenList()->topLevelItem(1);
    ASSERT_EQ(zone->text(0), "Zone");
    emit dialog->HiddenList()->itemDoubleClicked(zone, 0);
    QApplication::processEvents();
    EXPECT_EQ(dialog->DisplayedNames(), (Names{"customer", "Zone"}));
    EXPECT_EQ(dialog->HiddenNames(), (Names{"OrderNo"}));
    EXPECT_TRUE(Hidden("Zone")) << "nothing changes before OK";
    // OK writes back only the listed template: OrderNo becomes hidden and Zone shown, while Qty in
    // template 2 and the unlisted Bin keep their flags.
    ClickStyle(*dialog, kIdOk);
    EXPECT_EQ(dialog->result(), IDOK);
    EXPECT_TRUE(Hidden("OrderNo"));
    EXPECT_FALSE(Hidden("Zone"));
    EXPECT_FALSE(Hidden("customer"));
    EXPECT_TRUE(Hidden("Qty")) << "another template's column";
    EXPECT_TRUE(Hidden("Bin"));
}

TEST_F(HideColumnsDialogTest, MovingAFieldThereAndBackOrCancellingEndsWithCancelAndChangesNothing)
{
    {
        // Hiding customer and showing it again leaves every flag as it was, so even OK ends with
        // IDCANCEL.
        auto dialog = Open(1);
        Select(dialog->DisplayedList(), "customer");
        ClickStyle(*dialog, kIdHideButton);
        Select(dialog->HiddenList(), "customer");
        ClickStyle(*dialog, kIdDisplayButton);
        EXPECT_EQ(dialog->DisplayedNames(), (Names{"customer", "OrderNo"}));
        ClickStyle(*dialog, kIdOk);
        EXPECT_EQ(dialog->result(), IDCANCEL);
    }
    {
        auto dialog = Open(1);
        Select(dialog->DisplayedList(), "customer");
        ClickStyle(*dialog, kIdHideButton);
        // Cancel drops the pending hide of customer.
        ClickStyle(*dialog, kIdCancel);
        EXPECT_EQ(dialog->result(), IDCANCEL);
    }
    // After both dialogs the table still holds exactly the flags SetUp gave.
    EXPECT_FALSE(Hidden("customer"));
    EXPECT_FALSE(Hidden("OrderNo"));
    EXPECT_TRUE(Hidden("Zone"));
}

} // namespace
