#pragma once
// CTemplatePropertiesDlg ("Template Context", 142): where a template's
// records stand towards its parent's: before or after them in the input,
// one or many of them for each parent record or one for many, and whether
// repeated occurrences are suppressed. A template without parent has only
// the suppression to set. OK without a change ends as cancelled, so that no
// template-change handling runs.

#include "dialogbase/HelpDialog.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;

namespace tarnwick {

class CLevelArray;

class CTemplatePropertiesDlg : public CHelpDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 142;
    static constexpr unsigned kHelp = 720;
    enum Control : int {
        kIdNoDirection = 1023,
        kIdNoRelationship = 1024,
        kIdPrecedes = 1026,
        kIdFollows = 1027,
        kIdOneForMany = 1028,
        kIdOneForEach = 1029,
        kIdManyForEach = 1030,
        kIdSuppress = 1093,
    };

    // levels must outlive the dialog; level is the template edited (0..49).
    CTemplatePropertiesDlg(QWidget* parent, CLevelArray& levels, int level);

public slots:
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    CLevelArray& m_levels;
    int m_level;
    bool m_hasParent = false;

    QLabel* m_noDirection = nullptr;
    QLabel* m_noRelationship = nullptr;
    QRadioButton* m_precedes = nullptr;
    QRadioButton* m_follows = nullptr;
    QRadioButton* m_oneForMany = nullptr;
    QRadioButton* m_oneForEach = nullptr;
    QRadioButton* m_manyForEach = nullptr;
    QCheckBox* m_suppress = nullptr;
};

} // namespace tarnwick
