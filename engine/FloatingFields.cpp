// Anchoring the floating report fields of a template to its mask.

#include "engine/DisplayField.h"
#include "engine/LevelArray.h"
#include "engine/PlLevel.h"
#include "engine/ReportDB.h"
#include "engine/ReportDBIter.h"
#include "engine/TableField.h"

namespace tarnwick {

// Displayed real fields of this template that sit on the trap line are anchored to the floating
// matches of that line's sample. Such fields on any other line lose their floating state. Nothing
// happens when the mask has no floating parts or there is no table.
void PlLevel::UpdateFloatingFields(int level, CReportDB* fields) const
{
    if (!m_floating || !fields)
        return;
    CMatchOffsetArray offsets;
    m_compiled.MatchFloating(GetSampleLine(m_trapLine), &offsets);
    CTableFieldSelector selector;
    selector.SelectDisplayed();
    selector.SelectReal();
    selector.SelectLevel(level);
    CDisplayFieldIter it(fields);
    for (CDisplayField* display = it.First(); display; display = it.Next()) {
        if (!selector.Matches(display->GetField()))
            continue;
        if (display->GetLine() == m_trapLine) {
            int anchor = 0, offset = 0, endAnchor = 0;
            // Anchor, offset and end anchor are all derived from the field's start offset against
            // the match offsets.
            m_compiled.GetFloatAnchor(offsets, display->GetOffset(), anchor, offset, endAnchor);
            display->SetFloat(true, anchor, offset, endAnchor);
        } else {
            display->SetFloat(false, 0, 0, 0);
        }
    }
}

// Each template passes its own index as the level, so it touches only its own fields.
void CLevelArray::UpdateFloatingFields(CReportDB* fields)
{
    for (int i = 0; i < kLevelCount; ++i)
        m_levels[i].UpdateFloatingFields(i, fields);
}

} // namespace tarnwick
