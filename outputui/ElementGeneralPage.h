#pragma once
// CElementGeneralPage: the element's name, whether it holds text or
// subelements, where its text comes from (a field of a template, or a fixed
// value), its base datatype and whether it is left out when its text is
// empty. Leaving the page checks the entries and fills the working text item;
// OK writes the name and the text item into the sheet's working node.

#include "dialogbase/PropertyPage.h"
#include "schema/Datum.h"

#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tarnwick {

class CColorEdit;
class CElementPropertiesSheet;

inline constexpr int kElementGeneralPageId = 157;
enum ElementGeneralControl : int {
    kIdElementName = 1039,
    kIdContentText = 1034,
    kIdContentElements = 1035,
    kIdElementDatatype = 1106,
    kIdElementBrowse = 1105,
    kIdElementMapping = 1058,
    kIdElementFromReport = 1008,
    kIdElementFixed = 1009,
    kIdElementTemplateLabel = 1061,
    kIdElementTemplates = 1010,
    kIdElementFieldLabel = 1062,
    kIdElementFields = 1011,
    kIdElementFixedText = 1012,
    kIdElementSuppress = 1104,
};

class CElementGeneralPage : public CPropertyPage {
    Q_OBJECT
public:
    explicit CElementGeneralPage(CElementPropertiesSheet& sheet);

    bool OnKillActive() override;
    void OnOK() override;

    // The working text item, as the page filled it on leaving.
    const CDatum& GetWorkingDatum() const { return m_datum; }
    // The template a new element's text was proposed from (-1: none).
    int GetProposedTemplate() const { return m_proposed; }

protected:
    bool OnInitDialog() override;

private:
    void CreateControls();
    void FillFieldList(int level);
    void UpdateEnabling();
    void RecolorDatatype();
    void OnTemplateChanged();
    void OnFieldChanged();
    void OnBrowseDatatype();
    int FindTemplateItem(int level) const;
    bool Refuse(unsigned id, QWidget* focus, const std::string& argument = {});

    CElementPropertiesSheet& m_sheet;
    CDatum m_datum;
    std::string m_rememberedField;
    bool m_askedDiscard = false;
    bool m_initialized = false;
    int m_proposed = -1;
    std::string m_name; // the name checked on leaving

    QLineEdit* m_nameEdit = nullptr;
    QRadioButton* m_text = nullptr;
    QRadioButton* m_elements = nullptr;
    CColorEdit* m_datatype = nullptr;
    QPushButton* m_browse = nullptr;
    QGroupBox* m_mapping = nullptr;
    QRadioButton* m_fromReport = nullptr;
    QRadioButton* m_fixed = nullptr;
    QLabel* m_templateLabel = nullptr;
    QComboBox* m_templates = nullptr;
    QLabel* m_fieldLabel = nullptr;
    QComboBox* m_fieldList = nullptr;
    QLineEdit* m_fixedText = nullptr;
    QCheckBox* m_suppress = nullptr;
};

} // namespace tarnwick
