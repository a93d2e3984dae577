#pragma once
// What the formula editor tests share: a real field table with report and
// formula fields over two templates, and the settings and message service of
// one test put back afterwards.

#include "core/Messages.h"
#include "core/RecordingMessageService.h"
#include "core/SettingsKeys.h"
#include "engine/FormulaField.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"

#include <memory>
#include <string>
#include <vector>

namespace formulatest {

// Template 1: Total Sales, TOTAL, x, y, a, c (numeric), b, Name (character),
// Hired (date), Notes (memo), and the formula field Bonus; template 2: Other.
inline std::unique_ptr<tarnwick::CReportDB> MakeFieldTable()
{
    using namespace tarnwick;
    auto table = std::make_unique<CReportDB>();
    struct Real {
        const char* name;
        int type;
        int level;
    };
    const Real reals[] = {
        {"Total Sales", kFieldNumeric, 1}, {"TOTAL", kFieldNumeric, 1}, {"x", kFieldNumeric, 1},
        {"y", kFieldNumeric, 1},           {"a", kFieldNumeric, 1},     {"c", kFieldNumeric, 1},
        {"b", kFieldCharacter, 1},         {"Name", kFieldCharacter, 1}, {"Hired", kFieldDate, 1},
        {"Notes", kFieldMemo, 1},          {"Other", kFieldCharacter, 2},
    };
    int offset = 0;
    for (const Real& real : reals) {
        std::unique_ptr<CTableField> field = std::make_unique<CRealField>(
            real.name, real.type, 10, 0, true, real.level, 0, offset, 10, nullptr, false, nullptr, false);
        offset += 11;
        table->AddField(field);
    }
    auto bonus = std::make_unique<CFormulaField>("Bonus", kFieldNumeric, 10, 2, true);
    bonus->SetLevel(1);
    std::unique_ptr<CTableField> owned = std::move(bonus);
    table->AddField(owned);
    return table;
}

// Sets "Settings"/"ArgumentSeparator" for one test and removes it again.
class SeparatorSetting {
public:
    explicit SeparatorSetting(const char* separator)
    {
        tarnwick::settings::writeText(tarnwick::keys::kSettings, tarnwick::keys::kArgumentSeparator, separator);
    }
    ~SeparatorSetting() { tarnwick::settings::remove(tarnwick::keys::kSettings, tarnwick::keys::kArgumentSeparator); }
    SeparatorSetting(const SeparatorSetting&) = delete;
    SeparatorSetting& operator=(const SeparatorSetting&) = delete;
};

// Records the message boxes of one test.
class RecordedMessages {
public:
    RecordedMessages() : m_previous(tarnwick::SetMessageService(m_service)) {}
    ~RecordedMessages() { tarnwick::SetMessageService(m_previous); }
    RecordedMessages(const RecordedMessages&) = delete;
    RecordedMessages& operator=(const RecordedMessages&) = delete;

    std::vector<unsigned> Ids() const
    {
        std::vector<unsigned> ids;
        for (const auto& box : m_service->boxes())
            ids.push_back(box.stringId);
        return ids;
    }
    std::vector<tarnwick::MessageRequest> Boxes() const { return m_service->boxes(); }

private:
    std::shared_ptr<tarnwick::RecordingMessageService> m_service =
        std::make_shared<tarnwick::RecordingMessageService>();
    std::shared_ptr<tarnwick::IMessageService> m_previous;
};

} // namespace formulatest
