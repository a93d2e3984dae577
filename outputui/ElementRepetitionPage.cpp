/*
 * Builds the property page that sets how an element repeats: unmapped, once per parent, for each
 * occurrence of a template, or for each distinct value of chosen fields of that template.
 * OnInitDialog fills the template list, proposes a template, fills that template's fields and sets
 * the buttons from the sheet's working node. UpdateEnabling greys the template controls unless the
 * template choice is checked. OnKillActive refuses to leave the page while a template or its
 * fields are missing. OnOK writes the choice back to the working node only when it differs, and
 * m_initialized keeps both from acting before OnInitDialog has run.
 */
#include "outputui/ElementRepetitionPage.h"

#include "outputui/ElementDialogStrings.h"
#include "outputui/ElementDialogSupport.h"
#include "outputui/ElementPropertiesSheet.h"

#include "buildengine/ElementTemplateSource.h"
#include "core/Messages.h"
#include "engine/ReportDB.h"
#include "engine/ReportDBIter.h"
#include "schema/ElementPaths.h"
#include "schema/ElementTree.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QListWidget>
#include <QRadioButton>
#include <QSignalBlocker>

#include <algorithm>

namespace tarnwick {

using namespace elementui;

CElementTriggeringPage::CElementTriggeringPage(CElementPropertiesSheet& sheet)
    : CPropertyPage(kElementRepetitionPageId), m_sheet(sheet)
{
    resize(370, 290);
    m_unmapped = MakeControl<QRadioButton>(this, kIdRepeatUnmapped, {10, 10, 250, 20});
    m_unmapped->setText(tr("&Unmapped"));
    m_once = MakeControl<QRadioButton>(this, kIdRepeatOnce, {10, 34, 250, 20});
    m_once->setText(tr("&Once per parent element"));
    m_forTemplate = MakeControl<QRadioButton>(this, kIdRepeatForTemplate, {10, 58, 250, 20});
    m_forTemplate->setText(tr("&For occurrences of template:"));
    // The mode buttons and the each/distinct pair are separate exclusive groups, so one of each
    // can be checked at the same time.
    auto* mode = new QButtonGroup(this);
    for (QRadioButton* radio : {m_unmapped, m_once, m_forTemplate})
        mode->addButton(radio);
    m_templates = MakeControl<QComboBox>(this, kIdRepeatTemplates, {30, 82, 330, 22});
    m_each = MakeControl<QRadioButton>(this, kIdRepeatEach, {30, 112, 250, 20});
    m_each->setText(tr("&Each occurrence"));
    m_distinct = MakeControl<QRadioButton>(this, kIdRepeatDistinct, {30, 136, 250, 20});
    m_distinct->setText(tr("&Distinct values of field(s):"));
    auto* kind = new QButtonGroup(this);
    kind->addButton(m_each);
    kind->addButton(m_distinct);
    m_keys = MakeControl<QListWidget>(this, kIdRepeatKeys, {50, 160, 310, 120});
    m_keys->setSelectionMode(QAbstractItemView::ExtendedSelection);

    // Only clicks update the enabling; setChecked does not emit clicked, so OnInitDialog calls
    // UpdateEnabling itself.
    for (QRadioButton* radio : {m_unmapped, m_once, m_forTemplate, m_each, m_distinct})
        connect(radio, &QRadioButton::clicked, this, &CElementTriggeringPage::UpdateEnabling);
    // Changing the template refills the field list, which drops any selected keys.
    connect(m_templates, &QComboBox::currentIndexChanged, this, &CElementTriggeringPage::OnTemplateChanged);
}

void CElementTriggeringPage::FillKeyList(int level)
{
    m_keys->clear();
    const CReportDB* fields = m_sheet.Context().fields;
    // A negative level or a missing field database leaves the list empty.
    if (level < 0 || !fields)
        return;
    // Report fields only: a calculated field is no key.
    CTableFieldSelector selector;
    selector.SelectLevel(level);
    selector.SelectReal();
    CReportDBIter iter(fields, selector);
    for (CTableField* field = iter.First(); field; field = iter.Next())
        InsertSorted(m_keys, field->GetName());
}

int CElementTriggeringPage::ProposeTemplate() const
{
    const CElementNode& node = m_sheet.GetWorkingNode();
    const int mode = node.GetTriggerMode();
    // A node that already repeats for a template keeps its own level.
    if (mode == kTriggerPerTemplate || mode == kTriggerPerKeyValue)
        return node.GetTriggerLevel();

    const CLevelArray& levels = m_sheet.Levels();
    const CElementTree* tree = m_sheet.Context().tree;
    // Templates that already drive a repetition somewhere are not proposed again.
    TemplateCounts counts{};
    // Usage is counted over the whole tree from its root; without a tree no level counts as used.
    if (tree)
        CountTemplateUsage(tree->GetRootItem(), counts, true, false);
    // A level is unused only within 0 to kLevelCount - 1 and with a zero count, so a -1 suggestion
    // is skipped.
    auto unused = [&](int level) { return level >= 0 && level < kLevelCount && counts[level] == 0; };

    // Order of preference: the tree's suggestion, then the templates the template source lists for
    // the item, then the first level with samples; -1 when none of them is unused.
    const CElementTreeItem* item = m_sheet.GetEditedItem();
    if (const int suggested = SuggestTemplate(item, -1, levels); unused(suggested))
        return suggested;
    if (item && m_sheet.Context().templateSource && m_sheet.Context().templateSource->HasRootItem()) {
        std::vector<int> drivers;
        if (m_sheet.Context().templateSource->ListTemplatesForItem(item, drivers)) {
            for (int level : drivers) {
                if (unused(level))
                    return level;
            }
        }
    }
    for (int level = 0; level < CLevelArray::GetSize(); ++level) {
        if (levels[level].GetSampleCount() > 0 && unused(level))
            return level;
    }
    return -1;
}

bool CElementTriggeringPage::OnInitDialog()
{
    const CElementNode& node = m_sheet.GetWorkingNode();
    const CLevelArray& levels = m_sheet.Levels();
    {
        // Signals are blocked so that filling and selecting templates does not run
        // OnTemplateChanged; the key list is filled explicitly instead.
        const QSignalBlocker block(m_templates);
        FillTemplateList(m_templates, levels);
        m_proposed = ProposeTemplate();
        if (m_proposed >= 0 && m_proposed < CLevelArray::GetSize()) {
            // findText gives -1 for a name that is not listed, and the combo box then has no
            // selection.
            m_templates->setCurrentIndex(m_templates->findText(Q(levels[m_proposed].GetName()),
                                                               Qt::MatchFixedString | Qt::MatchCaseSensitive));
            FillKeyList(SelectedTemplate(m_templates));
        }
    }

    switch (node.GetTriggerMode()) {
    case kTriggerUnmapped:
        m_unmapped->setChecked(true);
        m_each->setChecked(true);
        break;
    case kTriggerPerTemplate:
        m_forTemplate->setChecked(true);
        m_each->setChecked(true);
        break;
    case kTriggerPerKeyValue:
        m_forTemplate->setChecked(true);
        m_distinct->setChecked(true);
        // Stored key fields are selected by exact name; a stored field that is not among the
        // template's real fields stays unselected, and OnOK then drops it.
        for (const std::string& key : node.GetKeyFields()) {
            for (QListWidgetItem* item : m_keys->findItems(Q(key), Qt::MatchExactly | Qt::MatchCaseSensitive))
                item->setSelected(true);
        }
        break;
    // Any other mode is shown as once per parent.
    default:
        m_once->setChecked(true);
        m_each->setChecked(true);
        break;
    }
    UpdateEnabling();
    m_initialized = true;
    return true;
}

void CElementTriggeringPage::UpdateEnabling()
{
    const bool forTemplate = m_forTemplate->isChecked();
    m_templates->setEnabled(forTemplate);
    m_each->setEnabled(forTemplate);
    m_distinct->setEnabled(forTemplate);
    m_keys->setEnabled(forTemplate && m_distinct->isChecked());
}

void CElementTriggeringPage::OnTemplateChanged()
{
    FillKeyList(SelectedTemplate(m_templates));
}

std::vector<std::string> CElementTriggeringPage::SelectedKeys() const
{
    // In the list's sorted order, whatever the order of selection.
    std::vector<std::string> keys;
    for (int i = 0; i < m_keys->count(); ++i) {
        if (m_keys->item(i)->isSelected())
            keys.push_back(A(m_keys->item(i)->text()));
    }
    return keys;
}

bool CElementTriggeringPage::OnKillActive()
{
    // Unmapped and once need nothing further, and nothing is checked before initialization.
    if (!m_initialized || !m_forTemplate->isChecked())
        return true;
    if (SelectedTemplate(m_templates) < 0) {
        ShowMessage(MB_OK, elementtext::kChooseTemplate);
        m_templates->setFocus();
        return false;
    }
    if (m_distinct->isChecked() && SelectedKeys().empty()) {
        ShowMessage(MB_OK, elementtext::kChooseField);
        m_keys->setFocus();
        return false;
    }
    return true;
}

void CElementTriggeringPage::OnOK()
{
    if (!m_initialized)
        return;
    // Defaults to once, with no level and no keys, unless unmapped or a template is checked.
    int mode = kTriggerOnce;
    int level = -1;
    std::vector<std::string> keys;
    if (m_unmapped->isChecked()) {
        mode = kTriggerUnmapped;
    } else if (m_forTemplate->isChecked()) {
        level = SelectedTemplate(m_templates);
        if (m_distinct->isChecked()) {
            mode = kTriggerPerKeyValue;
            keys = SelectedKeys();
        } else {
            mode = kTriggerPerTemplate;
        }
    }
    CElementNode& node = m_sheet.GetWorkingNode();
    // Compared first, so an unchanged page leaves the node untouched.
    const bool same = node.GetTriggerMode() == mode && node.GetTriggerLevel() == level && node.GetKeyFields() == keys;
    if (!same)
        node.SetTrigger(mode, level, keys);
}

} // namespace tarnwick
