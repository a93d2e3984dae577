#pragma once
// CSelectTemplateDlg ("Import elements from template"): elements for all
// templates, or for one template in use. On OK the caller reads the template
// index: -1 for all templates.

#include "dialogbase/HelpDialog.h"

class QComboBox;
class QRadioButton;

namespace tarnwick {

class CLevelArray;

inline constexpr int kSelectTemplateDialogId = 156;
inline constexpr unsigned kSelectTemplateHelp = 810;
enum SelectTemplateControl : int {
    kIdAllTemplates = 1065,
    kIdOneTemplate = 1066,
    kIdTemplatePick = 1010,
};

class CSelectTemplateDlg : public CHelpDialog {
    Q_OBJECT
public:
    // levels must outlive the dialog.
    CSelectTemplateDlg(QWidget* parent, const CLevelArray& levels);

    // Before opening: one template chosen (its entry selected); after OK: the choice.
    bool m_singleTemplate = false;
    int m_template = -1;

public slots:
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    void UpdateEnabling();

    const CLevelArray& m_levels;
    QRadioButton* m_all = nullptr;
    QRadioButton* m_one = nullptr;
    QComboBox* m_list = nullptr;
};

} // namespace tarnwick
