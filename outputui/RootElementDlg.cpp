/*
 * Lets the user pick a root element from either a DTD model or an XSD schema. The public
 * constructors store one of two model pointers after the private constructor has built the
 * controls. OnInitDialog checks Topmost and fills the list. FillList asks whichever model is set
 * for its candidates and chooses which entry to select. UpdateOk enables OK only while an entry is
 * selected, and accept copies that entry's text into m_chosen.
 */
#include "outputui/RootElementDlg.h"

#include "outputui/ElementDialogSupport.h"

#include "schema/Dtd.h"
#include "schema/XsdSchema.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include <vector>

namespace tarnwick {

using namespace elementui;

// The delegated constructor has already built the controls; m_xsd stays null, so the DTD is the
// only source for candidates and the present root.
CRootElementDlg::CRootElementDlg(QWidget* parent, const CDTD& model) : CRootElementDlg(parent)
{
    m_dtd = &model;
}

CRootElementDlg::CRootElementDlg(QWidget* parent, CXsdSchema& schema) : CRootElementDlg(parent)
{
    m_xsd = &schema;
}

CRootElementDlg::CRootElementDlg(QWidget* parent) : CHelpDialog(kRootElementDialogId, parent)
{
    SetHelpId(kRootElementHelp);
    SetResizable(true);
    setWindowTitle(tr("Select the root element"));
    resize(330, 200);
    m_list = MakeControl<QListWidget>(this, kIdRootCandidates, {10, 10, 200, 180});
    m_ok = MakeControl<QPushButton>(this, kIdOk, {220, 10, 100, 23});
    m_ok->setText(tr("OK"));
    m_ok->setDefault(true);
    auto* cancel = MakeControl<QPushButton>(this, kIdCancel, {220, 38, 100, 23});
    cancel->setText(tr("Cancel"));
    auto* help = MakeControl<QPushButton>(this, kIdHelpCommand, {220, 66, 100, 23});
    help->setText(tr("&Help"));
    auto* group = MakeControl<QGroupBox>(this, kIdRootShowGroup, {220, 100, 100, 76});
    group->setTitle(tr("Show which elements?"));
    m_topmost = MakeControl<QRadioButton>(group, kIdRootTopmost, {8, 22, 88, 20});
    m_topmost->setText(tr("&Topmost"));
    m_all = MakeControl<QRadioButton>(group, kIdRootAll, {8, 46, 88, 20});
    m_all->setText(tr("&All"));
    // The group keeps exactly one of Topmost and All checked.
    auto* show = new QButtonGroup(this);
    show->addButton(m_topmost);
    show->addButton(m_all);

    connect(m_ok, &QPushButton::clicked, this, &CRootElementDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CRootElementDlg::reject);
    // clicked fires only on user action, not on setChecked, so OnInitDialog has to call FillList
    // itself after checking Topmost.
    connect(m_topmost, &QRadioButton::clicked, this, &CRootElementDlg::FillList);
    connect(m_all, &QRadioButton::clicked, this, &CRootElementDlg::FillList);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &CRootElementDlg::UpdateOk);
}

bool CRootElementDlg::OnInitDialog()
{
    // Checked before FillList, because FillList reads this button to choose between topmost and
    // all candidates.
    m_topmost->setChecked(true);
    FillList();
    CHelpDialog::OnInitDialog();
    // The list takes the room the dialog gains; the buttons and the choice
    // keep their distance from the right and top edges.
    Resizer().Add(m_list, kAnchorAll);
    Resizer().Add(findChild<QWidget*>(ControlName(kIdRootShowGroup)), kAnchorRight | kAnchorTop);
    return true;
}

// The DTD wins when set; with neither model, the empty result matches no entry in FillList.
std::string CRootElementDlg::PresentRootName() const
{
    if (m_dtd)
        return m_dtd->GetRootElementName();
    return m_xsd ? m_xsd->m_rootElementPath : std::string();
}

void CRootElementDlg::FillList()
{
    // Keeps the user's pick across a switch between Topmost and All, as long as that name is still
    // a candidate.
    QString remembered;
    if (const QListWidgetItem* current = m_list->currentItem(); current && current->isSelected())
        remembered = current->text();
    std::vector<std::string> names;
    const bool topmost = m_topmost->isChecked();
    if (m_dtd)
        m_dtd->GetRootElementCandidates(names, topmost);
    else if (m_xsd)
        m_xsd->GetRootElementCandidates(names, topmost);

    {
        // Blocks itemSelectionChanged while the list is rebuilt, so UpdateOk runs once at the end
        // instead of after each change.
        const QSignalBlocker block(m_list);
        m_list->clear();
        for (const std::string& name : names)
            InsertSorted(m_list, name);
        QListWidgetItem* select = nullptr;
        auto find = [&](const QString& text) -> QListWidgetItem* {
            if (text.isEmpty())
                return nullptr;
            const auto found = m_list->findItems(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
            return found.isEmpty() ? nullptr : found.front();
        };
        // Selection order: the remembered pick, then the model's present root, then the only
        // entry. Example: no earlier pick, candidates "a", "b", "c", present root "b" gives "b"; a
        // single candidate "a" with no match gives "a".
        select = find(remembered);
        if (!select)
            select = find(Q(PresentRootName()));
        if (!select && m_list->count() == 1)
            select = m_list->item(0);
        // With null, nothing is selected and UpdateOk leaves OK disabled.
        m_list->setCurrentItem(select);
        if (select)
            m_list->scrollToItem(select);
    }
    UpdateOk();
}

void CRootElementDlg::UpdateOk()
{
    m_ok->setEnabled(!m_list->selectedItems().isEmpty());
}

void CRootElementDlg::accept()
{
    const auto selected = m_list->selectedItems();
    // Without a selection the dialog stays open, so m_chosen is set only from a listed entry.
    if (selected.isEmpty())
        return;
    m_chosen = A(selected.front()->text());
    CHelpDialog::accept();
}

} // namespace tarnwick
