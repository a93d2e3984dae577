/*
 * Runs the choice of templates to import elements from: two radio buttons in one exclusive group
 * pick all templates or one, and the combo box of templates is enabled only while "one" is
 * checked. The caller sets m_singleTemplate and m_template before exec. OnInitDialog fills the
 * list and restores that choice. On OK, accept writes the final choice back into the same two
 * fields, with -1 and false meaning all templates.
 */
#include "outputui/TemplatePickerDlg.h"

#include "outputui/ElementDialogStrings.h"
#include "outputui/ElementDialogSupport.h"

#include "core/Messages.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

namespace tarnwick {

using namespace elementui;

CSelectTemplateDlg::CSelectTemplateDlg(QWidget* parent, const CLevelArray& levels)
    : CHelpDialog(kSelectTemplateDialogId, parent), m_levels(levels)
{
    SetHelpId(kSelectTemplateHelp);
    setWindowTitle(tr("Import elements from template"));
    resize(300, 110);
    m_all = MakeControl<QRadioButton>(this, kIdAllTemplates, {10, 10, 180, 20});
    m_all->setText(tr("&All templates"));
    m_one = MakeControl<QRadioButton>(this, kIdOneTemplate, {10, 36, 80, 20});
    m_one->setText(tr("&Template:"));
    auto* choice = new QButtonGroup(this);
    choice->addButton(m_all);
    choice->addButton(m_one);
    m_list = MakeControl<QComboBox>(this, kIdTemplatePick, {95, 34, 195, 22});

    auto* ok = MakeControl<QPushButton>(this, kIdOk, {55, 76, 75, 23});
    ok->setText(tr("OK"));
    ok->setDefault(true);
    auto* cancel = MakeControl<QPushButton>(this, kIdCancel, {135, 76, 75, 23});
    cancel->setText(tr("Cancel"));
    auto* help = MakeControl<QPushButton>(this, kIdHelpCommand, {215, 76, 75, 23});
    help->setText(tr("&Help"));
    connect(ok, &QPushButton::clicked, this, &CSelectTemplateDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CSelectTemplateDlg::reject);
    // Hooked to clicked, which setChecked does not emit, so OnInitDialog calls UpdateEnabling
    // itself after checking a button.
    connect(m_all, &QRadioButton::clicked, this, &CSelectTemplateDlg::UpdateEnabling);
    connect(m_one, &QRadioButton::clicked, this, &CSelectTemplateDlg::UpdateEnabling);
}

bool CSelectTemplateDlg::OnInitDialog()
{
    FillTemplateList(m_list, m_levels);
    if (m_singleTemplate) {
        m_one->setChecked(true);
        // An index outside the levels leaves the list as FillTemplateList left it. A name that
        // findText misses gives index -1, which clears the selection.
        if (m_template >= 0 && m_template < CLevelArray::GetSize())
            m_list->setCurrentIndex(m_list->findText(Q(m_levels[m_template].GetName()),
                                                     Qt::MatchFixedString | Qt::MatchCaseSensitive));
    } else {
        m_all->setChecked(true);
    }
    UpdateEnabling();
    return CHelpDialog::OnInitDialog();
}

void CSelectTemplateDlg::UpdateEnabling()
{
    m_list->setEnabled(m_one->isChecked());
}

void CSelectTemplateDlg::accept()
{
    if (m_all->isChecked()) {
        m_template = -1;
        m_singleTemplate = false;
        CHelpDialog::accept();
        return;
    }
    // A negative level means no template is selected: the dialog stays open with a message and the
    // focus on the list, and both fields keep their old values.
    const int level = SelectedTemplate(m_list);
    if (level < 0) {
        ShowMessage(MB_OK, elementtext::kChooseTemplate);
        m_list->setFocus();
        return;
    }
    m_template = level;
    m_singleTemplate = true;
    CHelpDialog::accept();
}

} // namespace tarnwick
