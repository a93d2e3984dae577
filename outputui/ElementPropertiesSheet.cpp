/*
 * Builds a sheet context from the main window's output frame, and holds the working copy of the
 * node, the edited node and whether its item has children, all of which the two pages read back
 * through the sheet. The pages are created and added in the constructor and keep a reference to
 * the sheet. IsChanged compares the working copy with the edited node field by field to tell
 * whether OK changed anything. Levels falls back to the process-wide templates when the context
 * carries none.
 */
#include "outputui/ElementPropertiesSheet.h"

#include "outputui/ElementDialogStrings.h"
#include "outputui/ElementGeneralPage.h"
#include "outputui/ElementRepetitionPage.h"

#include "outputui/OutputFrame.h"

#include "engine/LevelArray.h"
#include "schema/ElementTree.h"

namespace tarnwick {

CElementSheetContext ElementSheetContextOf(IOutputFrame& frame, const CElementTreeItem* commandItem)
{
    // levels stays null, so Levels falls back to the process-wide templates, and browseDatatype
    // keeps its default picker.
    CElementSheetContext context;
    context.fields = &frame.Fields();
    context.tree = &frame.ElementTree();
    context.commandItem = commandItem;
    context.templateSource = frame.TemplateSource();
    return context;
}

CElementPropertiesSheet::CElementPropertiesSheet(QWidget* parent, int selectPage, const CElementNode* node,
                                                 CElementSheetContext context)
    : CHelpPropertySheet(elementtext::kElementCaption, parent, selectPage),
      // A new element: no name, no data items, once per parent.
      m_working(node ? *node : CElementNode()),
      m_edited(node),
      m_hasChildren(node && node->GetTreeItem() && node->GetTreeItem()->GetChildCount() > 0),
      m_context(std::move(context))
{
    SetHelpId(kElementSheetHelp);
    SetCaptionName(m_working.GetName().c_str());
    m_general = new CElementGeneralPage(*this);
    m_repetition = new CElementTriggeringPage(*this);
    AddPage(m_general, tr("General"));
    AddPage(m_repetition, tr("Repetition"));
}

CElementPropertiesSheet::~CElementPropertiesSheet() = default;

const CElementTreeItem* CElementPropertiesSheet::GetEditedItem() const
{
    return m_edited ? m_edited->GetTreeItem() : nullptr;
}

bool CElementPropertiesSheet::IsChanged() const
{
    // A new element is always a change.
    if (!m_edited)
        return true;
    const CElementNode& a = m_working;
    const CElementNode& b = *m_edited;
    // Name, repetition, key fields and the number of data items are compared first, then each data
    // item by position, so the same items in a different order count as a change.
    if (a.GetName() != b.GetName() || a.GetTriggerMode() != b.GetTriggerMode() ||
        a.GetTriggerLevel() != b.GetTriggerLevel() || a.GetKeyFields() != b.GetKeyFields() ||
        a.GetDatumCount() != b.GetDatumCount())
        return true;
    for (int i = 0; i < a.GetDatumCount(); ++i) {
        if (!(*a.GetDatum(i) == *b.GetDatum(i)))
            return true;
    }
    return false;
}

const CLevelArray& CElementPropertiesSheet::Levels() const
{
    return m_context.levels ? *m_context.levels : GetLevelArray();
}

} // namespace tarnwick
