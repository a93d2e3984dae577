#include "dialogbase/FindController.h"

#include "core/Messages.h"
#include "core/Win1252.h"
#include "dialogbase/FindDialog.h"
#include "dialogbase/FindTarget.h"
#include "engine/ProcessObjects.h"

#include <QWidget>

namespace tarnwick {

CFindController::CFindController(QWidget* frame) : QObject(frame), m_frame(frame) {}

CFindController::~CFindController()
{
    // The dialog is the frame's child; it goes with the frame. Nothing of it
    // may call back into a controller that is gone.
    if (CObFindReplaceDialog* dialog = GetFindReplaceDialog())
        disconnect(dialog, nullptr, this, nullptr);
}

void CFindController::SetActiveView(IFindTarget* view)
{
    m_view = view;
    ShowFindReplaceDialog(view != nullptr);
}

bool CFindController::CanFind() const
{
    return m_view && m_view->CanFind();
}

bool HasFindNextText()
{
    return !FindTextAsTyped(GetFindState()).empty();
}

bool CFindController::CanFindNext() const
{
    return CanFind() && HasFindNextText();
}

void CFindController::OnEditFind()
{
    if (CObFindReplaceDialog* open = GetFindReplaceDialog()) {
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    auto* dialog = new CObFindReplaceDialog(m_frame);
    connect(dialog, &CObFindReplaceDialog::findNext, this, [this] { OnDialogFind(false); });
    connect(dialog, &CObFindReplaceDialog::findFirst, this, [this] { OnDialogFind(true); });
    RetitleFindReplaceDialog();
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void CFindController::OnFindNext()
{
    if (!CanFindNext())
        return;
    if (GetFindState().findText.empty() && !m_view->SearchesTextAsTyped()) {
        // A character Windows-1252 lacks is in no report.
        FinishFind(false, false);
        return;
    }
    m_view->DoFindNext();
}

void CFindController::RetitleFindReplaceDialog()
{
    CObFindReplaceDialog* dialog = GetFindReplaceDialog();
    if (!dialog)
        return;
    dialog->Retitle(m_view ? cp1252::toQString(LoadResString(m_view->FindTitleId())) : dialog->windowTitle());
}

void CFindController::ShowFindReplaceDialog(bool show)
{
    CObFindReplaceDialog* dialog = GetFindReplaceDialog();
    if (!dialog)
        return;
    if (!show) {
        dialog->hide();
        return;
    }
    RetitleFindReplaceDialog();
    dialog->show();
}

void CFindController::OnDialogFind(bool first)
{
    CObFindReplaceDialog* dialog = GetFindReplaceDialog();
    if (!dialog)
        return;
    COV_FIND_STATE& state = GetFindState();
    const auto text = dialog->FindString();
    state.matchCase = dialog->MatchCase();
    state.searchDown = dialog->SearchDown();
    // The text typed is the one sought now, also where no view can hold it:
    // the dialog opens again with it, and Find Next repeats it, not an older one.
    state.findText = text.value_or(std::string());
    state.typedText = dialog->TypedText().toStdString();
    if (!text && !(m_view && m_view->SearchesTextAsTyped())) {
        // A character Windows-1252 lacks is in no report.
        FinishFind(false, false);
        return;
    }
    if (!m_view)
        return;
    if (first)
        m_view->RestartSearch();
    m_view->DoFindNext();
}

} // namespace tarnwick
