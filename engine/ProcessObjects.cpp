/*
 * Each process-wide object lives as a function-local static behind its getter, built on the first
 * call and handed out by reference. CreateProcessObjects calls these getters, and several declared
 * in other headers, inside one call_once. That fixes the order in which they are built, and the
 * reverse order in which they are destroyed at exit. FindTextAsTyped reads the find state to
 * choose which text to show.
 */
#include "engine/ProcessObjects.h"

#include "core/ExternalFile.h"
#include "core/Formatter.h"
#include "core/ReportServices.h"
#include "core/ShellServices.h"
#include "core/Win1252.h"
#include "engine/AddressBlockList.h"
#include "engine/EvaluationContext.h"
#include "engine/LevelArray.h"

#include <QString>

#include <mutex>
#include <optional>

namespace tarnwick {

CStringHistory& GetFindHistory()
{
    static CStringHistory history;
    return history;
}

COV_FIND_STATE& GetFindState()
{
    static COV_FIND_STATE state;
    return state;
}

// The typed text is returned only if its exact Windows-1252 form equals findText, or if it has no
// such form and findText is empty. Any other pairing means findText was set on its own, so
// findText is converted to UTF-8 instead.
std::string FindTextAsTyped(const COV_FIND_STATE& state)
{
    if (!state.typedText.empty()) {
        const std::optional<std::string> held = cp1252::fromQStringExact(QString::fromStdString(state.typedText));
        if (held ? *held == state.findText : state.findText.empty())
            return state.typedText;
    }
    return cp1252::toUtf8(state.findText);
}

CStringHistory& GetOutputSearchHistory()
{
    static CStringHistory history;
    return history;
}

PBox& GetViewSelectionBox()
{
    static PBox box;
    return box;
}

const std::string& GetRuleDashes()
{
    static const std::string text(kRuleTextLength, '-');
    return text;
}

const std::string& GetRuleBlanks()
{
    static const std::string text(kRuleTextLength, ' ');
    return text;
}

const std::string& GetEmptyText()
{
    static const std::string text;
    return text;
}

void CreateProcessObjects()
{
    static std::once_flag once;
    // A second call does nothing, and a call made while another is running waits for it. The
    // objects are therefore built once, in this order, however often the function is called.
    std::call_once(once, [] {
        GetFindHistory();
        GetFindState();
        GetLevelArray();
        GetInputDoc();
        GetFolderSetting(kFolderInput);
        GetWorkDbConnectionString();
        GetOutputSearchHistory();
        GetViewSelectionBox();
        GetRuleDashes();
        GetRuleBlanks();
        GetEmptyText();
        PageCacheLock();
        GetFormatter();
        StampCurrentTime();
        GetAddressBlockList();
    });
}

} // namespace tarnwick
