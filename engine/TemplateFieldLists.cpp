/*
 * Rebuilds each template level's variable-field rule list and fixed-field reach from a field
 * table, and keeps a process-wide flag for whether any rules exist. The rebuild resets every level
 * first and then walks the table once. The field table in use comes from a provider function that
 * the application installs under a mutex.
 */
#include "engine/TemplateFieldLists.h"

#include "engine/LevelArray.h"
#include "engine/ReportDB.h"
#include "engine/VariableInfo.h"

#include <atomic>
#include <mutex>

namespace tarnwick {

namespace {
std::atomic<bool> g_hasVariableFields{false};

// Function-local statics are built on first use, whatever order static initialization runs in.
std::mutex& ProviderMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::function<CReportDB*()>& Provider()
{
    static std::function<CReportDB*()> provider;
    return provider;
}
} // namespace

bool HasVariableFields() { return g_hasVariableFields.load(std::memory_order_relaxed); }
void SetHasVariableFields(bool has) { g_hasVariableFields.store(has, std::memory_order_relaxed); }

void ResetTemplateFieldLists(CLevelArray& levels)
{
    SetHasVariableFields(false);
    for (int i = 0; i < CLevelArray::GetSize(); ++i) {
        levels[i].ClearVariableFields();
        levels[i].SetFixedFieldReach(0);
    }
}

void RaiseFixedFieldReach(CLevelArray& levels, int level, int line)
{
    if (level < 0 || level >= CLevelArray::GetSize())
        return;
    // One more than the highest line holding a fixed field, whatever the
    // order in which the fields come.
    PlLevel& l = levels[level];
    if (line >= 0 && l.GetFixedFieldReach() < line + 1)
        l.SetFixedFieldReach(line + 1);
}

bool RebuildTemplateFieldLists(CLevelArray& levels, const CReportDB* fields)
{
    ResetTemplateFieldLists(levels);
    if (!fields)
        return false;
    bool any = false;
    for (int i = 0; i < fields->GetFieldCount(); ++i) {
        CTableField* field = fields->GetField(i);
        if (!field || !field->IsReal() || !IsValidLevel(field->GetLevel()))
            continue;
        auto* real = static_cast<CRealField*>(field);
        if (CVariableInfo* rules = real->GetVariableInfo()) {
            rules->SetOwner(real);
            levels[real->GetLevel()].AddVariableField(rules);
            any = true;
        } else {
            RaiseFixedFieldReach(levels, real->GetLevel(), real->GetLine());
        }
    }
    SetHasVariableFields(any);
    return any;
}

bool RebuildTemplateFieldLists()
{
    return RebuildTemplateFieldLists(GetLevelArray(), GetFieldTableInUse());
}

void SetFieldTableInUseProvider(std::function<CReportDB*()> provider)
{
    std::lock_guard lock(ProviderMutex());
    Provider() = std::move(provider);
}

CReportDB* GetFieldTableInUse()
{
    // The provider is copied under the lock and called outside it, so a provider that itself sets
    // the provider does not deadlock.
    std::function<CReportDB*()> provider;
    {
        std::lock_guard lock(ProviderMutex());
        provider = Provider();
    }
    return provider ? provider() : nullptr;
}

} // namespace tarnwick
