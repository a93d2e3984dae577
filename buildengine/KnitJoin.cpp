/*
 * Maps a child template's direction and relationship codes to a join code and a many-to-one flag,
 * and names join codes and link columns. GetJoinCode and IsManyToOne both check the level through
 * CheckLevel and report a bad value through LogInvalid. Each failure therefore writes one debug
 * log line and returns false without touching the out parameter.
 */
#include "buildengine/KnitJoin.h"

#include "core/DebugLog.h"
#include "engine/LevelArray.h"

namespace tarnwick {

namespace {

void LogInvalid(const char* what, const std::string& text, int level)
{
    WriteDebugLog("Invalid " + std::string(what) + " value " + text + " for level " + std::to_string(level));
}

bool CheckLevel(int level)
{
    if (IsValidLevel(level))
        return true;
    WriteDebugLog("Invalid template level " + std::to_string(level) + " for a join");
    return false;
}

} // namespace

bool GetJoinCode(const CLevelArray& levels, int level, int& code)
{
    if (!CheckLevel(level))
        return false;
    const PlLevel& record = levels[level];
    const int direction = record.GetDirection();
    // Direction is checked before relationship, so a template with both values out of range logs
    // only its direction.
    if (direction != 0 && direction != 1) {
        LogInvalid("direction", record.GetDirectionName(), level);
        return false;
    }
    switch (record.GetRelationship()) {
    case 0:
    case 1:
        // Relationships 0 and 1 share a code: direction 1 with relationship 1 gives kJoinCurrNext
        // (3).
        code = direction == 0 ? kJoinPrevCurr : kJoinCurrNext;
        return true;
    case 2:
        code = direction == 0 ? kJoinMax : kJoinMin;
        return true;
    default:
        LogInvalid("relationship", record.GetRelationshipName(), level);
        return false;
    }
}

bool IsManyToOne(const CLevelArray& levels, int level, int& flag)
{
    if (!CheckLevel(level))
        return false;
    switch (levels[level].GetRelationship()) {
    case 0:
    case 1:
        flag = 0;
        return true;
    case 2:
        flag = 1;
        return true;
    default:
        LogInvalid("relationship", levels[level].GetRelationshipName(), level);
        return false;
    }
}

std::string GetJoinCodeName(int code)
{
    switch (code) {
    case kJoinMax: return "MAX";
    case kJoinMin: return "MIN";
    case kJoinPrevCurr: return "PREV_CURR";
    case kJoinCurrNext: return "CURR_NEXT";
    default: return {};
    }
}

std::string FormatLinkColumnName(int level)
{
    // Level 7 gives "_L7line".
    return "_L" + std::to_string(level) + "line";
}

} // namespace tarnwick
