#include "engine/TemplateFieldLists.h"

#include "engine/LevelArray.h"
#include "engine/ReportDB.h"
#include "engine/VariableInfo.h"

#include <atomic>
#include <mutex>

namespace tarnwick {

namespace {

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

std::atomic<bool>& VariableFieldsFlag()
{
    static std::atomic<bool> flag{false};
    return flag;
}

} // namespace

void SetFieldTableInUseProvider(std::function<CReportDB*()> provider)
{
    std::lock_guard lock(ProviderMutex());
    Provider() = std::move(provider);
}

CReportDB* GetFieldTableInUse()
{
    std::function<CReportDB*()> provider;
    {
        std::lock_guard lock(ProviderMutex());
        provider = Provider();
    }
    return provider ? provider() : nullptr;
}

bool HasVariableFields()
{
    return VariableFieldsFlag().load();
}

bool RebuildTemplateFieldLists(CLevelArray& levels, const CReportDB* fields)
{
    bool any = false;
    for (int level = 0; level < kLevelCount; ++level) {
        levels[level].GetVariableFields().clear();
        levels[level].SetFixedFieldReach(0);
    }
    if (fields) {
        for (int i = 0; i < fields->GetFieldCount(); ++i) {
            CTableField* field = fields->GetField(i);
            if (!field || !field->IsReal() || !IsValidLevel(field->GetLevel()))
                continue;
            auto* real = static_cast<CRealField*>(field);
            PlLevel& level = levels[real->GetLevel()];
            if (CVariableInfo* rules = real->GetVariableInfo()) {
                rules->SetOwner(real);
                level.GetVariableFields().push_back(rules);
                any = true;
            } else if (level.GetFixedFieldReach() < real->GetLine()) {
                // The extraction places "after_last" rules by the same count.
                level.SetFixedFieldReach(real->GetLine() + 1);
            }
        }
    }
    VariableFieldsFlag().store(any);
    return any;
}

bool RebuildTemplateFieldLists()
{
    return RebuildTemplateFieldLists(GetLevelArray(), GetFieldTableInUse());
}

} // namespace tarnwick
