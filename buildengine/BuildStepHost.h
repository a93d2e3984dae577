#pragma once
// What a build step running on the worker needs of its surroundings: whether
// it should stop, and where its progress goes. The build engine answers for
// its current job; tests answer for themselves.

#include <string>

namespace tarnwick {

class IBuildStepHost {
public:
    virtual ~IBuildStepHost() = default;
    // The job's cancel flag or the process-wide abort flag is set.
    virtual bool IsCancelRequested() const = 0;
    virtual void PostProgressText(std::string text) = 0;
    virtual void PostProgressRange(long long steps) = 0;
    // Followed by a yield, so the user interface gets to paint.
    virtual void PostProgressPos(long long done) = 0;
};

// A host that never cancels and reports nowhere.
class CQuietStepHost final : public IBuildStepHost {
public:
    bool IsCancelRequested() const override { return false; }
    void PostProgressText(std::string) override {}
    void PostProgressRange(long long) override {}
    void PostProgressPos(long long) override {}
};

} // namespace tarnwick
