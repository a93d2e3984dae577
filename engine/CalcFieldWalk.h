#pragma once
// Guards the walks through calculated fields that name each other. A field is
// entered at most once per walk: that ends cycles (which a hand-written profile
// can hold) and keeps a walk linear when fields reach one another through many
// paths (layers of formulas that each use both fields of the layer below would
// otherwise take 2^layers steps). A field already walked without finding the
// name cannot find it a second time, so skipping it keeps the answer.

#include <unordered_set>
#include <vector>

namespace tarnwick {

class CalcFieldWalkGuard {
public:
    explicit CalcFieldWalkGuard(const void* field)
    {
        auto& state = walkState();
        if (state.active.empty())
            state.visited.clear(); // a new walk from the top
        m_entered = state.active.size() < kMaxDepth && state.visited.insert(field).second;
        if (m_entered)
            state.active.push_back(field);
    }
    ~CalcFieldWalkGuard()
    {
        if (m_entered)
            walkState().active.pop_back();
    }
    CalcFieldWalkGuard(const CalcFieldWalkGuard&) = delete;
    CalcFieldWalkGuard& operator=(const CalcFieldWalkGuard&) = delete;

    // False when the field was already walked in this walk (or the walk is too deep).
    bool Entered() const { return m_entered; }

private:
    static constexpr std::size_t kMaxDepth = 1024;
    struct WalkState {
        std::vector<const void*> active;          // fields on the current path
        std::unordered_set<const void*> visited;  // fields entered since the walk began
    };
    static WalkState& walkState()
    {
        thread_local WalkState state;
        return state;
    }
    bool m_entered = false;
};

} // namespace tarnwick
