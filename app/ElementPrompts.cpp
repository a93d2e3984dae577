#include "app/ElementPrompts.h"

#include "app/DialogPrompts.h"
#include "core/Messages.h"
#include "core/Win1252.h"
#include "engine/LevelArray.h"
#include "outputui/DTDOpenDlg.h"
#include "outputui/ElementPropertiesSheet.h"
#include "outputui/ElementTreeCtrl.h"
#include "outputui/OutputFrame.h"
#include "outputui/RootElementDlg.h"
#include "outputui/TemplatePickerDlg.h"
#include "schema/XsdGenerator.h"

#include <QFileDialog>

namespace tarnwick {

namespace {

constexpr unsigned kXsdFilter = 470;
constexpr unsigned kGenerateSchemaTitle = 32889;
constexpr char kGeneratingSchema[] = "Generating schema";

} // namespace

bool CElementDialogPrompts::CanEditElements() const { return true; }

std::optional<CElementNode> CElementDialogPrompts::EditElement(const CElementNode* node, const CElementTreeItem* item,
                                                               IOutputFrame& frame)
{
    // A new element's proposals start from the item it goes under; an edited one's from itself.
    const CElementTreeCtrl* tree = frame.ElementTreeCtrl();
    const CElementTreeItem* commandItem = item ? item : tree ? tree->CommandItem() : nullptr;
    CElementPropertiesSheet sheet(m_parent, kElementGeneralPage, node, ElementSheetContextOf(frame, commandItem));
    if (sheet.exec() != QDialog::Accepted)
        return std::nullopt;
    return sheet.GetWorkingNode();
}

bool CElementDialogPrompts::CanImportElements() const { return true; }

std::optional<int> CElementDialogPrompts::AskImportTemplate()
{
    CSelectTemplateDlg dialog(m_parent, GetLevelArray());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.m_singleTemplate ? dialog.m_template : -1;
}

bool CElementDialogPrompts::CanLoadSchema() const { return true; }

std::string CElementDialogPrompts::AskSchemaName(const std::vector<std::string>& recent)
{
    CDTDOpenDlg dialog(m_parent, recent);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.GetName();
}

std::optional<std::string> CElementDialogPrompts::AskRootElement(const CDTD* model, CXsdSchema* schema)
{
    if (!model && !schema)
        return std::nullopt;
    std::unique_ptr<CRootElementDlg> dialog = model ? std::make_unique<CRootElementDlg>(m_parent, *model)
                                                    : std::make_unique<CRootElementDlg>(m_parent, *schema);
    if (dialog->exec() != QDialog::Accepted || dialog->GetChosenName().empty())
        return std::nullopt;
    return dialog->GetChosenName();
}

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
