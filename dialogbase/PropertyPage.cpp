/*
 * Names each page by its template id, runs OnInitDialog at most once, finds the enclosing sheet by
 * walking up the parents, and re-lays a resizable page's controls after each resize.
 */
#include "dialogbase/PropertyPage.h"

#include "dialogbase/DialogIds.h"
#include "dialogbase/HelpPropertySheet.h"

#include <QResizeEvent>

namespace tarnwick {

CPropertyPage::CPropertyPage(int templateId, QWidget* parent) : QWidget(parent)
{
    setObjectName(ControlName(templateId));
}

void CPropertyPage::EnsureInitialized()
{
    if (m_initialized)
        return;
    // Set before OnInitDialog runs, so a call back into EnsureInitialized from inside it returns
    // early.
    m_initialized = true;
    OnInitDialog();
}

CHelpPropertySheet* CPropertyPage::GetSheet() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* sheet = qobject_cast<CHelpPropertySheet*>(w))
            return sheet;
    }
    return nullptr;
}

CResizablePage::CResizablePage(int templateId, QWidget* parent) : CPropertyPage(templateId, parent) {}

void CResizablePage::resizeEvent(QResizeEvent* event)
{
    CPropertyPage::resizeEvent(event);
    m_resizer.Layout(this);
}

} // namespace tarnwick
