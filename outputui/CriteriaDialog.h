#pragma once
// CCriteriaDialog: the filter of a template ("Filter Definition"). It edits a
// copy of the template's criteria; OK with Apply set and a numeric (logical)
// expression writes the copy into the criteria and sets the filter-on flag;
// OK with Apply cleared or no text turns a filter that was on off and keeps
// its expression. Unchanged text with the filter already on ends as Cancel.
//
// The caller sets the filter-on flag from the template before the dialog
// runs, reads it back after OK, stores it in the template and rebuilds what
// depends on the filter.

#include "engine/CriteriaObject.h"
#include "outputui/FormulaDialog.h"

#include <optional>

class QCheckBox;

namespace tarnwick {

inline constexpr unsigned kFilterDialogHelp = 300;

class CCriteriaDialog : public CFormulaDialog {
    Q_OBJECT
public:
    // criteria: the template's filter (may be null: the result is then only
    // in GetCriteria); templateName: the title's suffix (null or empty:
    // "Untitled"). Names resolve against the field table the report view shows.
    CCriteriaDialog(CCriteriaObject* criteria, const char* templateName, QWidget* parent = nullptr,
                    CFormulaEditorServices services = {});
    ~CCriteriaDialog() override;

    void SetFilterOn(bool on) { m_filterOn = on; }
    bool IsFilterOn() const { return m_filterOn; }
    // The edited copy while the dialog runs; after OK what the criteria now hold.
    const CCriteriaObject& GetCriteria() const { return m_result; }

    // Empty, or an expression whose result is numeric; else error 11.
    int CheckExpression(std::string_view text) override;

    QCheckBox* ApplyCheck() const { return m_apply; }

public slots:
    void accept() override;
    void reject() override;

protected:
    bool OnInitDialog() override;

private:
    void UpdateEnabling();

    CCriteriaObject* m_criteria;
    std::optional<CCriteriaObject> m_copy;
    CCriteriaObject m_result;
    bool m_filterOn = false;
    QCheckBox* m_apply;
};

} // namespace tarnwick
