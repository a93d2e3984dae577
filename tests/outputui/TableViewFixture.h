/*
 * Builds five orders over three report pages, defines template 1 with three report fields and the
 * formula Double, builds the work tables, and puts a CTableView over them with a Frame and a Host
 * that record what the view asks for. SetUp pins number formatting to US English and clears the
 * saved table font, so cell texts and sizes are predictable. TearDown destroys the view before
 * restoring those settings. Tests call BuildOrders, then MakeView. Host reads the engine through a
 * reference to rawEngine, which SetUp fills only after the base fixture has made the engine.
 */
#pragma once
// The table view over a real work file: orders as report lines of template 1
// on three pages, with report fields and a formula field, built into the
// work tables by the build engine; a recording output frame and table host
// around the view.

#include "tests/buildengine/ExtractionFixture.h"

#include "core/Formatter.h"
#include "core/LocaleSnapshot.h"
#include "core/SettingsKeys.h"
#include "core/ShellServices.h"
#include "engine/DisplayField.h"
#include "engine/ParseContext.h"
#include "outputui/OutputFrame.h"
#include "outputui/TableView.h"
#include "outputui/TableViewHost.h"
#include "schema/ElementTree.h"

#include <QAction>
#include <QApplication>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tableviewtest {

// One report line's texts, placed by BuildOrders at the columns its report fields read.
struct Order {
    const char* number;
    const char* customer;
    const char* amount;
};

// "Acme" and "ACME" differ only in case, for the search's case rules; 1234567.25 needs ten
// characters and so overflows a narrow Amount column.
inline constexpr Order kOrders[] = {
    {"1001", "Acme", "12.50"},       {"1002", "ACME", "0.10"}, {"1003", "Beta", "1234567.25"},
    {"1004", "Gamma", "3.75"},       {"1005", "Delta", "2.00"},
};

// Stands in for the output window: idle drives IsEngineIdle, commands records SendCommand ids, and
// the other members do nothing or return null or empty.
class Frame final : public IOutputFrame {
public:
    explicit Frame(CReportDB& fields) : m_fields(fields) {}
    bool IsEngineIdle() const override { return idle; }
    void SendCommand(int id) override { commands.push_back(id); }
    void UpdateCommands() override {}
    QAction* CommandAction(int) const override { return nullptr; }
    void OnElementsChanged() override {}
    bool RenameElement(CElementTreeItem&, std::string_view) override { return false; }
    CElementTree& ElementTree() override { return m_tree; }
    CReportDB& Fields() override { return m_fields; }
    CElementTreeCtrl* ElementTreeCtrl() const override { return nullptr; }
    ITemplateTree* TemplateTree() const override { return nullptr; }
    IElementTemplateSource* TemplateSource() const override { return nullptr; }
    void BeginProgress(int, const std::string&) override {}
    void SetProgressPos(int) override {}
    void EndProgress() override {}
    std::vector<std::string> RecentSchemas() const override { return {}; }

    bool idle = true;
    std::vector<int> commands;

private:
    CReportDB& m_fields;
    CElementTree m_tree;
};

// Records each request the view makes of its host in public fields that tests read and preset.
class Host final : public ITableViewHost {
public:
    // Holds a reference to the fixture's pointer, not a copy, so it sees the engine SetUp assigns
    // after this object is built.
    explicit Host(CXmlEngine*& engine) : m_engine(engine) {}
    int SelectedTemplate() const override { return selected; }
    bool IsReportLoaded() const override { return report; }
    bool StartBuildTables(int level) override
    {
        builds.push_back(level);
        // Setting acceptBuilds to false makes the view see a build that could not start.
        return acceptBuilds;
    }
    bool EvaluateTemplateFilter(int level) override
    {
        filterEvaluations.push_back(level);
        // With no engine yet, the filter counts as failed.
        return m_engine && m_engine->EvaluateTemplateFilter(level);
    }
    void SetStatusMessage(unsigned id) override { statusIds.push_back(id); }
    void SetFirstPaneText(const std::string& text) override { firstPane = text; }
    void SetProfileModified() override { ++modified; }
    void GoToReportLine(int page, int line) override { reportLines.emplace_back(page, line); }
    TablePrintOptions TablePageSetup() const override { return printOptions; }

    int selected = 1;
    bool report = true;
    bool acceptBuilds = true;
    std::vector<int> builds;
    std::vector<int> filterEvaluations;
    // Starts with one 0 so that back() is valid before the view has set any status.
    std::vector<unsigned> statusIds{0};
    std::string firstPane;
    int modified = 0;
    std::vector<std::pair<int, int>> reportLines;
    TablePrintOptions printOptions;

private:
    CXmlEngine*& m_engine;
};

} // namespace tableviewtest

using namespace tableviewtest;

class TableViewFixture : public ExtractionFixture {
protected:
    void SetUp() override
    {
        ExtractionFixture::SetUp();
        // Saved here and put back in TearDown, so the defaults set next do not leak into other
        // suites.
        m_savedNumbers = GetNumberDateSettings();
        SetNumberDateSettings(NumberDateSettings{});
        // The cells' numbers as the expectations spell them, whatever the machine's locale.
        InstallFormatter(LocaleSnapshot::englishUnitedStates());
        // Clears any font a previous view wrote when it was destroyed, so each view starts from
        // the default font.
        settings::remove(CTableView::kSection, keys::kFont);
        settings::remove(CTableView::kSection, keys::kFontSize);
        rawEngine = engine.get();
    }
    void TearDown() override
    {
        // The view goes first, while the engine and the settings it reads and writes on
        // destruction still exist.
        view.reset();
        rawEngine = nullptr;
        SetNumberDateSettings(m_savedNumbers);
        InstallSystemFormatter();
        ExtractionFixture::TearDown();
    }

    // The orders on three pages (the last on page 3, line 2), fields of
    // template 1 and the formula Double, built into the work tables.
    void BuildOrders()
    {
        std::vector<std::vector<std::string>> pages(3, std::vector<std::string>{"Sales listing"});
        const int pageOf[] = {0, 0, 1, 1, 2};
        for (std::size_t i = 0; i < std::size(kOrders); ++i)
            pages[static_cast<std::size_t>(pageOf[i])].push_back(
                Place({{0, "ORDER"}, {8, kOrders[i].number}, {14, kOrders[i].customer}, {26, kOrders[i].amount}}));
        UseReport(pages);
        Define(1, "ORDER", 1);
        AddField("OrderNo", kFieldNumeric, 1, 0, 8, 4);
        AddField("Customer", kFieldCharacter, 1, 0, 14, 10);
        AddField("Amount", kFieldNumeric, 1, 0, 26, 12, 12, 2);
        AddFormula("Double", kFieldNumeric, "Amount * 2", 2);
        ASSERT_TRUE(BuildTables());
    }

    // The tables built, as a finished tables job leaves them.
    bool BuildTables()
    {
        const bool built = Build();
        // A failed build leaves the tables marked out of date, as the view expects after a failed
        // job.
        table.SetTablesOutOfDate(!built);
        return built;
    }

    CTableField* AddFormula(const std::string& name, int type, const std::string& expression, int decimals = 0)
    {
        auto formula = std::make_unique<CFormulaField>(name, type, 18, decimals, true);
        formula->SetLevel(1);
        CFormulaField* raw = formula.get();
        // AddField takes ownership through a base-class pointer, so raw is kept to compile and
        // return the field afterwards.
        std::unique_ptr<CTableField> owned = std::move(formula);
        EXPECT_TRUE(table.AddField(owned)) << name;
        // Compiled only after it is added, with a parse context over this table, so the expression
        // is parsed against the table's fields.
        CParseContext parse(&table);
        EXPECT_TRUE(raw->Compile(expression, &parse)) << name;
        // Rebuilt after the compile so the layout includes the new field.
        table.UpdateRecordLayout();
        return raw;
    }

    // The view of the selected template, shown and updated once.
    CTableView& MakeView()
    {
        // Replaces any earlier view, destroying it first.
        view = std::make_unique<CTableView>(frame, host);
        view->resize(800, 600);
        view->show();
        // The update opens the rowset; processing events lets the grid lay out its header and rows
        // before the test measures or clicks them.
        view->OnUpdate();
        QApplication::processEvents();
        return *view;
    }

    // Declared after the base's table and before host, and rawEngine before host, so each
    // reference is bound to an object that already exists.
    Frame frame{table};
    CXmlEngine* rawEngine = nullptr;
    Host host{rawEngine};
    std::unique_ptr<CTableView> view;

private:
    NumberDateSettings m_savedNumbers;
};
