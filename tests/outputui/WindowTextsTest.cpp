// Every dialog, property sheet page and pane of the output side, shown at
// its default size, shows each of its texts whole: labels, buttons, check
// boxes, radio buttons, group titles, column headers and the window title.
// The field sheet keeps its size and place while its pages change.

#include "FieldSheetFixture.h"
#include "tests/support/CutTexts.h"

#include "engine/AddressBlock.h"
#include "engine/LookupField.h"
#include "outputui/AddressBlockPropertiesSheet.h"
#include "outputui/BrowseForDatatype.h"
#include "outputui/CriteriaDialog.h"
#include "outputui/DTDOpenDlg.h"
#include "outputui/DatumDefinitionDlg.h"
#include "outputui/ElementPropertiesSheet.h"
#include "outputui/ElementTreeCtrl.h"
#include "outputui/FieldStyleDialogs.h"
#include "outputui/FormulaDialog.h"
#include "outputui/HideColumnsDialog.h"
#include "outputui/SelectAddressBlockDialog.h"
#include "outputui/SelectObDialog.h"
#include "outputui/SelectVfDialog.h"
#include "outputui/InputMappingDlg.h"
#include "outputui/RootElementDlg.h"
#include "outputui/SearchXmlNamesDlg.h"
#include "outputui/TemplatePickerDlg.h"
#include "schema/Dtd.h"
#include "schema/DtdParser.h"
#include "schema/ElementTree.h"
#include "dialogbase/HelpPropertySheet.h"
#include "dialogbase/PropertyPage.h"

#include <QTabWidget>

#include <functional>

namespace fieldsheettest {
namespace {

// Fixture for the text checks: each test builds a window, shows it, and gets back every text that
// the shared CutTexts helper reports as not shown whole.
class WindowTexts : public FieldSheetFixture {
protected:
    // Shows the window, then every page of a sheet in turn, and gathers what is cut.
    std::vector<std::string> Cut(QWidget& window)
    {
        // The window is shown and pending events are handled before anything is measured, so
        // layout has given each control its size.
        window.show();
        QApplication::processEvents();
        std::vector<std::string> found;
        // Each cut line is prefixed with where it was found, for example "page 2: " followed by
        // the line CutTexts gave.
        auto gather = [&](const std::string& where) {
            for (const std::string& line : testsupport::CutTexts(window))
                found.push_back(where + line);
        };
        // A property sheet is checked page by page: each page is made active and events are
        // handled before gathering, so every page is measured as it would be seen. Any other
        // window is gathered once with no prefix.
        if (auto* sheet = qobject_cast<CHelpPropertySheet*>(&window)) {
            for (int page = 0; page < sheet->GetPageCount(); ++page) {
                sheet->SetActivePage(page);
                QApplication::processEvents();
                gather("page " + std::to_string(page) + ": ");
            }
        } else {
            gather("");
        }
        return found;
    }

    // Each line is indented by two blanks and ends in a newline, so a failure message lists one
    // cut text per line under the case's name.
    std::string Joined(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& line : lines)
            text += "  " + line + "\n";
        return text;
    }

    // The sheets get only the raw pointer from get(), so every copy stays here until the fixture
    // ends.
    std::vector<std::unique_ptr<CDisplayField>> m_copies; // the fields the sheets edit
};

TEST_F(WindowTexts, EveryOutputDialogShowsItsTextsWhole)
{
    // Two report fields at level 1, a formula field and a lookup field give the field sheet a case
    // for each kind of field it edits.
    AddReal("Amount", 1, 0, 10, kFieldNumeric);
    AddReal("Customer", 1, 12, 20);
    AddFormula(m_app, "WithTax", "Amount * 2");
    auto lookup = std::make_unique<CLookupField>("Look", kFieldCharacter, 20, 0, true);
    lookup->SetLevel(1);
    // AddField takes the field as a CTableField unique_ptr, so the lookup field is moved into one
    // first. The ASSERT stops the test before any case that would open "Look" when it could not be
    // added.
    std::unique_ptr<CTableField> owned = std::move(lookup);
    ASSERT_TRUE(m_app.AddField(owned));

    // Order carries an "id" attribute and has a Line child, so the tree control used by the search
    // dialog has items to show.
    CElementTree elements;
    CElementNode orderNode("Order");
    orderNode.AddDatum(CDatum("id", kDatumAttribute));
    CElementTreeItem* order = elements.InsertElement(orderNode, nullptr);
    elements.InsertElement(CElementNode("Line"), order);
    CElementTreeCtrl tree;
    tree.SetTree(&elements);

    CElementSheetContext context;
    context.levels = &GetLevelArray();
    context.fields = &m_app;
    context.tree = &elements;
    // No datatype browser is given to the element sheet; the sheet is only shown, never used.
    context.browseDatatype = nullptr;

    CAddressBlock block;
    CCriteriaObject criteria;
    CObjectListContext lists;
    lists.fields = &m_app;
    lists.elements = &elements;
    lists.level = 1;
    CDTD model;
    CParser parser(&model);
    // This small schema is parsed into the model that the root element dialog lists. The ASSERT
    // keeps that dialog from being checked against an empty model.
    ASSERT_TRUE(parser.ParseText("<!ELEMENT Orders (Order*)><!ELEMENT Order (#PCDATA)>", false));

    struct Case {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> make;
    };
    // Each field case makes its copy only when its window is built, not when the list is built.
    auto field = [this](const char* name) {
        return [this, name]() -> std::unique_ptr<QWidget> {
            m_copies.push_back(CopyOf(name));
            return std::make_unique<CFieldPropertiesSheet>(m_copies.back().get(), nullptr, 40, true, m_app, nullptr,
                                                           0, nullptr);
        };
    };
    // A case's window is made when the loop reaches it and destroyed at the end of that pass, so
    // only one window is on screen at a time.
    const Case cases[] = {
        {"root element", [&] { return std::make_unique<CRootElementDlg>(nullptr, model); }},
        {"template picker", [] { return std::make_unique<CSelectTemplateDlg>(nullptr, GetLevelArray()); }},
        {"search xml names", [&] { return std::make_unique<CSearchXmlNames>(tree); }},
        {"datatype browser", [] { return std::make_unique<CBrowseForDatatype>(); }},
        {"schema open", [] { return std::make_unique<CDTDOpenDlg>(nullptr, std::vector<std::string>{}); }},
        {"calculated field style", [] { return std::make_unique<CCalcFieldStyleDlg>(); }},
        {"new field style", [] { return std::make_unique<CNewFieldStyleDlg>(); }},
        {"input mapping", [] { return std::make_unique<CInputMappingDlg>("Customer"); }},
        {"data item", [this] { return std::make_unique<CDatumDefinitionDlg>(nullptr, nullptr, nullptr,
                                                                             GetLevelArray(), m_app); }},
        {"element sheet", [&] {
             // The element sheet edits the Order node that the tree owns.
             return std::make_unique<CElementPropertiesSheet>(nullptr, 0, &order->GetNode(), context);
         }},
        {"field sheet, report field", field("Customer")},
        {"field sheet, formula field", field("WithTax")},
        {"field sheet, lookup field", field("Look")},
        {"calculated fields", [&] { return std::make_unique<CSelectObDialog>(lists); }},
        {"fields of the view", [&] { return std::make_unique<CSelectVfDialog>(lists); }},
        {"address blocks", [&] { return std::make_unique<CSelectAddressBlockDialog>(lists); }},
        {"hide columns", [this] { return std::make_unique<CHideDialog>(nullptr, &m_app, 1); }},
        {"formula", [this] { return std::make_unique<CFormulaDialog>(nullptr, QStringLiteral("Orders"), &m_app); }},
        {"filter", [&] { return std::make_unique<CCriteriaDialog>(&criteria, "Quarterly customer orders"); }},
        {"address block sheet", [&] { return std::make_unique<CAddressBlockPropertiesSheet>(nullptr, block, m_app); }},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QWidget> window = c.make();
        const std::vector<std::string> found = Cut(*window);
        // EXPECT rather than ASSERT lets every case run, and each failure names its case with the
        // cut texts it found.
        EXPECT_TRUE(found.empty()) << c.name << ":\n" << Joined(found);
    }
}

TEST_F(WindowTexts, TheFieldSheetKeepsItsSizeAndPlaceWhenItsPagesChange)
{
    AddFormula(m_app, "WithTax", "1 + 2");
    m_copies.push_back(CopyOf("WithTax"));
    CFieldPropertiesSheet sheet(m_copies.back().get(), nullptr, 40, true, m_app, nullptr, 0, nullptr);
    sheet.show();
    QApplication::processEvents();
    // The geometry right after the first show is the reference. Each page must leave the sheet's
    // size and place exactly as they were, and a failure names the page's index.
    const QRect first = sheet.geometry();
    for (int page = 0; page < sheet.GetPageCount(); ++page) {
        sheet.SetActivePage(page);
        QApplication::processEvents();
        EXPECT_EQ(sheet.geometry(), first) << "page " << page;
    }
}

} // namespace
} // namespace fieldsheettest
