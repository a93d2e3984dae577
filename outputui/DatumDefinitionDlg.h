#pragma once
// CDatumDefinitionDlg: adds a data item to an output element or edits one:
// its name, whether it is the element's text or an attribute, an optional
// XML Schema datatype, where the value comes from (a field of a template or a
// fixed value) and whether it is left out when empty. The caller reads the
// working copy after OK.
//
// What the dialog needs of the element tree control and of the datatype
// browser comes in through CDatumDialogServices; the browser is the datatype
// picker unless the caller gives another (with none the "..." button stays
// disabled); without a suggester no template is suggested.

#include "dialogbase/HelpDialog.h"
#include "outputui/BrowseForDatatype.h"
#include "schema/Datum.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tarnwick {

class CColorEdit;
class CElementNode;
class CElementTreeItem;
class CLevelArray;
class CReportDB;

struct CDatumDialogServices {
    // The element tree's suggestion for an item, given the template chosen
    // last: a template index, or -1.
    std::function<int(const CElementTreeItem* item, int proposed)> suggestTemplate;
    // The datatype browser: the chosen type name, or nothing when cancelled.
    std::function<std::optional<std::string>(QWidget* parent)> browseDatatype = &CBrowseForDatatype::Browse;
};

// Ids of the dialog and its controls (their objectNames).
inline constexpr int kDatumDialogId = 154;
inline constexpr unsigned kDatumDialogHelp = 700;
enum DatumDialogControl : int {
    kIdDatumName = 1039,
    kIdTextElement = 1059,
    kIdAttribute = 1060,
    kIdDatatype = 1106,
    kIdBrowseDatatype = 1105,
    kIdMappingGroup = 1058,
    kIdFromReport = 1008,
    kIdFixedValue = 1009,
    kIdTemplateLabel = 1061,
    kIdTemplateList = 1010,
    kIdFieldLabel = 1062,
    kIdFieldList = 1011,
    kIdFixedText = 1012,
    kIdSuppressEmpty = 1104,
};

class CDatumDefinitionDlg : public CHelpDialog {
    Q_OBJECT
public:
    // datum: the item edited, or null for a new one; owner: the element it
    // belongs to, or null. levels and fields must outlive the dialog.
    CDatumDefinitionDlg(QWidget* parent, const CDatum* datum, const CElementNode* owner, const CLevelArray& levels,
                        const CReportDB& fields, CDatumDialogServices services = {});

    // The working copy; after OK it holds the item as defined.
    CDatum m_datum;

    // The template chosen last in this dialog (-1 until one is); it outlives the dialog.
    static int GetLastTemplateChosen();
    static void SetLastTemplateChosen(int level);

    int GetSuggestedTemplate() const { return m_suggestedTemplate; }

public slots:
    // OK: checks the entries; the dialog stays open with the focus on the
    // control at fault when one is refused.
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    void CreateControls();
    void FillTemplateList();
    void FillFieldList(int level);
    void UpdateEnabling();
    void RecolorDatatype();
    void OnTemplateChanged();
    void OnFieldChanged();
    void OnBrowseDatatype();
    int SelectedTemplate() const;
    int FindTemplateItem(int level) const;

    const CDatum* m_edited;
    bool m_nodeHasText = false;
    std::vector<std::string> m_attributeNames; // the owner's attributes, exact names
    int m_suggestedTemplate = -1;
    std::string m_rememberedField;
    bool m_editingTextItem = false;
    const CLevelArray& m_levels;
    const CReportDB& m_fields;
    CDatumDialogServices m_services;

    QLineEdit* m_name = nullptr;
    QRadioButton* m_text = nullptr;
    QRadioButton* m_attribute = nullptr;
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
