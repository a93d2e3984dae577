#pragma once
// CFieldGeneralPage (160, "General"): what every field has: its name, data
// type, decimals, template width, the copy-values rule and the hidden flag.
// It writes into the sheet's field on OK; leaving it checks the name (the
// sheet's rules), the type, the decimals and the width, and while OK is
// being processed the definition of a calculated field.

#include "dialogbase/PropertyPage.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace tarnwick {

class CDisplayField;
class CFieldPropertiesSheet;
class CSpinButton;

inline constexpr int kFieldGeneralPageId = 160;

enum FieldGeneralControl : int {
    kIdFieldName = 8000,
    kIdFieldType = 8001,
    kIdDecimals = 8004,
    kIdDecimalsSpin = 1071,
    kIdTemplateWidth = 8010,
    kIdTemplateWidthSpin = 1072,
    kIdTemplateWidthLabel = 8062,
    kIdFloatingMark = 8041,
    kIdHidden = 1089,
    kIdCopyValuesGroup = 1102,
    kIdFillEmptyCells = 8005,
    kIdLeaveEmptyCells = 8006,
    kIdFieldNote = 8042,
};

inline constexpr unsigned kMsgNoDataType = 1375;
inline constexpr unsigned kMsgExpressionType = 1371;
inline constexpr unsigned kMsgExpressionInvalid = 1372;
inline constexpr unsigned kMsgLookupType = 1380;
inline constexpr unsigned kMsgLookupInvalid = 1381;
inline constexpr unsigned kTextFloatingNote = 3095;
inline constexpr unsigned kTextAddressNote = 3096;

class CFieldGeneralPage : public CPropertyPage {
    Q_OBJECT
public:
    CFieldGeneralPage(CFieldPropertiesSheet& sheet, int maxWidth);

    bool OnSetActive() override;
    bool OnKillActive() override;
    void OnOK() override;

    bool IsInitialized() const { return m_initialized; }

protected:
    bool OnInitDialog() override;

private:
    void CreateControls();
    void FillTypeList();
    void UpdateControls(bool typeChanged);
    // The type of the selected entry, -1 without a selection.
    int SelectedType() const;
    bool CheckCalculatedDefinition();

    CFieldPropertiesSheet& m_sheet;
    CDisplayField* m_field = nullptr;
    int m_maxWidth;
    int m_shownType = -1;
    int m_startType = 0;
    int m_startWidth = 0;
    bool m_initialized = false;
    bool m_updating = false;

    QLineEdit* m_name = nullptr;
    QComboBox* m_type = nullptr;
    QLineEdit* m_decimals = nullptr;
    CSpinButton* m_decimalsSpin = nullptr;
    QLabel* m_widthLabel = nullptr;
    QLineEdit* m_width = nullptr;
    CSpinButton* m_widthSpin = nullptr;
    QLabel* m_floatingMark = nullptr;
    QCheckBox* m_hidden = nullptr;
    QGroupBox* m_copyValues = nullptr;
    QRadioButton* m_fill = nullptr;
    QRadioButton* m_leave = nullptr;
    QLabel* m_note = nullptr;
};

} // namespace tarnwick
