#pragma once
// Guards the walks through calculated fields that name each other, so that a
// cycle (which a hand-written profile can hold) never recurses forever: a
// field already on the current walk is not entered again.

#include <algorithm>
#include <vector>

namespace tarnwick {

class CalcFieldWalkGuard {
public:
    explicit CalcFieldWalkGuard(const void* field)
    {
        auto& active = activeFields();
        m_entered = std::find(active.begin(), active.end(), field) == active.end() && active.size() < kMaxDepth;
        if (m_entered)
            active.push_back(field);
    }
    ~CalcFieldWalkGuard()
    {
        if (m_entered)
            activeFields().pop_back();
    }
    CalcFieldWalkGuard(const CalcFieldWalkGuard&) = delete;
    CalcFieldWalkGuard& operator=(const CalcFieldWalkGuard&) = delete;

    // False when the field is already being walked (or the walk is too deep).
    bool Entered() const { return m_entered; }

private:
    static constexpr std::size_t kMaxDepth = 1024;
    static std::vector<const void*>& activeFields()
    {
        thread_local std::vector<const void*> fields;
        return fields;
    }
    bool m_entered = false;
};

} // namespace tarnwick
