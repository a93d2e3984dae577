#pragma once
// CTableLookupPage (2604, "Lookup"): the lookup definition of a lookup
// field's working copy in the field properties sheet: the input field, the
// table of input and output values (a CTableLookupGrid), how values match
// and what is output when none does. Get Input Field Values fills the input
// column with the distinct values the input field takes in the work tables.
//
// Leaving the page stores the definition in the working copy. While the
// sheet processes OK the page first checks it (input field, circular use,
// the table, the default value, the record limits) and stays on a problem;
// a mere change of tab stores it as it stands.

#include "dialogbase/PropertyPage.h"
#include "outputui/FormulaEditor.h"

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tarnwick {

class CDisplayField;
class CLookupField;
class CReportDB;
class CTableField;
class CTableLookupGrid;

inline constexpr int kTableLookupPageId = 2604;

enum TableLookupControl : int {
    kIdLookupInputField = 4114,
    kIdLookupGrid = 4115,
    kIdLookupMatchGroup = 4243,
    kIdLookupExact = 4116,
    kIdLookupContains = 4117,
    kIdLookupCaseSensitive = 4118,
    kIdLookupNotFoundGroup = 4244,
    kIdLookupPassThrough = 4119,
    kIdLookupNull = 4120,
    kIdLookupDefault = 4121,
    kIdLookupDefaultText = 4122,
    kIdLookupNullAsNotFound = 4123,
    kIdLookupAdd = 4095,
    kIdLookupDelete = 4124,
    kIdLookupGetValues = 4125,
};

class CTableLookupPage : public CResizablePage {
    Q_OBJECT
public:
    // field: the sheet's working copy of a lookup field; fields: the sheet's
    // field table, which the input field is chosen from; checkFieldLimits:
    // the sheet's record-limit check, run when the page is left for OK;
    // services: the template selected in the template tree (the input list
    // then holds only that template's fields). All must outlive the page.
    CTableLookupPage(CDisplayField& field, CReportDB& fields, std::function<bool()> checkFieldLimits = {},
                     QWidget* parent = nullptr, CFormulaEditorServices services = {});
    ~CTableLookupPage() override;

    bool OnSetActive() override;
    bool OnKillActive() override;

    CTableLookupGrid& Grid() const { return *m_grid; }
    // The field the input list names in the field table, or null.
    CTableField* GetInputField() const;
    // Enables and chooses the controls for the input field and the types.
    void UpdateControls();
    // The buttons.
    void OnAdd();
    void OnDelete();
    void OnGetInputFieldValues();

protected:
    bool OnInitDialog() override;

private:
    void CreateControls();
    void FillInputFieldList();
    CLookupField* Lookup() const;
    // The strict checks of OK; false after the message, with the focus set.
    bool CheckDefinition();
    // Writes the controls into the working copy; false when the default
    // text has no Windows-1252 form.
    bool StoreDefinition();
    void UpdateDeleteButton();

    CDisplayField& m_field;
    CReportDB& m_fields;
    std::function<bool()> m_checkFieldLimits;
    CFormulaEditorServices m_services;
    bool m_initialized = false;

    QComboBox* m_inputList = nullptr;
    CTableLookupGrid* m_grid = nullptr;
    QGroupBox* m_matchGroup = nullptr;
    QRadioButton* m_exact = nullptr;
    QRadioButton* m_contains = nullptr;
    QCheckBox* m_caseSensitive = nullptr;
    QGroupBox* m_notFoundGroup = nullptr;
    QRadioButton* m_passThrough = nullptr;
    QRadioButton* m_null = nullptr;
    QRadioButton* m_default = nullptr;
    QLineEdit* m_defaultText = nullptr;
    QCheckBox* m_nullAsNotFound = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_getValues = nullptr;
};

} // namespace tarnwick
