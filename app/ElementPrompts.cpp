#include "app/ElementPrompts.h"

#include "app/DialogPrompts.h"
#include "app/ProgressDlg.h"
#include "app/SaveFileDialog.h"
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

#include <QElapsedTimer>

#include <memory>

namespace tarnwick {

namespace {

constexpr unsigned kXsdFilter = 470;
constexpr unsigned kGenerateSchemaTitle = 32889;
constexpr char kGeneratingSchema[] = "Generating schema";
// The clock is read every so many elements, and events are pumped at most
// this often: a large tree spends its time writing, not redrawing.
constexpr int kElementsPerClockRead = 32;
constexpr qint64 kPumpIntervalMs = 40;

} // namespace

bool CElementDialogPrompts::CanEditElements() const { return true; }

std::optional<CElementNode> CElementDialogPrompts::EditElement(const CElementNode* node, const CElementTreeItem* item,
                                                               IOutputFrame& frame)
{
    // A new element's proposals start from the item it goes under; an edited one's from itself.
    const CElementTreeCtrl* tree = frame.ElementTreeCtrl();
    const CElementTreeItem* commandItem = item ? item : tree ? tree->CommandItem() : nullptr;
    CElementPropertiesSheet sheet(m_parent, kElementGeneralPage, node, ElementSheetContextOf(frame, commandItem));
    // OK with nothing changed is a Cancel: the profile and the preview stay as they are.
    if (sheet.exec() != QDialog::Accepted || !sheet.IsChanged())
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
    CSaveFileDialog dialog(m_parent, cp1252::toQString(title), QString::fromStdString(folder),
                           DialogFilterOf(kXsdFilter));
    dialog.setObjectName(QStringLiteral("GenerateSchemaDialog"));
    dialog.setDefaultSuffix(QStringLiteral("xsd"));
    // The overwrite question is the dialog's own.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front().toStdString();
}

CXsdWriteResult CElementDialogPrompts::GenerateSchema(IOutputFrame& frame, const std::string& path)
{
    // The work runs on the window's thread. Once it takes a while, a progress
    // window with Cancel shows; while it lives the main window is disabled, so
    // the events pumped for it cannot change the tree being written.
    std::unique_ptr<CProgressDlg> window;
    QElapsedTimer clock;
    clock.start();
    qint64 lastPump = 0;
    int range = 0;
    int sinceClockRead = 0;
    CXsdProgress progress;
    progress.begin = [&](int total, const std::string&) {
        range = total;
        frame.BeginProgress(total, kGeneratingSchema);
    };
    progress.position = [&](int position) {
        frame.SetProgressPos(position);
        if (++sinceClockRead < kElementsPerClockRead && window)
            return;
        sinceClockRead = 0;
        const qint64 now = clock.elapsed();
        if (!window) {
            if (now < m_progressDelay.count())
                return;
            window = std::make_unique<CProgressDlg>("CDCalcProgress", m_parent);
            window->Start(range, kGeneratingSchema, false, false);
        } else if (now - lastPump < kPumpIntervalMs) {
            return;
        }
        lastPump = now;
        window->SetProgress(position); // pumps the pending events, Cancel's click among them
    };
    progress.cancelled = [&window] { return window && window->IsCancelled(); };
    progress.end = [&frame] { frame.EndProgress(); };
    return WriteSchemaFile(frame.ElementTree(), &frame.Fields(), path, progress);
}

} // namespace tarnwick
