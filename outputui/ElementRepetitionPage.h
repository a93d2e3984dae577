#pragma once
// CElementTriggeringPage (the Repetition page): how often the element is
// written: unmapped, once per parent, for each occurrence of a template, or
// for each distinct value of some of the template's report fields. A
// template is proposed when the element has none of its own.

#include "dialogbase/PropertyPage.h"

#include <string>
#include <vector>

class QComboBox;
class QListWidget;
class QRadioButton;

namespace tarnwick {

class CElementPropertiesSheet;

inline constexpr int kElementRepetitionPageId = 158;
enum ElementRepetitionControl : int {
    kIdRepeatUnmapped = 1013,
    kIdRepeatOnce = 1014,
    kIdRepeatForTemplate = 1015,
    kIdRepeatTemplates = 1010,
    kIdRepeatEach = 1016,
    kIdRepeatDistinct = 1017,
    kIdRepeatKeys = 1011,
};

class CElementTriggeringPage : public CPropertyPage {
    Q_OBJECT
public:
    explicit CElementTriggeringPage(CElementPropertiesSheet& sheet);

    bool OnKillActive() override;
    void OnOK() override;

    // The template proposed on opening (-1: none).
    int GetProposedTemplate() const { return m_proposed; }

protected:
    bool OnInitDialog() override;

private:
    void FillKeyList(int level);
    void UpdateEnabling();
    void OnTemplateChanged();
    int ProposeTemplate() const;
    std::vector<std::string> SelectedKeys() const;

    CElementPropertiesSheet& m_sheet;
    bool m_initialized = false;
    int m_proposed = -1;

    QRadioButton* m_unmapped = nullptr;
    QRadioButton* m_once = nullptr;
    QRadioButton* m_forTemplate = nullptr;
    QComboBox* m_templates = nullptr;
    QRadioButton* m_each = nullptr;
    QRadioButton* m_distinct = nullptr;
    QListWidget* m_keys = nullptr;
};

} // namespace tarnwick
