#pragma once
// The Formula page of a property sheet: the shared formula editor on a
// resizable page. CFormulaPage accepts any text and stores it nowhere;
// CFieldFormulaPage edits the expression of a formula field's working copy
// for the field properties sheet.
//
// The expression is checked whenever the page is left. While the sheet
// processes OK a refused expression is reported and the page stays; when the
// user merely changes tabs it is kept as text and the page may be left.

#include "dialogbase/PropertyPage.h"
#include "outputui/FormulaEditor.h"

#include <functional>
#include <string>
#include <string_view>

class QLabel;

namespace tarnwick {

class CDisplayField;
class CReportDB;

inline constexpr int kFormulaPageId = 2602;

class CFormulaPage : public CResizablePage {
    Q_OBJECT
public:
    explicit CFormulaPage(QWidget* parent = nullptr, CFormulaEditorServices services = {});
    ~CFormulaPage() override;

    // 0 when the text is valid, else -1 with the parse context's error set.
    virtual int CheckExpression(std::string_view text);
    virtual std::string GetInitialExpression() const { return {}; }
    // Stores the outcome of leaving the page; false when the text could not
    // be taken as a valid expression.
    virtual bool StoreExpression(const std::string& text, bool valid);
    virtual std::string GetOwnFieldName() const { return {}; }
    virtual const CReportDB* GetFieldTable() const { return nullptr; }
    virtual void ReportParseError();

    bool OnKillActive() override;

    CFormulaEditor& Editor() { return *m_editor; }
    QLabel* TypeLabel() const { return m_typeLabel; }

protected:
    bool OnInitDialog() override;
    // True while the sheet processes OK.
    bool IsSheetInOK() const;

private:
    CFormulaEditor* m_editor;
    QLabel* m_typeLabel;
    bool m_initialized = false;
};

class CFieldFormulaPage : public CFormulaPage {
    Q_OBJECT
public:
    // field: the sheet's working copy of the formula field; fields: the
    // sheet's field table, whose names the expression uses (the field itself
    // is left out of the list); checkFieldLimits: the sheet's check of the
    // record limits, run when the expression was taken while OK is processed.
    // All must outlive the page.
    CFieldFormulaPage(CDisplayField& field, const CReportDB& fields, std::function<bool()> checkFieldLimits = {},
                      QWidget* parent = nullptr, CFormulaEditorServices services = {});

    int CheckExpression(std::string_view text) override;
    std::string GetInitialExpression() const override;
    bool StoreExpression(const std::string& text, bool valid) override;
    std::string GetOwnFieldName() const override;
    const CReportDB* GetFieldTable() const override { return &m_fields; }
    void ReportParseError() override;

    bool OnSetActive() override;
    bool OnKillActive() override;

private:
    CDisplayField& m_field;
    const CReportDB& m_fields;
    std::function<bool()> m_checkFieldLimits;
};

} // namespace tarnwick
