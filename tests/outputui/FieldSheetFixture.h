/*
 * Each test starts fresh. SetUp swaps in the recording message service, wipes the templates and
 * the sheet's remembered page title, and defines templates 1 and 2. TearDown undoes these in
 * reverse, restoring the earlier service last. Fields go into m_app or another table through
 * AddReal and AddFormula, and CopyOf takes a working copy. Open builds a sheet on that copy, shows
 * it and drains events. Controls are then reached by their numeric object name, and MessageIds
 * reads back the string ids of the boxes the sheet raised.
 */
#pragma once
// A real field table, the process-wide templates and a recording message
// service for the field sheet's tests, with helpers that open the sheet
// offscreen and reach its controls by id.

#include "core/Messages.h"
#include "core/RecordingMessageService.h"
#include "engine/DisplayField.h"
#include "engine/FormulaField.h"
#include "engine/LevelArray.h"
#include "engine/ParseContext.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "outputui/FieldPropertiesSheet.h"

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace fieldsheettest {

using namespace tarnwick;

class FieldSheetFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The earlier service is kept so TearDown can put it back; until then every message box is
        // recorded instead of shown.
        m_previous = SetMessageService(m_messages);
        GetLevelArray().ClearAll();
        // The last page title is static and outlives any sheet, so a test would otherwise open on
        // whatever page the previous test left.
        CFieldPropertiesSheet::SetLastPageTitle(QString());
        ASSERT_TRUE(GetLevelArray()[1].SetDefinition(1, "Orders", "ORDER", 1, {std::string(40, ' ')}, 0, false, 0, 0));
        ASSERT_TRUE(GetLevelArray()[2].SetDefinition(2, "Items", "ITEM", 1, {std::string(40, ' ')}, 0, false, 0, 0));
        m_app.SetMainTable(true);
    }
    void TearDown() override
    {
        CFieldPropertiesSheet::SetLastPageTitle(QString());
        GetLevelArray().ClearAll();
        SetMessageService(m_previous);
    }

    static CRealField* AddReal(CReportDB& table, const std::string& name, int level, int offset, int width,
                               int type = kFieldCharacter, int line = 0)
    {
        // Length follows the type rather than the width for numeric, date and memo fields: numeric
        // 6 wide gets 18, date gets 8, memo 10, while character 25 wide gets 25.
        const int length = type == kFieldNumeric ? 18 : type == kFieldDate ? 8 : type == kFieldMemo ? 10 : width;
        auto owned = std::make_unique<CRealField>(name, type, length, 0, true, level, line, offset, width, nullptr,
                                                  false, nullptr, false);
        // The raw pointer is taken before ownership moves into base, which leaves owned empty.
        CRealField* field = owned.get();
        std::unique_ptr<CTableField> base = std::move(owned);
        EXPECT_TRUE(table.AddField(base)) << name;
        return field;
    }
    CRealField* AddReal(const std::string& name, int level, int offset, int width, int type = kFieldCharacter,
                        int line = 0)
    {
        return AddReal(m_app, name, level, offset, width, type, line);
    }

    // A formula field compiled against the table (an expression that does
    // not compile leaves the field invalid).
    static CFormulaField* AddFormula(CReportDB& table, const std::string& name, const std::string& expression,
                                     int type = kFieldNumeric, int level = 1)
    {
        auto owned = std::make_unique<CFormulaField>(name, type, type == kFieldNumeric ? 18 : 20, 0, true);
        owned->SetLevel(level);
        CFormulaField* field = owned.get();
        std::unique_ptr<CTableField> base = std::move(owned);
        EXPECT_TRUE(table.AddField(base)) << name;
        // Compilation happens after the field is already in the table, with a parse context over
        // that same table.
        CParseContext context(&table);
        field->Compile(expression, &context);
        return field;
    }

    // A working copy of the table's column, as callers hand the sheet.
    std::unique_ptr<CDisplayField> CopyOf(const std::string& name, CReportDB* table = nullptr)
    {
        // Searches the given table, or m_app when none is passed; a missing name fails the
        // expectation and yields nullptr instead of a copy.
        CDisplayField* display = (table ? table : &m_app)->FindDisplayField(name);
        EXPECT_NE(display, nullptr) << name;
        return display ? std::make_unique<CDisplayField>(*display, true) : nullptr;
    }

    std::unique_ptr<CFieldPropertiesSheet> Open(CDisplayField& field, int maxWidth, bool advanced,
                                                CReportDB* fields = nullptr, int page = -1,
                                                CElementTree* elements = nullptr)
    {
        auto sheet = std::make_unique<CFieldPropertiesSheet>(&field, nullptr, maxWidth, advanced, m_app, fields,
                                                             page, elements);
        // Showing and draining the event queue lets the sheet finish building its pages before the
        // test touches a control.
        sheet->show();
        QApplication::processEvents();
        return sheet;
    }

    template <typename T>
    static T* Control(QWidget& parent, int id)
    {
        // The object name is the id written in decimal; a missing control fails the expectation
        // and comes back null.
        auto* control = parent.findChild<T*>(QString::number(id));
        EXPECT_NE(control, nullptr) << id;
        return control;
    }

    static void Click(QWidget& parent, int id) { QTest::mouseClick(Control<QPushButton>(parent, id), Qt::LeftButton); }
    static void ClickOk(CFieldPropertiesSheet& sheet) { Click(sheet, 1); }
    static void ClickCancel(CFieldPropertiesSheet& sheet) { Click(sheet, 2); }
    // A click on the tab: the page asked to be left first.
    static void ClickTab(CFieldPropertiesSheet& sheet, int index)
    {
        // Setting the index in code and then processing events lets the sheet's handlers for the
        // change run before the test checks.
        sheet.TabControl()->setCurrentIndex(index);
        QApplication::processEvents();
    }
    static QStringList Tabs(const CFieldPropertiesSheet& sheet)
    {
        QStringList titles;
        for (int i = 0; i < sheet.TabControl()->count(); ++i)
            titles << sheet.TabControl()->tabText(i);
        return titles;
    }

    std::vector<unsigned> MessageIds() const
    {
        std::vector<unsigned> ids;
        // One id per recorded box, in the order raised, duplicates kept.
        for (const auto& box : m_messages->boxes())
            ids.push_back(box.stringId);
        return ids;
    }

    std::shared_ptr<RecordingMessageService> m_messages = std::make_shared<RecordingMessageService>();
    std::shared_ptr<IMessageService> m_previous;
    CReportDB m_app;
};

} // namespace fieldsheettest
