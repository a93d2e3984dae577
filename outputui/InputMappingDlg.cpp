/*
 * Lets the user choose a mapping path for one field from a list filled out of m_free, a map from
 * path to item. accept looks up the selected row's text in that map and keeps both the path and
 * its item; any failure ends the dialog as rejected.
 */
#include "outputui/InputMappingDlg.h"

#include "core/Messages.h"
#include "core/Win1252.h"
#include "dialogbase/DialogIds.h"
#include "dialogbase/ListCtrlEx.h"
#include "outputui/WhereUsedPage.h"

#include <QPushButton>

namespace tarnwick {

namespace {

const char* const kTitle = "Map to - ";

} // namespace

CInputMappingDlg::CInputMappingDlg(std::string_view fieldName, QWidget* parent)
    : CHelpDialog(kInputMappingDialogId, parent), m_fieldName(fieldName)
{
    SetHelpId(kInputMappingHelp);
    // The title gets the field's name only in OnInitDialog.
    setWindowTitle(QString::fromLatin1(kTitle));
    resize(360, 260);
    m_list = new CListCtrlEx(0, this);
    m_list->setObjectName(ControlName(kIdMappingList));
    m_list->setGeometry(10, 10, 340, 205);
    auto addButton = [this](int id, const QString& text, int x) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(ControlName(id));
        button->setGeometry(x, 225, 75, 23);
        return button;
    };
    QPushButton* ok = addButton(kIdOk, tr("OK"), 113);
    ok->setDefault(true);
    QPushButton* cancel = addButton(kIdCancel, tr("Cancel"), 194);
    addButton(kIdHelpCommand, tr("&Help"), 275);
    connect(ok, &QPushButton::clicked, this, &CInputMappingDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CInputMappingDlg::reject);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &CInputMappingDlg::accept);
    SetResizable(true);
}

bool CInputMappingDlg::OnInitDialog()
{
    setWindowTitle(QString::fromLatin1(kTitle) + cp1252::toQString(m_fieldName));
    m_list->SetImageList(MappingListImages());
    m_list->AddColumn(cp1252::toQString(LoadResString(kTextMappingHeading)), 0);
    // Without a map the list stays empty, so OK can only reject.
    if (m_free)
        FillMappingList(*m_list, *m_free);
    m_list->FitHeightToRows(0);
    // Anchored on all sides, the list grows and shrinks with the resizable dialog.
    Resizer().Add(m_list, kAnchorAll);
    return CHelpDialog::OnInitDialog();
}

void CInputMappingDlg::accept()
{
    const int row = m_list->GetSelectedItem();
    // OK with no row chosen, or with no map, ends as Cancel rather than leaving the dialog open.
    if (row < 0 || !m_free) {
        reject();
        return;
    }
    const std::string path = cp1252::fromQString(m_list->GetItemText(row, 0));
    const auto it = m_free->find(path);
    // A row whose text is not a key of the map is treated the same way.
    if (it == m_free->end()) {
        reject();
        return;
    }
    m_chosenPath = path;
    m_chosenItem = it->second;
    CHelpDialog::accept();
}

} // namespace tarnwick
