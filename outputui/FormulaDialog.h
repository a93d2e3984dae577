#pragma once
// CFormulaDialog: a modal editor of one formula-language expression (the
// shared controls of CFormulaEditor on a resizable dialog). Its subclass, the
// filter dialog, decides what it accepts; the base accepts any text.

#include "dialogbase/HelpDialog.h"
#include "outputui/FormulaEditor.h"

#include <string>
#include <string_view>

namespace tarnwick {

class CReportDB;

class CFormulaDialog : public CHelpDialog {
    Q_OBJECT
public:
    // fields: the field table whose names the expression uses (null: the one
    // the report view shows).
    CFormulaDialog(QWidget* parent, const QString& templateName, const CReportDB* fields,
                   CFormulaEditorServices services = {});
    ~CFormulaDialog() override;

    // 0 when the text is valid, else -1 with the parse context's error set.
    virtual int CheckExpression(std::string_view text);

    void SetStartExpression(std::string text) { m_startExpression = std::move(text); }
    const std::string& GetStartExpression() const { return m_startExpression; }
    // The expression accepted by OK.
    const std::string& GetExpression() const { return m_expression; }
    void SetTitleSuffix(std::string suffix) { m_titleSuffix = std::move(suffix); }

    CFormulaEditor& Editor() { return *m_editor; }

public slots:
    // OK: the expression is checked; a refused one is reported with the caret
    // at the error and the dialog stays.
    void accept() override;

protected:
    bool OnInitDialog() override;
    const CReportDB* FieldTable() const { return m_fields; }

    std::string m_startExpression;
    std::string m_expression;
    std::string m_titleSuffix;

private:
    const CReportDB* m_fields;
    CFormulaEditor* m_editor;
};

} // namespace tarnwick
