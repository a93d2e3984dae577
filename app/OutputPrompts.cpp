/*
 * Answers each output prompt by running the matching dialog with the window as parent, passing the
 * recent DTD and stylesheet lists where a dialog takes them.
 */
#include "app/OutputPrompts.h"

#include "app/ExportXmlDlg.h"
#include "app/FolderDlgs.h"
#include "app/OutputOptionsDlg.h"
#include "outputui/SearchXmlNamesDlg.h"

namespace tarnwick {

// The export and options dialogs edit the document's options: without a document they are not offered.

bool COutputDialogPrompts::CanExportXml() const { return m_doc != nullptr; }

std::optional<ExportTarget> COutputDialogPrompts::AskExportXml(bool& optionsChanged)
{
    // Cleared first, so a missing document reports no change.
    optionsChanged = false;
    if (!m_doc)
        return std::nullopt;
    const ExportXmlChoice choice = RunExportXmlDlg(m_parent, *m_doc, m_recentDtds, m_recentStylesheets);
    // Copied before the OK check, so changes made inside the dialog are reported after Cancel as
    // well.
    optionsChanged = choice.optionsChanged;
    if (!choice.accepted)
        return std::nullopt;
    return ExportTarget{choice.outputFolder, choice.prefix};
}

bool COutputDialogPrompts::CanEditOutputOptions() const { return m_doc != nullptr; }

bool COutputDialogPrompts::EditOutputOptions()
{
    return m_doc && RunOutputOptionsDlg(m_parent, *m_doc, m_recentDtds, m_recentStylesheets);
}

bool COutputDialogPrompts::CanEditFolders() const { return true; }

void COutputDialogPrompts::EditInputFolders() { RunInputFolderDlg(m_parent); }

void COutputDialogPrompts::EditOutputFolders() { RunOutputFoldersDlg(m_parent); }

bool COutputDialogPrompts::CanSearchXmlNames() const { return true; }

std::optional<std::string> COutputDialogPrompts::AskXmlNamePath(CElementTreeCtrl& tree)
{
    CSearchXmlNames dialog(tree, m_parent);
    // An empty chosen path counts as a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.ChosenPath().empty())
        return std::nullopt;
    return dialog.ChosenPath();
}

} // namespace tarnwick
