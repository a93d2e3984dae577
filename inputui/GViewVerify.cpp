// The report view's side of field verification: the Verify command and its
// rule, and what the trap bar and the field upkeep tell an open dialog.

#include "inputui/GViewWnd.h"

#include "core/ExtFileList.h"
#include "engine/LevelArray.h"
#include "inputui/FieldEdit.h"
#include "inputui/TrapBar.h"
#include "inputui/VerifyDialog.h"

#include <QScrollBar>

#include <algorithm>

namespace tarnwick {

CVerifyDialog* CGViewWnd::GetVerifyDialog() const { return m_verify.data(); }

bool CGViewWnd::IsVerifyBusy() const { return m_verify && m_verify->IsRunning(); }

CExtFileList* CGViewWnd::FileList() const { return m_files ? m_files : GetExtFileList(); }

bool CGViewWnd::IsTrapBarBusy() const
{
    const CTrapBar* bar = GetTrapBar();
    const CFieldEdit* samples = bar ? bar->SampleEditor() : nullptr;
    return samples && (samples->InKeyboardSelection() || samples->IsDragging());
}

bool CGViewWnd::OnUpdateVerify()
{
    if (m_verify || !HasReport() || IsTrapBarBusy())
        return false;
    if (GetTrapBar())
        return true;
    const CLevelArray& levels = GetLevelArray();
    for (int i = 0; i < kLevelCount; ++i)
        if (levels[i].GetSampleCount() > 0 && levels[i].IsVisible())
            return true;
    return false;
}

void CGViewWnd::OnVerify()
{
    if (m_verify || !HasReport())
        return;
    // The dialog checks the fields as the trap stands now.
    if (CTrapBar* bar = GetTrapBar())
        bar->Session().ApplyTrap(false);
    auto* dialog = new CVerifyDialog(this);
    m_verify = dialog;
    // Told while the dialog still stands whole (a widget's destroyed signal
    // comes when it is half taken down).
    connect(dialog, &CVerifyDialog::closed, this, [this] {
        m_verify.clear();
        UpdateCommands();
        emit verificationChanged();
    });
    dialog->show();
    UpdateCommands();
    emit verificationChanged();
}

void CGViewWnd::GetScrollInfoForVerify(int& pageCount, int& scrollRange)
{
    // The index may have grown since the scroll bars were last set.
    UpdateScrollBars();
    pageCount = HasReport() ? m_doc->GetPageCount() : 0;
    scrollRange = m_doc->GetScrollRange();
}

QRect CGViewWnd::GetSelectionScreenRect()
{
    PBox& box = m_doc->GetSelection();
    if (box.IsEmpty())
        return {};
    const int anchorRow = CalcNewYPosition(box.anchorPage, box.anchorLine);
    const int cursorRow = CalcNewYPosition(box.cursorPage, box.cursorLine);
    const int h = HorizontalPosition();
    const int x1 = m_leftMargin + (std::min(box.anchorColumn, box.cursorColumn) - h) * m_charWidth;
    const int x2 = m_leftMargin + (std::max(box.anchorColumn, box.cursorColumn) + 1 - h) * m_charWidth;
    const int y1 = std::min(anchorRow, cursorRow) * m_lineHeight;
    const int y2 = (std::max(anchorRow, cursorRow) + 1) * m_lineHeight;
    const QPoint topLeft = viewport()->mapToGlobal(QPoint(x1, y1));
    return QRect(topLeft, QSize(std::max(x2 - x1, 1), std::max(y2 - y1, 1)));
}

// ---- What the trap bar and the field upkeep tell the dialog -------------------

void CGViewWnd::NotifyFieldRename(const std::string& oldName, const std::string& newName)
{
    if (m_verify)
        m_verify->RenameField(oldName, newName);
}

void CGViewWnd::CloseVerification()
{
    // Posted: the bar is inside its own OK or Cancel.
    if (m_verify)
        QMetaObject::invokeMethod(m_verify.data(), &CVerifyDialog::reject, Qt::QueuedConnection);
}

} // namespace tarnwick
