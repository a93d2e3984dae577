#include "app/OutputPrompts.h"

namespace tarnwick {

// The dialogs join here as they come: until then their commands stay disabled.

bool COutputDialogPrompts::CanExportXml() const { return false; }

std::optional<ExportTarget> COutputDialogPrompts::AskExportXml(bool& optionsChanged)
{
    optionsChanged = false;
    return std::nullopt;
}

bool COutputDialogPrompts::CanEditOutputOptions() const { return false; }

bool COutputDialogPrompts::EditOutputOptions() { return false; }

bool COutputDialogPrompts::CanEditFolders() const { return false; }

void COutputDialogPrompts::EditInputFolders() {}

void COutputDialogPrompts::EditOutputFolders() {}

bool COutputDialogPrompts::CanSearchXmlNames() const { return false; }

std::optional<std::string> COutputDialogPrompts::AskXmlNamePath(CElementTreeCtrl&) { return std::nullopt; }

} // namespace tarnwick
