#include "app/ElementPrompts.h"

#include "app/DialogPrompts.h"
#include "core/Messages.h"
#include "core/Win1252.h"
#include "outputui/DTDOpenDlg.h"
#include "outputui/OutputFrame.h"
#include "schema/XsdGenerator.h"

#include <QFileDialog>

namespace tarnwick {

namespace {

constexpr unsigned kXsdFilter = 470;
constexpr unsigned kGenerateSchemaTitle = 32889;
constexpr char kGeneratingSchema[] = "Generating schema";

} // namespace

// The element properties sheet, the template picker and the root element
// dialog come with the output side's dialogs; until the window has them the
// commands that need them stay disabled.
bool CElementDialogPrompts::CanEditElements() const { return false; }

std::optional<CElementNode> CElementDialogPrompts::EditElement(const CElementNode*, const CElementTreeItem*,
                                                               IOutputFrame&)
{
    return std::nullopt;
}

bool CElementDialogPrompts::CanImportElements() const { return false; }

std::optional<int> CElementDialogPrompts::AskImportTemplate() { return std::nullopt; }

bool CElementDialogPrompts::CanLoadSchema() const { return false; }

std::string CElementDialogPrompts::AskSchemaName(const std::vector<std::string>& recent)
{
    CDTDOpenDlg dialog(m_parent, recent);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.GetName();
}

std::optional<std::string> CElementDialogPrompts::AskRootElement(const CDTD*, CXsdSchema*) { return std::nullopt; }

bool CElementDialogPrompts::CanGenerateSchema() const { return true; }

std::string CElementDialogPrompts::AskGenerateSchemaPath(const std::string& folder)
{
    const std::string title = LoadResString(kGenerateSchemaTitle);
    QFileDialog dialog(m_parent, cp1252::toQString(title), QString::fromStdString(folder), DialogFilterOf(kXsdFilter));
    dialog.setObjectName(QStringLiteral("GenerateSchemaDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("xsd"));
    // The overwrite question is the dialog's own.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front().toStdString();
}

bool CElementDialogPrompts::GenerateSchema(IOutputFrame& frame, const std::string& path)
{
    CXsdProgress progress;
    progress.begin = [&frame](int range, const std::string&) { frame.BeginProgress(range, kGeneratingSchema); };
    progress.position = [&frame](int position) { frame.SetProgressPos(position); };
    progress.end = [&frame] { frame.EndProgress(); };
    return tarnwick::GenerateSchema(frame.ElementTree(), &frame.Fields(), path, progress);
}

} // namespace tarnwick
