#include "engine/TemplateFieldLists.h"

#include "engine/LevelArray.h"

#include <atomic>

namespace tarnwick {

namespace {
std::atomic<bool> g_hasVariableFields{false};
}

bool HasVariableFields() { return g_hasVariableFields.load(std::memory_order_relaxed); }
void SetHasVariableFields(bool has) { g_hasVariableFields.store(has, std::memory_order_relaxed); }

void ResetTemplateFieldLists(CLevelArray& levels)
{
    SetHasVariableFields(false);
    for (int i = 0; i < CLevelArray::GetSize(); ++i) {
        levels[i].GetVariableFields().clear();
        levels[i].SetFixedFieldReach(0);
    }
}

void RaiseFixedFieldReach(CLevelArray& levels, int level, int line)
{
    if (level < 0 || level >= CLevelArray::GetSize())
        return;
    PlLevel& l = levels[level];
    if (l.GetFixedFieldReach() < line)
        l.SetFixedFieldReach(line + 1);
}

} // namespace tarnwick
