#pragma once
// The main window's view of a test's own build engine (the engine of the
// extraction fixtures), so that the window's commands run the real engine.

#include "app/EngineHost.h"
#include "buildengine/XmlEngine.h"

namespace apptest {

using namespace tarnwick;

// The frame's view of the fixture's engine.
class EngineOf final : public IXmlEngineHost {
public:
    explicit EngineOf(CXmlEngine& engine) : m_engine(engine) {}
    bool IsIdle() const override { return m_engine.IsIdle(); }
    int JobState() const override { return m_engine.GetState(); }
    CThreadJob* Job() const override { return m_engine.GetCurrentJob(); }
    int CompleteJob(bool succeeded) override { return m_engine.CompleteJob(succeeded); }
    void SetKnitNeeded(bool needed) override { m_engine.SetKnitNeeded(needed); }
    bool IsKnitNeeded() const override { return m_engine.IsKnitNeeded(); }
    void SetPreviewOutOfDate(bool outOfDate) override { m_engine.SetPreviewOutOfDate(outOfDate); }
    bool IsPreviewOutOfDate() const override { return m_engine.IsPreviewOutOfDate(); }
    unsigned ErrorMessageId() const override
    {
        return m_engine.GetErrorMessageId() > 0 ? static_cast<unsigned>(m_engine.GetErrorMessageId()) : 0;
    }
    bool StartBuildXml(const CXMLContext& context, bool preview) override
    {
        return m_engine.StartBuildXML(&context, preview);
    }
    bool StartBuildTables(int level) override { return m_engine.StartBuildTables(level); }
    bool EvaluateTemplateFilter(int level) override { return m_engine.EvaluateTemplateFilter(level); }
    void BeginChange() override { m_engine.BeginChange(); }
    void EndChange() override { m_engine.EndChange(); }
    void SetMainFrame(QObject* frame) override { m_engine.SetMainFrame(frame); }
    void EndExtraction() override { m_engine.EndExtraction(); }

private:
    CXmlEngine& m_engine;
};

} // namespace apptest
