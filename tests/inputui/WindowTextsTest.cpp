// The report side's dialogs shown at their default sizes show each of their
// texts whole: labels, buttons, check boxes, radio buttons, group titles,
// column headers and window titles.

#include "tests/support/CutTexts.h"

#include "engine/LevelArray.h"
#include "inputui/PageSetup.h"
#include "inputui/ReportDialogs.h"
#include "inputui/TemplatePropertiesDlg.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <functional>
#include <memory>

using namespace tarnwick;

namespace {

TEST(WindowTexts, EveryReportDialogShowsItsTextsWhole)
{
    CLevelArray& levels = GetLevelArray();
    levels.ClearAll();
    ASSERT_TRUE(levels[1].SetDefinition(1, "Customers", "CUSTOMER", 1, {std::string(40, ' ')}, 0, false, 0, 0));
    ASSERT_TRUE(levels[2].SetDefinition(2, "Orders", "ORDER", 1, {std::string(40, ' ')}, 0, false, 0, 0));
    ASSERT_TRUE(levels[2].SetParent(1));
    const PageSetupRecord record;
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> make;
    };
    const Case cases[] = {
        {"report page setup", [&] { return std::make_unique<COvPageSetupDialog>(kPageSetupReport, record, true); }},
        {"table page setup", [&] { return std::make_unique<COvPageSetupDialog>(kPageSetupTable, record, false); }},
        {"go to page", [] { return std::make_unique<CGoDialog>(3); }},
        {"ambiguous names",
         [] {
             return std::make_unique<CResolveAmbiguities>(3205, 3202, QStringList{QStringLiteral("Amount"),
                                                                                  QStringLiteral("Amount_2")});
         }},
        {"template properties", [&] { return std::make_unique<CTemplatePropertiesDlg>(nullptr, levels, 2); }},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QWidget> window = c.make();
        window->show();
        QApplication::processEvents();
        std::string lines;
        for (const std::string& line : testsupport::CutTexts(*window))
            lines += "  " + line + "\n";
        EXPECT_TRUE(lines.empty()) << c.name << ":\n" << lines;
    }
    levels.ClearAll();
}

} // namespace
